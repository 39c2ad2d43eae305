#include "pages/rig/hhb_view.h"

#include <cerrno>
#include <string>

#include "core/field_table.h"
#include "dialog/template_builders.h"

namespace ondrel {

const std::array<CHHBView::KeyBit, 24> CHHBView::kKeys = {{
    {1069, 2, 0}, {1071, 3, 0}, {1072, 4, 0},                              // row 1
    {1076, 1, 1}, {1078, 2, 1}, {1079, 3, 1}, {1080, 4, 1}, {1081, 5, 1},  // row 2
    {1082, 2, 2}, {1083, 3, 2}, {1084, 4, 2},                              // row 3
    {1085, 1, 3}, {1086, 2, 3}, {1087, 3, 3}, {1088, 4, 3}, {1089, 5, 3},  // row 4
    {1090, 1, 4}, {1091, 2, 4}, {1092, 3, 4}, {1093, 4, 4}, {1094, 5, 4},  // row 5
    {1095, 2, 5}, {1096, 3, 5}, {1097, 4, 5},                              // row 6
}};

namespace {

constexpr int kBarMax = 255;
constexpr int kEncoderMax = 65535;

ControlTemplate Captioned(ControlTemplate control, std::string caption) {
  control.caption = std::move(caption);
  return control;
}

DialogTemplate BuildTemplate() {
  std::vector<ControlTemplate> c;
  c.push_back(tpl::Caption("Hand Held Box diagnostics", {12, 8, 400, 22}));

  // The key pad as the box's matrix: rows 1 to 6 from the top, columns 1 to 5 from the left.
  c.push_back(tpl::Group("Key Pad", {12, 34, 290, 290}));
  for (size_t k = 0; k < CHHBView::kKeys.size(); ++k) {
    const CHHBView::KeyBit& key = CHHBView::kKeys[k];
    const Rect rect{28 + (key.byte - 1) * 54, 60 + key.bit * 42, 46, 34};
    c.push_back(tpl::Button(key.id, std::to_string(k + 1), rect, kShowsPressed));
  }

  // The five-way switches as a plus: top, left, centre, right, bottom.
  const char* switchNames[] = {"Switch 1", "Switch 2"};
  const std::array<int, 5>* switchIds[] = {&CHHBView::kSwitch1Ids, &CHHBView::kSwitch2Ids};
  const int bitX[] = {-38, 0, 0, 38, 0};  // left, bottom, centre, right, top
  const int bitY[] = {0, 36, 0, 0, -36};
  for (int s = 0; s < 2; ++s) {
    const int left = 314 + s * 162;
    c.push_back(tpl::Group(switchNames[s], {left, 34, 150, 140}));
    for (int bit = 0; bit < 5; ++bit) {
      const Rect rect{left + 64 + bitX[bit], 94 + bitY[bit], 22, 22};
      c.push_back(tpl::Radio((*switchIds[s])[static_cast<size_t>(bit)], "", rect, bit == 0 ? kGroupStart : kStyleNone));
    }
  }

  c.push_back(tpl::Group("Pots", {314, 184, 200, 80}));
  c.push_back(tpl::Caption("Pot 1", {330, 208, 50, 22}));
  c.push_back(Captioned(tpl::Progress(CHHBView::kIdPot1, 0, kBarMax, {384, 206, 116, 22}), "Pot 1"));
  c.push_back(tpl::Caption("Pot 2", {330, 236, 50, 22}));
  c.push_back(Captioned(tpl::Progress(CHHBView::kIdPot2, 0, kBarMax, {384, 234, 116, 22}), "Pot 2"));
  c.push_back(tpl::Group("Encoder Wheel", {314, 274, 200, 50}));
  c.push_back(Captioned(tpl::Progress(CHHBView::kIdEncoder, 0, kEncoderMax, {330, 296, 170, 20}), "Encoder"));

  const char* joyNames[] = {"Joystick 1", "Joystick 2"};
  const int joyVertical[] = {CHHBView::kIdJoy1Vertical, CHHBView::kIdJoy2Vertical};
  const int joyHorizontal[] = {CHHBView::kIdJoy1Horizontal, CHHBView::kIdJoy2Horizontal};
  for (int j = 0; j < 2; ++j) {
    const int left = 638 + j * 200;
    const std::string name = joyNames[j];
    c.push_back(tpl::Group(name, {left, 34, 190, 200}));
    c.push_back(
        Captioned(tpl::Progress(joyVertical[j], 0, kBarMax, {left + 22, 60, 24, 160}, kVertical), name + " vertical"));
    c.push_back(
        Captioned(tpl::Progress(joyHorizontal[j], 0, kBarMax, {left + 62, 128, 116, 24}), name + " horizontal"));
  }

  c.push_back(tpl::Group("LCD Display", {12, 334, 500, 176}));
  for (size_t i = 0; i < CHHBView::kLineIds.size(); ++i) {
    const int y = 358 + static_cast<int>(i) * 36;
    c.push_back(tpl::Caption("Line " + std::to_string(i + 1), {28, y + 2, 56, 22}));
    c.push_back(tpl::Edit(CHHBView::kLineIds[i], "", {90, y, 400, 26}));
  }

  for (size_t i = 0; i < CHHBView::kLedIds.size(); ++i) {
    const int left = 524 + static_cast<int>(i) * 126;
    const std::string name = "LED " + std::to_string(i + 1);
    const CHHBView::LedControls& led = CHHBView::kLedIds[i];
    c.push_back(tpl::Group(name, {left, 244, 118, 266}));
    c.push_back(Captioned(tpl::Slider(led.upperSlider, 0, CHHBView::kLedMax, {left + 16, 270, 36, 180}, kVertical),
                          name + " upper"));
    c.push_back(Captioned(tpl::Slider(led.lowerSlider, 0, CHHBView::kLedMax, {left + 62, 270, 36, 180}, kVertical),
                          name + " lower"));
    c.push_back(tpl::Caption("Up", {left + 16, 452, 36, 18}, kCentred));
    c.push_back(tpl::Caption("Low", {left + 62, 452, 36, 18}, kCentred));
    c.push_back(Captioned(tpl::CheckBox(led.onBox, "", {left + 47, 476, 24, 24}), name + " on"));
  }
  return tpl::Dialog(CHHBView::kPageId, std::move(c));
}

bool BitClear(uint8_t byte, int bit) { return (byte & (1u << bit)) == 0; }

// Status bytes are numbered 1 to 16 as the box numbers them.
uint8_t KeySwitch(const HhbInputs& in, int n) { return in.keySwitch[static_cast<size_t>(n - 1)]; }
double Analog(const HhbInputs& in, int n) { return in.analog[static_cast<size_t>(n - 9)]; }

// A switch's position as its radios show it: 1 to 5 (left, bottom, centre, right,
// top), 0 when none is active.
double SwitchPosition(uint8_t byte) {
  for (int bit = 0; bit < 5; ++bit) {
    if (BitClear(byte, bit)) return bit + 1;
  }
  return 0;
}

// The keys held, key k in bit k - 1: one number that a plot or a CSV can follow.
double KeysHeld(const HhbInputs& in) {
  uint32_t mask = 0;
  for (size_t k = 0; k < CHHBView::kKeys.size(); ++k) {
    const CHHBView::KeyBit& key = CHHBView::kKeys[k];
    if (BitClear(KeySwitch(in, key.byte), key.bit)) mask |= 1u << k;
  }
  return mask;
}

// Each status packet as the page shows it: pots, encoder, joysticks (as their bars
// stand), the two switches' positions and the keys held.
constexpr FieldTable<HhbInputs, 10> kFields{{{
    {"Pot 1", "", [](const HhbInputs& in) { return Analog(in, 9); }},
    {"Pot 2", "", [](const HhbInputs& in) { return Analog(in, 10); }},
    {"Encoder", "", [](const HhbInputs& in) { return double(in.encoder); }},
    {"Joystick 1 vertical", "", [](const HhbInputs& in) { return Analog(in, 12); }},
    {"Joystick 1 horizontal", "", [](const HhbInputs& in) { return kBarMax - Analog(in, 11); }},
    {"Joystick 2 vertical", "", [](const HhbInputs& in) { return kBarMax - Analog(in, 14); }},
    {"Joystick 2 horizontal", "", [](const HhbInputs& in) { return kBarMax - Analog(in, 13); }},
    {"Switch 1", "", [](const HhbInputs& in) { return SwitchPosition(KeySwitch(in, CHHBView::kSwitch1Byte)); }},
    {"Switch 2", "", [](const HhbInputs& in) { return SwitchPosition(KeySwitch(in, CHHBView::kSwitch2Byte)); }},
    {"Keys", "", KeysHeld},
}}};

}  // namespace

const DialogTemplate& CHHBView::Template() const {
  static const DialogTemplate kTemplate = BuildTemplate();
  return kTemplate;
}

void CHHBView::OnInitDialog(PageHost& host) {
  // Every showing starts afresh: the box gets all four lines and the LEDs again.
  m_link.Reset();
  Window* win = window();
  if (win == nullptr) return;
  for (int id : {kIdPot1, kIdPot2, kIdJoy1Vertical, kIdJoy1Horizontal, kIdJoy2Vertical, kIdJoy2Horizontal}) {
    win->SetRange(id, 0, kBarMax);
  }
  win->SetRange(kIdEncoder, 0, kEncoderMax);
  for (const LedControls& led : kLedIds) {
    win->SetRange(led.upperSlider, 0, kLedMax);
    win->SetRange(led.lowerSlider, 0, kLedMax);
  }
  win->SetPos(1113, 1);
  win->SetCheckState(1118, 1);
  win->SetText(kLineIds[0], kSplashLine1);
  win->SetText(kLineIds[1], "");
  win->SetText(kLineIds[2], kSplashLine3);
  win->SetText(kLineIds[3], "");
  ShowInputs(*win);
  SendLeds(host);
}

std::span<const FieldInfo> CHHBView::Fields() const { return kFields.Infos(); }

void CHHBView::OnData(PageHost& host, char* data, int length) {
  // The inputs shown are the last good packet's, which the link keeps.
  if (length > 0) {
    m_link.Feed(AsBytes(data, static_cast<size_t>(length)), [&host](const HhbInputs& inputs) {
      const auto values = kFields.Read(inputs);
      host.RecordDecoded(values);
    });
  }
  Window* win = window();
  if (win == nullptr) return;
  // Lines go with the box's packets: a line edited since the last one goes now, once.
  for (size_t i = 0; i < kLineIds.size(); ++i) m_link.UpdateLcdLine(static_cast<int>(i), win->Text(kLineIds[i]));
  Pump(host);
  ShowInputs(*win);
}

void CHHBView::ShowInputs(Window& win) {
  win.SetPos(kIdPot1, m_link.AnalogByte(9));
  win.SetPos(kIdPot2, m_link.AnalogByte(10));
  win.SetPos(kIdEncoder, m_link.Encoder());
  win.SetPos(kIdJoy1Vertical, m_link.AnalogByte(12));
  win.SetPos(kIdJoy1Horizontal, kBarMax - m_link.AnalogByte(11));
  win.SetPos(kIdJoy2Vertical, kBarMax - m_link.AnalogByte(14));
  win.SetPos(kIdJoy2Horizontal, kBarMax - m_link.AnalogByte(13));
  const uint8_t switch1 = m_link.KeySwitchByte(kSwitch1Byte);
  const uint8_t switch2 = m_link.KeySwitchByte(kSwitch2Byte);
  for (int bit = 0; bit < 5; ++bit) win.SetCheck(kSwitch1Ids[static_cast<size_t>(bit)], BitClear(switch1, bit));
  for (int bit = 0; bit < 5; ++bit) win.SetCheck(kSwitch2Ids[static_cast<size_t>(bit)], BitClear(switch2, bit));
  for (const KeyBit& key : kKeys) win.SetCheck(key.id, BitClear(m_link.KeySwitchByte(key.byte), key.bit));
}

HhbLeds CHHBView::LedsFromControls(const Window& win) {
  HhbLeds leds;
  for (size_t i = 0; i < kLedIds.size(); ++i) {
    if (!win.IsChecked(kLedIds[i].onBox)) continue;
    leds.upper[i] = static_cast<uint8_t>(win.Pos(kLedIds[i].upperSlider));
    leds.lower[i] = static_cast<uint8_t>(win.Pos(kLedIds[i].lowerSlider));
  }
  return leds;
}

void CHHBView::SendLeds(PageHost& host) {
  if (const Window* win = window()) m_link.SetLeds(LedsFromControls(*win));
  Pump(host);
}

void CHHBView::OnEvent(PageHost& host, const ControlEvent& event) {
  for (const LedControls& led : kLedIds) {
    const bool slider = (event.id == led.upperSlider || event.id == led.lowerSlider) &&
                        (event.kind == EventKind::SliderMoved || event.kind == EventKind::SliderReleased);
    const bool box = event.id == led.onBox && event.kind == EventKind::Click;
    if (slider || box) {
      SendLeds(host);
      return;
    }
  }
  // The switch radios are indicators: a click puts back what the box reports.
  if (event.kind == EventKind::Click) {
    for (const auto* ids : {&kSwitch1Ids, &kSwitch2Ids}) {
      for (int id : *ids) {
        if (id == event.id && window() != nullptr) ShowInputs(*window());
      }
    }
  }
}

void CHHBView::OnTimer(PageHost& host) { Pump(host); }

void CHHBView::OnHide(PageHost& host) {
  // Once the window is gone nothing paces the rest of a packet until the page is shown
  // again, and another page's bytes could land inside it. A packet is at most 23 ms.
  for (int tries = 0; tries < kFinishTries && m_link.PacketLeft() > 0 && host.SerialIsOpen(); ++tries) {
    const uint64_t now = host.MonotonicUs();
    const uint64_t due = m_link.NextDueUs().value_or(now);
    if (due > now) {
      host.WaitUs(static_cast<uint32_t>(due - now));
      continue;
    }
    const auto byte = m_link.DueByte(now);
    if (!byte) return;
    const uint8_t value = *byte;
    const ByteCount written = host.WriteSerial(&value, 1);
    if (written.ok() && written.value() == 1) {
      m_link.ByteTaken(now);
    } else if (!written.ok() && written.error() != EAGAIN && written.error() != EWOULDBLOCK) {
      return;  // the port fails: the rest goes when the page is shown again
    } else {
      host.WaitUs(static_cast<uint32_t>(HhbLink::kByteGapUs));  // the port's buffer is full
    }
  }
}

void CHHBView::Pump(PageHost& host) {
  if (!host.SerialIsOpen()) return;  // bytes wait for a port and the next chunk
  // Paced on the microsecond clock: a chunk may arrive a fraction of a millisecond
  // after the last byte, in the next whole millisecond.
  const uint64_t now = host.MonotonicUs();
  uint32_t retryMs = 1;
  if (const auto byte = m_link.DueByte(now)) {
    const uint8_t value = *byte;
    const ByteCount written = host.WriteSerial(&value, 1);
    if (written.ok() && written.value() == 1) {
      m_link.ByteTaken(now);
    } else if (!written.ok() && written.error() != EAGAIN && written.error() != EWOULDBLOCK) {
      retryMs = kRetryMs;  // the byte stays first in the queue
    }
  }
  const auto due = m_link.NextDueUs();
  if (!due) return;
  // Whole milliseconds, rounded up: woken early, the page would write nothing.
  host.RequestWakeUp(*due > now ? static_cast<uint32_t>((*due - now + 999) / 1000) : retryMs);
}

}  // namespace ondrel
