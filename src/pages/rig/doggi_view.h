#pragma once
// The "Doggi" page: Doggicam packets as positions, lens values, optional raw fields
// and checksum check, the packet count, size and frequency, and the page log
// "Doggi.log".
#include <cstddef>
#include <cstdint>

#include "pages/page.h"
#include "pages/rig/page_log_file.h"
#include "protocols/doggicam/doggicam_decoder.h"

namespace ondrel {

class DoggiView : public Page {
 public:
  static constexpr int kIdPan = 1215;
  static constexpr int kIdTilt = 1216;
  static constexpr int kIdRoll = 1217;
  static constexpr int kIdFocus = 1218;
  static constexpr int kIdZoom = 1219;
  static constexpr int kIdIris = 1220;
  static constexpr int kIdSled = 1221;
  static constexpr int kIdPacketCount = 1222;
  static constexpr int kIdPanCount = 1223;
  static constexpr int kIdTiltCount = 1224;
  static constexpr int kIdRollCount = 1225;
  static constexpr int kIdFocusCount = 1226;
  static constexpr int kIdZoomCount = 1227;
  static constexpr int kIdIrisCount = 1228;
  static constexpr int kIdSledCount = 1229;
  static constexpr int kIdFileLog = 1230;
  static constexpr int kIdByte0 = 1231;  // payload byte 0; bytes 1 to 15 are 1238 to 1252
  static constexpr int kIdPacketSize = 1232;
  static constexpr int kIdValidateChecksum = 1233;
  static constexpr int kIdPanBytes = 1234;
  static constexpr int kIdTiltBytes = 1235;
  static constexpr int kIdViewFile = 1236;
  static constexpr int kIdChecksumOk = 1237;
  static constexpr int kIdByte1 = 1238;
  static constexpr int kIdByte15 = 1252;
  static constexpr int kIdIncomingChecksum = 1253;
  static constexpr int kIdCalculatedChecksum = 1254;
  static constexpr int kIdFrequency = 1255;
  static constexpr int kIdRollBytes = 1256;
  static constexpr int kIdSledBytes = 1257;
  static constexpr int kIdRawData = 1258;

  static constexpr int kFrequencyPackets = 40;  // packets per frequency measurement
  static constexpr const char* kLogFileName = "Doggi.log";

  // The control showing payload byte index (0 to 15).
  static constexpr int ByteId(int index) { return index == 0 ? kIdByte0 : kIdByte1 + index - 1; }

  static constexpr int kPageId = 145;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnData(PageHost& host, char* data, int length) override;
  void OnEvent(PageHost& host, const ControlEvent& event) override;

  const DoggicamDecoder& Decoder() const { return m_decoder; }
  // Pan, tilt, roll, sled and the lens of every decoded packet, as the page shows them.
  std::span<const FieldInfo> Fields() const override;
  const DecoderCounters* Counters() const override { return &m_decoder.Counters(); }
  const PageLogFile& LogFile() const { return m_log; }

 protected:
  void OnDisplayTick(PageHost& host) override;

 private:
  void OnPacket(PageHost& host, Window* win, const DoggiPacket& packet);
  void OnShortPacket(PageHost& host, size_t payloadBytes);
  void ShowPacket(Window& win);

  // All of this outlives the window: the page object lives for the whole run.
  DoggicamDecoder m_decoder;
  DoggiPacket m_last;            // the chunk's last packet, the one left on screen
  bool m_haveGood = false;       // m_last holds a decoded packet
  size_t m_lastSize = 0;         // payload bytes of the last packet, short ones included
  uint64_t m_shortToldLink = 0;  // the link short packets were last named for (0: none)
  int m_shownCount = 0;          // the packet counter before m_last
  int m_packets = 0;             // decoded packets
  bool m_measured = false;       // a frequency measurement was taken
  uint64_t m_measuredMs = 0;
  int m_measuredPackets = 0;
  PageLogFile m_log{kLogFileName};  // outlives the window; closed when the box is cleared
};

}  // namespace ondrel
