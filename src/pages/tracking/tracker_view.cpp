#include "pages/tracking/tracker_view.h"

#include "core/field_table.h"
#include "core/format.h"
#include "dialog/template_builders.h"
#include "pages/tracking/record_input.h"

namespace ondrel {
namespace {

// What one record shows: the pose as the state now holds it, the record's angles.
struct TrackerValues {
  const TrackerState* state;
  PanTiltRoll angles;
};

// The page's captions: position, target and up point in metres, the angles in
// degrees, the orientation and the four operator buttons' values.
constexpr FieldTable<TrackerValues, 20> kFields{{{
    {"XV", "m", [](const TrackerValues& v) { return double(v.state->position.x); }},
    {"YV", "m", [](const TrackerValues& v) { return double(v.state->position.y); }},
    {"ZV", "m", [](const TrackerValues& v) { return double(v.state->position.z); }},
    {"X Target", "m", [](const TrackerValues& v) { return double(v.state->target.x); }},
    {"Y Target", "m", [](const TrackerValues& v) { return double(v.state->target.y); }},
    {"Z Target", "m", [](const TrackerValues& v) { return double(v.state->target.z); }},
    {"X Up", "m", [](const TrackerValues& v) { return double(v.state->upPoint.x); }},
    {"Y Up", "m", [](const TrackerValues& v) { return double(v.state->upPoint.y); }},
    {"Z Up", "m", [](const TrackerValues& v) { return double(v.state->upPoint.z); }},
    {"Pan", "deg", [](const TrackerValues& v) { return double(v.angles.pan * kRadToDeg); }},
    {"Tilt", "deg", [](const TrackerValues& v) { return double(v.angles.tilt * kRadToDeg); }},
    {"Roll", "deg", [](const TrackerValues& v) { return double(v.angles.roll * kRadToDeg); }},
    {"Q.w", "", [](const TrackerValues& v) { return double(v.state->orientation.w); }},
    {"Q.x", "", [](const TrackerValues& v) { return double(v.state->orientation.x); }},
    {"Q.y", "", [](const TrackerValues& v) { return double(v.state->orientation.y); }},
    {"Q.z", "", [](const TrackerValues& v) { return double(v.state->orientation.z); }},
    {"Button 1", "", [](const TrackerValues& v) { return double(v.state->extra[0]); }},
    {"Button 2", "", [](const TrackerValues& v) { return double(v.state->extra[1]); }},
    {"Button 3", "", [](const TrackerValues& v) { return double(v.state->extra[2]); }},
    {"Button 4", "", [](const TrackerValues& v) { return double(v.state->extra[3]); }},
}}};

constexpr int kRowHeight = 28;
constexpr tpl::ValueRowLayout kValueRow{110, 150, 8};

struct Row {
  const char* caption;
  int id;
  const char* text;
};

void AddGroup(std::vector<ControlTemplate>& c, const char* title, int x, int y, std::initializer_list<Row> rows) {
  c.push_back(tpl::Group(title, {x, y, 320, 36 + kRowHeight * static_cast<int>(rows.size())}));
  int rowY = y + 26;
  for (const Row& row : rows) {
    tpl::AddValueRow(c, kValueRow, x + 14, rowY, row.caption, row.id, row.text);
    rowY += kRowHeight;
  }
}

DialogTemplate BuildTemplate() {
  using V = TrackerView;
  std::vector<ControlTemplate> c;
  AddGroup(c, "Record", 12, 10,
           {{"Version", V::kIdVersion, "0.0"},
            {"Source", V::kIdSource, "Not Set"},
            {"Data Type", V::kIdDataType, "Not Set"},
            {"Units", V::kIdUnits, "Not Set"},
            {"Axes Orient.", V::kIdAxes, "Not Set"},
            {"Rotations", V::kIdRotations, "Not Set"},
            {"Mode", V::kIdMode, "Not Set"},
            {"Frame Count", V::kIdFrameCount, "0.0"},
            {"Time stamp", V::kIdTimeStamp, "0.0"},
            {"Frequency", V::kIdFrequency, "0.0"}});
  AddGroup(c, "Position (m)", 344, 10, {{"XV", V::kIdX, "Not Set"}, {"YV", V::kIdY, "0.0"}, {"ZV", V::kIdZ, "0.0"}});
  AddGroup(
      c, "Target", 344, 138,
      {{"X Target", V::kIdTargetX, "0.0"}, {"Y Target", V::kIdTargetY, "0.0"}, {"Z Target", V::kIdTargetZ, "0.0"}});
  AddGroup(c, "Up Point", 344, 266,
           {{"X Up", V::kIdUpX, "0.0"}, {"Y Up", V::kIdUpY, "0.0"}, {"Z Up", V::kIdUpZ, "0.0"}});
  AddGroup(c, "Angles (deg)", 676, 10,
           {{"Pan", V::kIdPan, "0.0"}, {"Tilt", V::kIdTilt, "0.0"}, {"Roll", V::kIdRoll, "0.0"}});
  AddGroup(c, "Orientation", 676, 138,
           {{"Q.w", V::kIdQw, "0.0"}, {"Q.x", V::kIdQx, "0.0"}, {"Q.y", V::kIdQy, "0.0"}, {"Q.z", V::kIdQz, "0.0"}});
  AddGroup(c, "Lens", 12, 330,
           {{"Proportional", V::kIdProportional, "0.0"}, {"Focus", V::kIdFocus, "0.0"}, {"Zoom", V::kIdZoom, "0.0"}});
  c.push_back(tpl::Group("Buttons", {676, 294, 320, 100}));
  for (int i = 0; i < 4; ++i) {
    const std::string label = Format("Button %d", i + 1);
    c.push_back(tpl::CheckBox(V::kIdButton1 + i, label, {690 + (i % 2) * 150, 322 + (i / 2) * 32, 140, 24}));
  }
  c.push_back(tpl::Button(V::kIdZero, "Zero", {344, 410, 120, 30}));
  return tpl::Dialog(TrackerView::kPageId, std::move(c));
}

std::string Fixed(float value) { return Format("%7.3f", value); }

}  // namespace

std::span<const FieldInfo> TrackerView::Fields() const { return kFields.Infos(); }

const DialogTemplate& TrackerView::Template() const {
  static const DialogTemplate kTemplate = BuildTemplate();
  return kTemplate;
}

void TrackerView::OnInitDialog(PageHost& /*host*/) {
  m_input.Reset();  // bytes that came while the page was away are lost to it
  // The window is new: the buttons show the values last displayed.
  Window* win = window();
  if (win == nullptr) return;
  for (int i = 0; i < 4; ++i) win->SetCheckState(kIdButton1 + i, m_state.previousExtra[static_cast<size_t>(i)]);
}

void TrackerView::OnData(PageHost& host, char* data, int length) {
  if (length < 1) return;
  m_input.Feed(host, AsBytes(data, static_cast<size_t>(length)),
               [&](std::string_view record) { OnRecord(host, record); });
}

void TrackerView::OnTimer(PageHost& host) { m_input.OnTimer(host); }

void TrackerView::OnRecord(PageHost& host, std::string_view text) {
  const TrackerRecord record = ParseTrackerRecord(text);
  if (!record.versionText) return;  // a stray line feed or a bare tag is no record
  const TrackerUpdate update = m_state.Apply(record, m_angles, &host.Report());
  if (update.ignored) return;
  m_input.CountRecord();
  const auto values = kFields.Read(TrackerValues{&m_state, update.angles});
  host.RecordDecoded(values);
  if (Window* win = window()) Show(*win, record, update);
}

void TrackerView::Show(Window& win, const TrackerRecord& record, const TrackerUpdate& update) {
  win.SetText(kIdVersion, *record.versionText);
  auto showToken = [&win](int id, const std::optional<std::string_view>& token) {
    if (token) win.SetText(id, *token);
  };
  showToken(kIdSource, record.sourceText);
  showToken(kIdDataType, record.dataTypeText);
  showToken(kIdUnits, record.unitsText);
  showToken(kIdAxes, record.axesText);
  showToken(kIdRotations, record.rotationsText);
  showToken(kIdFrameCount, record.frameCountText);
  showToken(kIdTimeStamp, record.timeStampText);
  if (record.hasExtraSection) {
    showToken(kIdMode, record.sectionModeText);
    showToken(kIdProportional, record.proportionalText);
    showToken(kIdFocus, record.focusText);
    showToken(kIdZoom, record.zoomText);
  } else {
    win.SetText(kIdMode, Format("%u", static_cast<unsigned>(m_state.mode)));
  }

  const TrackerState& s = m_state;
  win.SetText(kIdQw, Fixed(s.orientation.w));
  win.SetText(kIdQx, Fixed(s.orientation.x));
  win.SetText(kIdQy, Fixed(s.orientation.y));
  win.SetText(kIdQz, Fixed(s.orientation.z));
  win.SetText(kIdX, Fixed(s.position.x));
  win.SetText(kIdY, Fixed(s.position.y));
  win.SetText(kIdZ, Fixed(s.position.z));
  win.SetText(kIdTargetX, Fixed(s.target.x));
  win.SetText(kIdTargetY, Fixed(s.target.y));
  win.SetText(kIdTargetZ, Fixed(s.target.z));
  win.SetText(kIdUpX, Fixed(s.upPoint.x));
  win.SetText(kIdUpY, Fixed(s.upPoint.y));
  win.SetText(kIdUpZ, Fixed(s.upPoint.z));
  win.SetText(kIdPan, Fixed(update.angles.pan * kRadToDeg));
  win.SetText(kIdTilt, Fixed(update.angles.tilt * kRadToDeg));
  win.SetText(kIdRoll, Fixed(update.angles.roll * kRadToDeg));

  for (size_t i = 0; i < update.buttonChanged.size(); ++i) {
    if (update.buttonChanged[i]) win.SetCheckState(kIdButton1 + static_cast<int>(i), s.extra[i]);
  }
}

}  // namespace ondrel
