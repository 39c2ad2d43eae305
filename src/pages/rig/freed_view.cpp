#include "pages/rig/freed_view.h"

#include <cmath>

#include "core/format.h"
#include "core/saturate.h"
#include "dialog/template_builders.h"

namespace ondrel {
namespace {

// A bar shows the magnitude, truncated toward zero; the model clamps it into the bar's
// range, so a value above the range shows as a full bar.
int BarPosition(float product) { return SaturatingInt(std::fabs(product)); }

// Every field as the page converts it: degrees and metres in single precision, the
// lens values as the raw numbers the head sends.
constexpr FieldTable<FreedMessage, 9> kFields{{{
    {"X", "m", [](const FreedMessage& m) { return double(m.x); }},
    {"Y", "m", [](const FreedMessage& m) { return double(m.y); }},
    {"Z", "m", [](const FreedMessage& m) { return double(m.z); }},
    {"Pan", "deg", [](const FreedMessage& m) { return double(m.pan); }},
    {"Tilt", "deg", [](const FreedMessage& m) { return double(m.tilt); }},
    {"Roll", "deg", [](const FreedMessage& m) { return double(m.roll); }},
    {"Focus", "", [](const FreedMessage& m) { return double(m.focus); }},
    {"Zoom", "", [](const FreedMessage& m) { return double(m.zoom); }},
    {"Camera Id", "", [](const FreedMessage& m) { return double(m.cameraId); }},
}}};

constexpr int kRowHeight = 30;
constexpr tpl::ValueRowLayout kValueRow{120, 150, 12};

DialogTemplate BuildTemplate() {
  std::vector<ControlTemplate> c;
  // Left: where the camera is and where it points, the lens.
  c.push_back(tpl::Group("Camera Position (m)", {12, 10, 320, 124}));
  tpl::AddValueRow(c, kValueRow, 28, 38, "X Camera", FreedView::kIdX, "0.0");
  tpl::AddValueRow(c, kValueRow, 28, 38 + kRowHeight, "Y Camera", FreedView::kIdY, "0.0");
  tpl::AddValueRow(c, kValueRow, 28, 38 + 2 * kRowHeight, "Z Camera", FreedView::kIdZ, "0.0");
  c.push_back(tpl::Group("Camera Angles (deg)", {12, 144, 320, 124}));
  tpl::AddValueRow(c, kValueRow, 28, 172, "Pan", FreedView::kIdPan, "0.0");
  tpl::AddValueRow(c, kValueRow, 28, 172 + kRowHeight, "Tilt", FreedView::kIdTilt, "0.0");
  tpl::AddValueRow(c, kValueRow, 28, 172 + 2 * kRowHeight, "Roll", FreedView::kIdRoll, "0.0");
  c.push_back(tpl::Group("Lens", {12, 278, 320, 94}));
  tpl::AddValueRow(c, kValueRow, 28, 306, "Focus", FreedView::kIdFocus, "0.0");
  tpl::AddValueRow(c, kValueRow, 28, 306 + kRowHeight, "Zoom", FreedView::kIdZoom, "0.0");

  // Middle: the message itself, then the position bars.
  c.push_back(tpl::Group("Message", {344, 10, 320, 184}));
  tpl::AddValueRow(c, kValueRow, 360, 38, "Camera Id", FreedView::kIdCameraId, "0");
  tpl::AddValueRow(c, kValueRow, 360, 38 + kRowHeight, "Checksum", FreedView::kIdChecksum, "0");
  tpl::AddValueRow(c, kValueRow, 360, 38 + 2 * kRowHeight, "UserBits 1", FreedView::kIdUserBits1, "0");
  tpl::AddValueRow(c, kValueRow, 360, 38 + 3 * kRowHeight, "UserBits 2", FreedView::kIdUserBits2, "0");
  tpl::AddValueRow(c, kValueRow, 360, 38 + 4 * kRowHeight, "Count", FreedView::kIdCount, "0");
  c.push_back(tpl::Group("Position", {344, 204, 320, 100}));
  c.push_back(tpl::Caption("Pan", {360, 234, 50, 22}));
  c.push_back(
      tpl::Captioned("Pan", tpl::Progress(FreedView::kIdPanBar, 0, FreedView::kPositionRange, {416, 232, 232, 24})));
  c.push_back(tpl::Caption("Tilt", {360, 266, 50, 22}));
  c.push_back(
      tpl::Captioned("Tilt", tpl::Progress(FreedView::kIdTiltBar, 0, FreedView::kPositionRange, {416, 264, 232, 24})));

  // Right: six velocity bars side by side, named underneath.
  c.push_back(tpl::Group("Velocity", {676, 10, 352, 362}));
  const int velocityIds[] = {FreedView::kIdPanVelBar, FreedView::kIdTiltVelBar, FreedView::kIdRollVelBar,
                             FreedView::kIdXVelBar,   FreedView::kIdYVelBar,    FreedView::kIdZVelBar};
  const char* velocityLabels[] = {"Pan Vel", "Tilt Vel", "Roll Vel", "X Vel", "Y Vel", "Z Vel"};
  for (int i = 0; i < 6; ++i) {
    const int x = 692 + i * 56;
    c.push_back(tpl::Captioned(
        velocityLabels[i], tpl::Progress(velocityIds[i], 0, FreedView::kVelocityRange, {x, 40, 40, 286}, kVertical)));
    c.push_back(tpl::Caption(velocityLabels[i], {x - 7, 334, 54, 22}, kCentred));
  }

  // Bottom: the trace-only boxes, the log.
  c.push_back(tpl::Group("Trace Output", {12, 384, 652, 64}));
  c.push_back(tpl::CheckBox(FreedView::kIdShowPanVel, "Show Pan Vel", {28, 410, 150, 24}));
  c.push_back(tpl::CheckBox(FreedView::kIdShowTiltVel, "Show Tilt Vel", {184, 410, 150, 24}));
  c.push_back(tpl::CheckBox(FreedView::kIdShowRawPanVel, "Show Raw Pan Vel", {340, 410, 150, 24}));
  c.push_back(tpl::CheckBox(FreedView::kIdShowRawTiltVel, "Show Raw Tilt Vel", {496, 410, 160, 24}));
  c.push_back(tpl::Group("Log", {676, 384, 352, 64}));
  c.push_back(tpl::CheckBox(FreedView::kIdFileLog, "File Log All Values", {692, 410, 180, 24}));
  c.push_back(tpl::Button(FreedView::kIdViewFile, "View File", {892, 406, 120, 30}));
  return tpl::Dialog(FreedView::kPageId, std::move(c));
}

}  // namespace

std::span<const FieldInfo> FreedView::Fields() const { return kFields.Infos(); }

const DialogTemplate& FreedView::Template() const {
  static const DialogTemplate kTemplate = BuildTemplate();
  return kTemplate;
}

void FreedView::OnInitDialog(PageHost& /*host*/) {
  Window* win = window();
  if (win == nullptr) return;
  for (int id = kIdPanVelBar; id <= kIdZVelBar; ++id) win->SetRange(id, 0, kVelocityRange);
  win->SetRange(kIdPanBar, 0, kPositionRange);
  win->SetRange(kIdTiltBar, 0, kPositionRange);
}

void FreedView::OnData(PageHost& host, char* data, int length) {
  ++m_count;
  if (length < 0) return;
  const std::optional<FreedMessage> parsed = ParseFreed(AsBytes(data, static_cast<size_t>(length)));
  m_counters.bytesIn += static_cast<uint64_t>(length);
  if (!parsed) {
    ++m_counters.recordsBad;
    m_counters.bytesDropped += static_cast<uint64_t>(length);
    return;
  }
  const FreedMessage& message = *parsed;
  ++m_counters.recordsDecoded;
  if (message.checksumByte != message.computedChecksum) ++m_counters.recordsBad;
  const auto values = kFields.Read(message);
  host.RecordDecoded(values);
  if (Window* win = window()) {
    // The fields show the latest message at the next display tick; trace and log
    // lines are written for every message.
    m_shown = Shown{message, m_prevPan, m_prevTilt, m_prevRoll, m_prevX, m_prevY, m_prevZ, m_count};
    ShowAtNextTick();
    TraceVelocities(host, *win, message);
    if (win->IsChecked(kIdFileLog)) {
      m_log.Printf(host.Report(), "%f,%f,%f,%f,%f,%f,%d,%d\n", message.x, message.y, message.z, message.pan,
                   message.tilt, message.roll, message.focus, message.zoom);
    }
  }
  m_prevPan = message.pan;
  m_prevTilt = message.tilt;
  m_prevRoll = message.roll;
  m_prevX = message.x;
  m_prevY = message.y;
  m_prevZ = message.z;
  m_prevRawPan = message.rawPan;
  m_prevRawTilt = message.rawTilt;
}

void FreedView::OnDisplayTick(PageHost& /*host*/) {
  if (Window* win = window()) ShowMessage(*win, m_shown);
}

void FreedView::ShowMessage(Window& win, const Shown& shown) {
  const FreedMessage& message = shown.message;
  win.SetText(kIdX, Format("%7.3f", message.x));
  win.SetText(kIdY, Format("%7.3f", message.y));
  win.SetText(kIdZ, Format("%7.3f", message.z));
  win.SetText(kIdPan, Format("%7.3f", message.pan));
  win.SetText(kIdTilt, Format("%7.3f", message.tilt));
  win.SetText(kIdRoll, Format("%7.3f", message.roll));
  win.SetText(kIdFocus, Format("%6d", message.focus));
  win.SetText(kIdZoom, Format("%6d", message.zoom));
  win.SetText(kIdCameraId, Format("%d", message.cameraId));
  win.SetText(kIdChecksum, Format("%d", message.computedChecksum));
  win.SetText(kIdUserBits1, Format("0x%02x", message.userByte1));
  win.SetText(kIdUserBits2, Format("0x%02x", message.userByte2));
  win.SetText(kIdCount, Format("%u", static_cast<unsigned>(shown.count)));

  // Each product is a float, so it is rounded to single precision before the magnitude.
  win.SetPos(kIdPanVelBar, BarPosition((shown.prevPan - message.pan) * 50.0f * 6.0f));
  win.SetPos(kIdTiltVelBar, BarPosition((shown.prevTilt - message.tilt) * 50.0f * 6.0f));
  win.SetPos(kIdRollVelBar, BarPosition((shown.prevRoll - message.roll) * 50.0f * 6.0f));
  win.SetPos(kIdXVelBar, BarPosition((shown.prevX - message.x) * 50.0f * 100.0f));
  win.SetPos(kIdYVelBar, BarPosition((shown.prevY - message.y) * 50.0f * 100.0f));
  win.SetPos(kIdZVelBar, BarPosition((shown.prevZ - message.z) * 50.0f * 100.0f));
  win.SetPos(kIdPanBar, BarPosition(message.pan * 40.0f));
  win.SetPos(kIdTiltBar, BarPosition(message.tilt * 100.0f));
}

void FreedView::TraceVelocities(PageHost& host, Window& win, const FreedMessage& message) {
  Reporter& report = host.Report();
  if (win.IsChecked(kIdShowPanVel)) {
    report.TracePrintf("Pan Vel %f (pan %f, previous %f)", message.pan - m_prevPan, message.pan, m_prevPan);
  }
  if (win.IsChecked(kIdShowTiltVel)) {
    report.TracePrintf("Tilt Vel %f (tilt %f, previous %f)", message.tilt - m_prevTilt, message.tilt, m_prevTilt);
  }
  if (win.IsChecked(kIdShowRawPanVel)) {
    report.TracePrintf("Raw Pan Vel %d (pan %d, previous %d)", message.rawPan - m_prevRawPan, message.rawPan,
                       m_prevRawPan);
  }
  if (win.IsChecked(kIdShowRawTiltVel)) {
    report.TracePrintf("Raw Tilt Vel %d (tilt %d, previous %d)", message.rawTilt - m_prevRawTilt, message.rawTilt,
                       m_prevRawTilt);
  }
}

void FreedView::OnEvent(PageHost& host, const ControlEvent& event) {
  if (event.kind != EventKind::Click) return;
  Window* win = window();
  if (event.id == kIdFileLog && win != nullptr) {
    m_log.OnCheck(win->IsChecked(kIdFileLog), host.Report());
  } else if (event.id == kIdViewFile) {
    ViewLogFile(host, m_log.FileName());
  }
}

}  // namespace ondrel
