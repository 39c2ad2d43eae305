#pragma once
// The "Tango" page: a Tango device's pose records (one per datagram, one per line on
// a serial or TCP link) as the record rate, position, target and up point in the
// program's axes, the orientation and pan, tilt and roll in degrees.
#include "geometry/angles.h"
#include "pages/page.h"
#include "pages/tracking/record_input.h"
#include "protocols/tango/tango_record.h"

namespace ondrel {

class TangoView : public Page {
 public:
  static constexpr int kIdX = 1138;
  static constexpr int kIdY = 1139;
  static constexpr int kIdZ = 1140;
  static constexpr int kIdQw = 1141;
  static constexpr int kIdQx = 1142;
  static constexpr int kIdQy = 1143;
  static constexpr int kIdQz = 1144;
  static constexpr int kIdTimeStamp = 1145;
  static constexpr int kIdPan = 1146;
  static constexpr int kIdTilt = 1147;
  static constexpr int kIdRoll = 1148;
  static constexpr int kIdTargetX = 1149;
  static constexpr int kIdTargetY = 1150;
  static constexpr int kIdTargetZ = 1151;
  static constexpr int kIdUpX = 1152;
  static constexpr int kIdUpY = 1153;
  static constexpr int kIdUpZ = 1154;
  static constexpr int kIdRelative = 1155;
  static constexpr int kIdFrequency = 1163;
  static constexpr int kIdTimer = 1180;

  // The angle history is the program's one, shared with the Tracker page.
  explicit TangoView(AngleHistory& angles) : m_angles(angles) {}

  static constexpr int kPageId = 139;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnInitDialog(PageHost& host) override;
  void OnData(PageHost& host, char* data, int length) override;
  void OnTimer(PageHost& host) override;

  const TangoState& State() const { return m_state; }
  const RecordLines<1024>& Lines() const { return m_input.Lines(); }
  // Time stamp, rate, timer, position, target, up point, angles and orientation of
  // each pose record.
  std::span<const FieldInfo> Fields() const override;
  const DecoderCounters* Counters() const override { return &m_input.Counters(); }

 protected:
  void OnDisplayTick(PageHost& host) override;

 private:
  void OnRecord(PageHost& host, std::string_view text);

  AngleHistory& m_angles;
  TangoState m_state;
  TangoPose m_pose;                    // the latest, shown at the next display tick
  RecordInput<1024> m_input{"Tango"};  // records on a stream link end at their line end
};

}  // namespace ondrel
