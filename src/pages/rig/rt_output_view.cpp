#include "pages/rig/rt_output_view.h"

#include <limits>
#include <string>
#include <vector>

#include "core/format.h"
#include "dialog/template_builders.h"

namespace ondrel {
namespace {

// Words 0 to N-2 are the axis values; word N-1 is an integer, not a value.
double Axis(const RtFrame& frame, int index) {
  if (index >= frame.axes - 1) return std::numeric_limits<double>::quiet_NaN();
  return double(frame.values[static_cast<size_t>(index)]);
}

constexpr FieldTable<RtFrame, 16> kFields{{{
    {"Axis 1", "", [](const RtFrame& f) { return Axis(f, 0); }},
    {"Axis 2", "", [](const RtFrame& f) { return Axis(f, 1); }},
    {"Axis 3", "", [](const RtFrame& f) { return Axis(f, 2); }},
    {"Axis 4", "", [](const RtFrame& f) { return Axis(f, 3); }},
    {"Axis 5", "", [](const RtFrame& f) { return Axis(f, 4); }},
    {"Axis 6", "", [](const RtFrame& f) { return Axis(f, 5); }},
    {"Axis 7", "", [](const RtFrame& f) { return Axis(f, 6); }},
    {"Axis 8", "", [](const RtFrame& f) { return Axis(f, 7); }},
    {"Axis 9", "", [](const RtFrame& f) { return Axis(f, 8); }},
    {"Axis 10", "", [](const RtFrame& f) { return Axis(f, 9); }},
    {"Axis 11", "", [](const RtFrame& f) { return Axis(f, 10); }},
    {"Axis 12", "", [](const RtFrame& f) { return Axis(f, 11); }},
    {"Axis 13", "", [](const RtFrame& f) { return Axis(f, 12); }},
    {"Axis 14", "", [](const RtFrame& f) { return Axis(f, 13); }},
    {"Axis 15", "", [](const RtFrame& f) { return Axis(f, 14); }},
    {"Frame Count", "", [](const RtFrame& f) { return double(f.frameCount); }},
}}};

constexpr int kMargin = 12;
constexpr int kRowHeight = 62;  // three lines of the fixed-pitch font

DialogTemplate BuildTemplate() {
  std::vector<ControlTemplate> c;
  c.push_back(tpl::Caption("Real Time Data Output from Mokra. Each section is one floating point value",
                           {kMargin, 8, 1000, 20}));
  // Each row has room for three lines: sixteen axes of values such as -123.456 take
  // two, large velocities three, and a row wraps between its pieces.
  c.push_back(tpl::Group("Real Time Data Output", {kMargin, 32, 1016, 208}));
  c.push_back(tpl::Label(RTOutputView::kIdHeading,
                         " XV      YV      ZV      XT      YT      ZT      Roll    Focus    Zoom", {24, 54, 990, 20},
                         kValueLabel));
  c.push_back(tpl::Captioned("Values", tpl::Value(RTOutputView::kIdValueRow, "NO DATA", {24, 76, 990, kRowHeight})));
  c.push_back(tpl::Label(RTOutputView::kIdAxisHeading, "Ax1, Ax2, Ax3, Ax4, Ax5, Ax5, Ax7, Ax8, Ax9, Ax10, Ax11, Ax12",
                         {24, 146, 990, 20}, kValueLabel));
  c.push_back(
      tpl::Captioned("Velocities", tpl::Value(RTOutputView::kIdVelocityRow, "NO DATA", {24, 168, 990, kRowHeight})));

  constexpr int kTop = 256;  // below the rows
  c.push_back(tpl::Caption("Axes", {kMargin, kTop + 2, 90, 22}));
  std::vector<std::string> axes;
  for (int n = RtOutputDecoder::kMinAxes; n <= RtOutputDecoder::kMaxAxes; ++n) axes.push_back(std::to_string(n));
  c.push_back(tpl::Combo(RTOutputView::kIdAxes, std::move(axes), 0, {110, kTop, 80, 24}));
  c.push_back(tpl::Caption("Frame Count", {kMargin, kTop + 36, 90, 22}));
  c.push_back(
      tpl::Captioned("Frame Count", tpl::Edit(RTOutputView::kIdFrameCount, "", {110, kTop + 34, 120, 24}, kReadOnly)));
  c.push_back(tpl::Caption("Runstate", {kMargin, kTop + 70, 90, 22}));
  c.push_back(
      tpl::Captioned("Runstate", tpl::Edit(RTOutputView::kIdRunstate, "", {110, kTop + 68, 120, 24}, kReadOnly)));
  c.push_back(
      tpl::Radio(RTOutputView::kIdChecksumFailure, "Checksum Failure", {kMargin, kTop + 104, 200, 24}, kGroupStart));
  c.push_back(tpl::Button(RTOutputView::kIdClear, "Clear", {kMargin, kTop + 138, 100, 30}));
  c.push_back(tpl::List(RTOutputView::kIdList, {250, kTop, 240, 168}, kDisabled));
  c.push_back(tpl::Captioned("Status", tpl::Value(RTOutputView::kIdStatus, "Static", {kMargin, 470, 1000, 22})));

  // Twelve velocity bars side by side, named underneath.
  for (int i = 0; i < 12; ++i) {
    const int x = 510 + i * 42;
    c.push_back(tpl::Captioned(Format("Vel%d", i + 1),
                               tpl::Progress(RTOutputView::kIdVel1 + i, 0, 100, {x, kTop, 28, 168}, kVertical)));
    c.push_back(tpl::Caption(Format("Vel%d", i + 1), {x - 6, kTop + 174, 40, 20}, kCentred));
  }
  return tpl::Dialog(RTOutputView::kPageId, std::move(c));
}

}  // namespace

const DialogTemplate& RTOutputView::Template() const {
  static const DialogTemplate kTemplate = BuildTemplate();
  return kTemplate;
}

void RTOutputView::OnInitDialog(PageHost& /*host*/) {
  Window* win = window();
  if (win == nullptr) return;
  std::vector<std::string> items;
  for (int n = RtOutputDecoder::kMinAxes; n <= RtOutputDecoder::kMaxAxes; ++n) items.push_back(std::to_string(n));
  win->SetItems(kIdAxes, std::move(items));
  win->SetSelection(kIdAxes, m_decoder.Axes() - RtOutputDecoder::kMinAxes);
  // A failure shown before a tab switch is shown again: the state outlived the window.
  win->SetCheck(kIdChecksumFailure, m_checksumFailure);
}

void RTOutputView::OnData(PageHost& host, char* data, int length) {
  if (data == nullptr || length <= 0) return;
  Window* win = window();
  const uint64_t before = m_decoder.Counters().recordsDecoded;
  m_decoder.Feed(AsBytes(data, static_cast<size_t>(length)), [&](const RtFrame& frame) { OnFrame(host, win, frame); });
  // Only the last frame before a display tick stays on screen, so only its rows are built.
  if (m_decoder.Counters().recordsDecoded != before) ShowAtNextTick();
}

void RTOutputView::OnDisplayTick(PageHost& /*host*/) {
  Window* win = window();
  if (win == nullptr) return;
  const RtFrame& frame = m_decoder.Last();
  BuildRows(frame);
  win->SetText(kIdFrameCount, Format(" %d ", frame.frameCount));
  win->SetCheck(kIdChecksumFailure, m_checksumFailure);
  win->SetText(kIdValueRow, m_valueRow);
  win->SetText(kIdVelocityRow, m_velocityRow);
}

std::span<const FieldInfo> RTOutputView::Fields() const { return kFields.Infos(); }

void RTOutputView::OnFrame(PageHost& host, Window* win, const RtFrame& frame) {
  const auto values = kFields.Read(frame);
  host.RecordDecoded(values);
  m_checksumFailure = !frame.checksumOk;
  if (frame.checksumOk) ++m_goodFrames;

  SharedNetState& net = host.Net();
  if (net.udpSendEnabled && host.UdpSenderIsOpen()) {
    const ByteCount sent = host.SendFromUdpSender(net.udpSendAddress, frame.forward.data(), frame.forwardLength);
    if (win != nullptr) {
      if (!sent.ok()) {
        win->SetText(kIdStatus, "Error Sending UDP packet ");
      } else if (m_goodFrames == kReportAt) {
        win->SetText(kIdStatus, Format("Send UDP packet %d %d", static_cast<int>(frame.forwardLength),
                                       static_cast<int>(m_decoder.Counters().recordsDecoded)));
      }
    }
  }
  if (m_goodFrames >= kGoodPeriod) m_goodFrames = 0;
}

void RTOutputView::BuildRows(const RtFrame& frame) {
  m_valueRow.clear();
  m_velocityRow.clear();
  const int last = frame.axes - 1;
  for (int k = 0; k <= last; ++k) {
    const size_t i = static_cast<size_t>(k);
    if (k < last) {
      m_valueRow += Format(" %+05.3f ", frame.values[i]);
    } else {
      // The plus flag does nothing on a hexadecimal conversion: the word prints as eight
      // digits without a sign, as the page always showed it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
      m_valueRow += Format(" %+08x ", frame.intWord);
#pragma GCC diagnostic pop
    }
    m_velocityRow += Format(" %+05.3f ", frame.velocities[i]);
  }
}

void RTOutputView::OnEvent(PageHost& /*host*/, const ControlEvent& event) {
  if (event.id != kIdAxes || event.kind != EventKind::SelectionChanged) return;
  const Window* win = window();
  if (win == nullptr) return;
  const int index = win->Selection(kIdAxes);
  if (index < 0) return;
  // Takes effect from the next chunk; the buffered bytes are kept.
  m_decoder.SetAxes(index + RtOutputDecoder::kMinAxes);
}

}  // namespace ondrel
