#pragma once
// The "Free D" page: one FreeD D1 message per 29-byte chunk, every field as text,
// two position bars, six velocity bars, trace-only velocity output and the page log
// "Freed.log".
#include <cstdint>

#include "pages/page.h"
#include "pages/rig/page_log_file.h"
#include "protocols/freed/freed_decoder.h"

namespace ondrel {

class FreedView : public Page {
 public:
  // Velocity bars of pan, tilt, roll, X, Y, Z, 0 to 100.
  static constexpr int kIdPanVelBar = 1165;
  static constexpr int kIdTiltVelBar = 1166;
  static constexpr int kIdRollVelBar = 1167;
  static constexpr int kIdXVelBar = 1168;
  static constexpr int kIdYVelBar = 1169;
  static constexpr int kIdZVelBar = 1170;
  static constexpr int kIdX = 1171;
  static constexpr int kIdY = 1172;
  static constexpr int kIdZ = 1174;
  static constexpr int kIdPan = 1175;
  static constexpr int kIdTilt = 1176;
  static constexpr int kIdRoll = 1177;
  static constexpr int kIdFocus = 1178;
  static constexpr int kIdZoom = 1179;
  static constexpr int kIdCameraId = 1180;
  // Position bars, 0 to 2000.
  static constexpr int kIdPanBar = 1181;
  static constexpr int kIdTiltBar = 1182;
  static constexpr int kIdShowPanVel = 1183;
  static constexpr int kIdShowTiltVel = 1184;
  static constexpr int kIdShowRawPanVel = 1185;
  static constexpr int kIdShowRawTiltVel = 1186;
  static constexpr int kIdFileLog = 1187;
  static constexpr int kIdViewFile = 1188;
  static constexpr int kIdChecksum = 1189;
  static constexpr int kIdUserBits1 = 1190;
  static constexpr int kIdUserBits2 = 1191;
  static constexpr int kIdCount = 1192;

  static constexpr int kVelocityRange = 100;
  static constexpr int kPositionRange = 2000;
  static constexpr const char* kLogFileName = "Freed.log";

  static constexpr int kPageId = 140;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnInitDialog(PageHost& host) override;
  void OnData(PageHost& host, char* data, int length) override;
  void OnEvent(PageHost& host, const ControlEvent& event) override;

  const PageLogFile& LogFile() const { return m_log; }

  // Position, angles, lens and the camera id of every message.
  std::span<const FieldInfo> Fields() const override;
  // A chunk that is not one message is a bad record, its bytes dropped; a message whose
  // checksum byte is not the one computed is decoded and shown, and counted bad.
  const DecoderCounters* Counters() const override { return &m_counters; }

 protected:
  void OnDisplayTick(PageHost& host) override;

 private:
  // What the fields show: the latest message, the one before it (for the velocity
  // bars) and the count when it came.
  struct Shown {
    FreedMessage message;
    float prevPan = 0, prevTilt = 0, prevRoll = 0;
    float prevX = 0, prevY = 0, prevZ = 0;
    uint8_t count = 0;
  };
  void ShowMessage(Window& win, const Shown& shown);
  void TraceVelocities(PageHost& host, Window& win, const FreedMessage& message);

  DecoderCounters m_counters;
  uint8_t m_count = 0;  // every chunk, any length; wraps from 255 to 0
  // The last decoded message, for the velocities; zero until one arrives.
  float m_prevPan = 0, m_prevTilt = 0, m_prevRoll = 0;
  float m_prevX = 0, m_prevY = 0, m_prevZ = 0;
  int32_t m_prevRawPan = 0, m_prevRawTilt = 0;
  Shown m_shown;
  PageLogFile m_log{kLogFileName};  // outlives the window; closed when the box is cleared
};

}  // namespace ondrel
