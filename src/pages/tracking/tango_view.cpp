#include "pages/tracking/tango_view.h"

#include "core/field_table.h"
#include "core/format.h"
#include "dialog/template_builders.h"
#include "pages/tracking/record_input.h"

namespace ondrel {
namespace {

// The page's captions: the record's time and rate, position, target and up point in
// the program's axes, the angles in degrees and the orientation.
constexpr FieldTable<TangoPose, 19> kFields{{{
    {"Time stamp", "s", [](const TangoPose& v) { return double(v.seconds); }},
    {"Frequency", "Hz", [](const TangoPose& v) { return double(v.frequency); }},
    {"uS Timer", "s", [](const TangoPose& v) { return double(v.timerSeconds); }},
    {"XV", "", [](const TangoPose& v) { return double(v.position.x); }},
    {"YV", "", [](const TangoPose& v) { return double(v.position.y); }},
    {"ZV", "", [](const TangoPose& v) { return double(v.position.z); }},
    {"X Target", "", [](const TangoPose& v) { return double(v.target.x); }},
    {"Y Target", "", [](const TangoPose& v) { return double(v.target.y); }},
    {"Z Target", "", [](const TangoPose& v) { return double(v.target.z); }},
    {"X Up", "", [](const TangoPose& v) { return double(v.up.x); }},
    {"Y Up", "", [](const TangoPose& v) { return double(v.up.y); }},
    {"Z Up", "", [](const TangoPose& v) { return double(v.up.z); }},
    {"Pan", "deg", [](const TangoPose& v) { return double(v.angles.pan * kRadToDeg); }},
    {"Tilt", "deg", [](const TangoPose& v) { return double(v.angles.tilt * kRadToDeg); }},
    {"Roll", "deg", [](const TangoPose& v) { return double(v.angles.roll * kRadToDeg); }},
    {"Q.w", "", [](const TangoPose& v) { return double(v.orientation.w); }},
    {"Q.x", "", [](const TangoPose& v) { return double(v.orientation.x); }},
    {"Q.y", "", [](const TangoPose& v) { return double(v.orientation.y); }},
    {"Q.z", "", [](const TangoPose& v) { return double(v.orientation.z); }},
}}};

constexpr int kRowHeight = 28;
constexpr int kCaptionWidth = 110;
constexpr int kValueWidth = 150;

struct Row {
  const char* caption;
  int id;
};

void AddGroup(std::vector<ControlTemplate>& c, const char* title, int x, int y, std::initializer_list<Row> rows) {
  c.push_back(tpl::Group(title, {x, y, 320, 36 + kRowHeight * static_cast<int>(rows.size())}));
  int rowY = y + 26;
  for (const Row& row : rows) {
    c.push_back(tpl::Caption(row.caption, {x + 14, rowY, kCaptionWidth, 22}));
    c.push_back(tpl::Captioned(
        row.caption, tpl::Value(row.id, "0.0", {x + 22 + kCaptionWidth, rowY, kValueWidth, 22}, kRightAligned)));
    rowY += kRowHeight;
  }
}

DialogTemplate BuildTemplate() {
  using V = TangoView;
  std::vector<ControlTemplate> c;
  AddGroup(c, "Record", 12, 10,
           {{"Time stamp", V::kIdTimeStamp}, {"Frequency", V::kIdFrequency}, {"uS Timer", V::kIdTimer}});
  AddGroup(c, "Position", 344, 10, {{"XV", V::kIdX}, {"YV", V::kIdY}, {"ZV", V::kIdZ}});
  AddGroup(c, "Target", 344, 138,
           {{"X Target", V::kIdTargetX}, {"Y Target", V::kIdTargetY}, {"Z Target", V::kIdTargetZ}});
  AddGroup(c, "Up Point", 344, 266, {{"X Up", V::kIdUpX}, {"Y Up", V::kIdUpY}, {"Z Up", V::kIdUpZ}});
  AddGroup(c, "Angles (deg)", 676, 10, {{"Pan", V::kIdPan}, {"Tilt", V::kIdTilt}, {"Roll", V::kIdRoll}});
  AddGroup(c, "Orientation", 676, 138, {{"Q.w", V::kIdQw}, {"Q.x", V::kIdQx}, {"Q.y", V::kIdQy}, {"Q.z", V::kIdQz}});
  c.push_back(tpl::CheckBox(V::kIdRelative, "Relative", {26, 150, 140, 24}));
  return tpl::Dialog(TangoView::kPageId, std::move(c));
}

std::string Fixed(float value) { return Format("%7.3f", value); }

}  // namespace

std::span<const FieldInfo> TangoView::Fields() const { return kFields.Infos(); }

const DialogTemplate& TangoView::Template() const {
  static const DialogTemplate kTemplate = BuildTemplate();
  return kTemplate;
}

void TangoView::OnInitDialog(PageHost& /*host*/) {
  m_input.Reset();  // bytes that came while the page was away are lost to it
}

void TangoView::OnData(PageHost& host, char* data, int length) {
  if (length < 1) return;
  m_input.Feed(host, AsBytes(data, static_cast<size_t>(length)),
               [&](std::string_view record) { OnRecord(host, record); });
}

void TangoView::OnTimer(PageHost& host) { m_input.OnTimer(host); }

void TangoView::OnRecord(PageHost& host, std::string_view text) {
  const TangoRecord record = ParseTangoRecord(text);
  // Without its pose a record would show zeros and fix the first time stamp at 0.
  if (!record.HasPose()) return;
  Window* win = window();
  const bool relative = win != nullptr && win->IsChecked(kIdRelative);
  m_pose = m_state.Apply(record, relative, m_angles, &host.Report());
  m_input.CountRecord();
  const auto values = kFields.Read(m_pose);
  host.RecordDecoded(values);
  ShowAtNextTick();  // the fields show the latest pose at the display tick
}

void TangoView::OnDisplayTick(PageHost& /*host*/) {
  Window* win = window();
  if (win == nullptr) return;
  const TangoPose& pose = m_pose;
  win->SetText(kIdTimeStamp, Format("%7.3f", pose.seconds));
  win->SetText(kIdQw, Fixed(pose.orientation.w));
  win->SetText(kIdQx, Fixed(pose.orientation.x));
  win->SetText(kIdQy, Fixed(pose.orientation.y));
  win->SetText(kIdQz, Fixed(pose.orientation.z));
  win->SetText(kIdX, Fixed(pose.position.x));
  win->SetText(kIdY, Fixed(pose.position.y));
  win->SetText(kIdZ, Fixed(pose.position.z));
  win->SetText(kIdTargetX, Fixed(pose.target.x));
  win->SetText(kIdTargetY, Fixed(pose.target.y));
  win->SetText(kIdTargetZ, Fixed(pose.target.z));
  win->SetText(kIdUpX, Fixed(pose.up.x));
  win->SetText(kIdUpY, Fixed(pose.up.y));
  win->SetText(kIdUpZ, Fixed(pose.up.z));
  win->SetText(kIdPan, Fixed(pose.angles.pan * kRadToDeg));
  win->SetText(kIdTilt, Fixed(pose.angles.tilt * kRadToDeg));
  win->SetText(kIdRoll, Fixed(pose.angles.roll * kRadToDeg));
  win->SetText(kIdFrequency, Format("%4.3f", pose.frequency));
  win->SetText(kIdTimer, Format("%8.3f", pose.timerSeconds));
}

}  // namespace ondrel
