#include "pages/tracking/wheel_view.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "core/format.h"
#include "core/saturate.h"
#include "dialog/template_builders.h"

namespace ondrel {
namespace {

// What one record shows: positions as read, velocities and the elapsed count as the
// page works them out.
struct WheelValues {
  std::array<float, WheelView::kAxes> position{}, velocity{};
  int elapsed = 0;
};

constexpr FieldTable<WheelValues, 2 * WheelView::kAxes + 1> kFields{{{
    {"Ax 1 Position", "", [](const WheelValues& w) { return double(w.position[0]); }},
    {"Ax 2 Position", "", [](const WheelValues& w) { return double(w.position[1]); }},
    {"Ax 3 Position", "", [](const WheelValues& w) { return double(w.position[2]); }},
    {"Ax 4 Position", "", [](const WheelValues& w) { return double(w.position[3]); }},
    {"Ax 5 Position", "", [](const WheelValues& w) { return double(w.position[4]); }},
    {"Ax 6 Position", "", [](const WheelValues& w) { return double(w.position[5]); }},
    {"Ax 7 Position", "", [](const WheelValues& w) { return double(w.position[6]); }},
    {"Ax 1 Velocity", "", [](const WheelValues& w) { return double(w.velocity[0]); }},
    {"Ax 2 Velocity", "", [](const WheelValues& w) { return double(w.velocity[1]); }},
    {"Ax 3 Velocity", "", [](const WheelValues& w) { return double(w.velocity[2]); }},
    {"Ax 4 Velocity", "", [](const WheelValues& w) { return double(w.velocity[3]); }},
    {"Ax 5 Velocity", "", [](const WheelValues& w) { return double(w.velocity[4]); }},
    {"Ax 6 Velocity", "", [](const WheelValues& w) { return double(w.velocity[5]); }},
    {"Ax 7 Velocity", "", [](const WheelValues& w) { return double(w.velocity[6]); }},
    {"Elapsed", "", [](const WheelValues& w) { return double(w.elapsed); }},
}}};

DialogTemplate BuildTemplate() {
  std::vector<ControlTemplate> c;
  c.push_back(tpl::Group("Wheels", {12, 10, 1016, 420}));
  for (int axis = 0; axis < WheelView::kAxes; ++axis) {
    const int x = 130 + axis * 126;
    const size_t i = static_cast<size_t>(axis);
    const std::string name = Format("Ax %d", axis + 1);
    c.push_back(tpl::Captioned(
        name, tpl::Progress(WheelView::kIdBars[i], 0, WheelView::kBarRange, {x + 40, 36, 30, 220}, kVertical)));
    c.push_back(tpl::Caption(name, {x + 20, 262, 70, 22}, kCentred));
    c.push_back(tpl::Captioned(
        name + " Position", tpl::Edit(WheelView::kIdPositions[i], "", {x, 296, 110, 26}, kDisabled | kRightAligned)));
    c.push_back(tpl::Captioned(
        name + " Velocity", tpl::Edit(WheelView::kIdVelocities[i], "", {x, 336, 110, 26}, kDisabled | kRightAligned)));
  }
  c.push_back(tpl::Caption("Position", {28, 298, 90, 22}));
  c.push_back(tpl::Caption("Velocity", {28, 338, 90, 22}));
  c.push_back(
      tpl::Captioned("Elapsed", tpl::Edit(WheelView::kIdElapsed, "", {130, 380, 110, 26}, kDisabled | kRightAligned)));
  c.push_back(tpl::Caption("Raw Data", {28, 452, 90, 22}));
  c.push_back(tpl::Captioned("Raw Data", tpl::Edit(WheelView::kIdRawData, "", {130, 450, 600, 26}, kDisabled)));
  c.push_back(tpl::Edit(WheelView::kIdSpare, "", {750, 450, 110, 26}, kDisabled));
  return tpl::Dialog(WheelView::kPageId, std::move(c));
}

}  // namespace

const DialogTemplate& WheelView::Template() const {
  static const DialogTemplate kTemplate = BuildTemplate();
  return kTemplate;
}

void WheelView::OnInitDialog(PageHost& /*host*/) {
  if (Window* win = window()) {
    for (int id : kIdBars) win->SetRange(id, 0, kBarRange);
  }
}

void WheelView::OnData(PageHost& host, char* data, int length) {
  // The bars of the window on show, never of an earlier one.
  if (Window* win = window()) {
    for (int id : kIdBars) win->SetRange(id, 0, kBarRange);
  }
  if (length <= 0) return;
  // Every record in the chunk is decoded and counted; only the newest is shown.
  WheelRecord newest;
  bool any = false;
  m_decoder.Feed(AsBytes(data, static_cast<size_t>(length)), [&](const WheelRecord& record) {
    newest = record;
    any = true;
  });
  if (any) Show(host, newest);
}

std::span<const FieldInfo> WheelView::Fields() const { return kFields.Infos(); }

void WheelView::Show(PageHost& host, const WheelRecord& record) {
  // A 16-bit count, as the wheel box counts; in C++20 the narrowing wraps.
  int elapsed = static_cast<int16_t>(static_cast<int64_t>(record.sequence) - m_previousSequence);
  if (elapsed < 0) elapsed += kSequenceModulus;
  m_previousSequence = record.sequence;
  m_elapsed = elapsed;
  for (size_t axis = 0; axis < static_cast<size_t>(kAxes); ++axis) {
    const float value = record.values[axis];
    // Previous minus new, as the wheel box's operators read it: turning up shows negative.
    // No time counted between two records gives no velocity rather than a division by 0.
    m_velocity[axis] = elapsed == 0 ? 0.0f : (m_position[axis] - value) * 60.0f / static_cast<float>(elapsed);
    m_position[axis] = value;
  }
  const auto values = kFields.Read(WheelValues{m_position, m_velocity, m_elapsed});
  host.RecordDecoded(values);
  ShowAtNextTick();  // the fields show the latest record at the display tick
}

void WheelView::OnDisplayTick(PageHost& /*host*/) {
  Window* win = window();
  if (win == nullptr) return;
  for (size_t axis = 0; axis < static_cast<size_t>(kAxes); ++axis) {
    win->SetText(kIdPositions[axis], Format("%4.3f", static_cast<double>(m_position[axis])));
    win->SetText(kIdVelocities[axis], Format("%7.3f", static_cast<double>(m_velocity[axis])));
    win->SetPos(kIdBars[axis], SaturatingInt(std::fabs(m_velocity[axis])));
  }
  win->SetText(kIdElapsed, Format("%d", m_elapsed));
}

}  // namespace ondrel
