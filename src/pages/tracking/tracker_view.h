#pragma once
// The "Tracker" page: a camera tracker's text records (one per datagram, one per line
// on a serial or TCP link) as header fields, position, target and up point, the
// orientation, pan, tilt and roll in degrees, lens values and four operator buttons.
#include "geometry/angles.h"
#include "pages/page.h"
#include "pages/tracking/record_input.h"
#include "protocols/tracker/tracker_record.h"
#include "protocols/tracker/tracker_state.h"

namespace ondrel {

class TrackerView : public Page {
 public:
  static constexpr int kIdZero = 1186;
  static constexpr int kIdX = 1191;
  static constexpr int kIdY = 1192;
  static constexpr int kIdZ = 1193;
  static constexpr int kIdQw = 1194;
  static constexpr int kIdQx = 1195;
  static constexpr int kIdQy = 1196;
  static constexpr int kIdQz = 1197;
  static constexpr int kIdTargetX = 1198;
  static constexpr int kIdTargetY = 1199;
  static constexpr int kIdTargetZ = 1200;
  static constexpr int kIdUpX = 1201;
  static constexpr int kIdUpY = 1202;
  static constexpr int kIdUpZ = 1203;
  static constexpr int kIdPan = 1204;
  static constexpr int kIdTilt = 1205;
  static constexpr int kIdRoll = 1206;
  static constexpr int kIdFrequency = 1207;
  static constexpr int kIdProportional = 1208;
  static constexpr int kIdTimeStamp = 1209;
  static constexpr int kIdFocus = 1210;
  static constexpr int kIdFrameCount = 1211;
  static constexpr int kIdSource = 1212;
  static constexpr int kIdDataType = 1213;
  static constexpr int kIdUnits = 1214;
  static constexpr int kIdAxes = 1215;
  static constexpr int kIdRotations = 1216;
  static constexpr int kIdMode = 1217;
  static constexpr int kIdVersion = 1218;
  static constexpr int kIdZoom = 1219;
  static constexpr int kIdButton1 = 1238;  // to 1241

  // The angle history is the program's one, shared with the Tango page.
  explicit TrackerView(AngleHistory& angles) : m_angles(angles) {}

  static constexpr int kPageId = 142;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnInitDialog(PageHost& host) override;
  void OnData(PageHost& host, char* data, int length) override;
  void OnTimer(PageHost& host) override;

  const TrackerState& State() const { return m_state; }
  const RecordLines<1024>& Lines() const { return m_input.Lines(); }
  // Position, target, up point, angles, orientation and buttons of each record.
  std::span<const FieldInfo> Fields() const override;
  const DecoderCounters* Counters() const override { return &m_input.Counters(); }

 private:
  void OnRecord(PageHost& host, std::string_view text);
  void Show(Window& win, const TrackerRecord& record, const TrackerUpdate& update);

  AngleHistory& m_angles;
  TrackerState m_state;
  RecordInput<1024> m_input{"Tracker"};  // records on a stream link end at their line end
};

}  // namespace ondrel
