#include "pages/broadcast/atem_view.h"

#include <cerrno>
#include <cstring>

#include "core/format.h"
#include "core/settings.h"
#include "dialog/template_builders.h"

namespace ondrel {
namespace {

struct ButtonCommand {
  int id;
  const char* caption;
  const char* command;  // nullptr: the button does nothing
};

constexpr ButtonCommand kButtons[] = {
    {AtemView::kIdInput1, "Input 1", "DC:bmd-atem/1/ProgramInputVideoSource/1/=1\n"},
    {AtemView::kIdInput2, "Input 2", "DC:bmd-atem/1/ProgramInputVideoSource/1/=2\n"},
    {AtemView::kIdInput3, "Input 3", "DC:bmd-atem/1/ProgramInputVideoSource/1/=3\n"},
    {AtemView::kIdInput4, "Input 4", "DC:bmd-atem/1/ProgramInputVideoSource/1/=4\n"},
    {AtemView::kIdGoLive, "Go Live", "DC:bmd-atem/1/ProgramInputVideoSource/1/=1\n"},
    {AtemView::kIdGoStill, "Go Still", "DC:bmd-atem/1/PreviewInputVideoSource/1/=3010\n"},
    {AtemView::kIdStill1, "Still1", "DC:bmd-atem/1/MediaPlayerSourceStill/1/=1\n"},
    {AtemView::kIdStill2, "Still2", "DC:bmd-atem/1/MediaPlayerSourceStill/1/=2\n"},
    {AtemView::kIdStill3, "Still3", "DC:bmd-atem/1/MediaPlayerSourceStill/1/=3\n"},
    {AtemView::kIdStill4, "Still4", "DC:bmd-atem/1/MediaPlayerSourceStill/1/=4\n"},
    {AtemView::kIdMix, "Mix", "DC:bmd-atem/1/TransitionStyle/1/=0\n"},
    {AtemView::kIdHorizWipe, "Horiz Wipe", nullptr},
    {AtemView::kIdVertWipe, "Vert Wipe", nullptr},
    {AtemView::kIdSetStill1, "Set Still1", nullptr},
    {AtemView::kIdSetStill1 + 1, "Set Still2", nullptr},
    {AtemView::kIdSetStill1 + 2, "Set Still3", nullptr},
    {AtemView::kIdSetStill1 + 3, "Set Still4", nullptr},
};

DialogTemplate BuildTemplate() {
  std::vector<ControlTemplate> c;
  c.push_back(tpl::Button(AtemView::kIdSettings, "Blue Pill DC Link Settings", {12, 10, 240, 30}));
  c.push_back(tpl::Group("Switcher", {12, 52, 500, 250}));
  // Rows of buttons: the four inputs, live and still, the stills, the transitions, the still setters.
  const Rect origin{28, 80, 110, 30};
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    const int row = static_cast<int>(i / 4);
    const int column = static_cast<int>(i % 4);
    c.push_back(tpl::Button(kButtons[i].id, kButtons[i].caption,
                            {origin.x + column * 120, origin.y + row * 40, origin.width, origin.height}));
  }
  c.push_back(tpl::Caption("Transition", {540, 60, 200, 22}));
  ControlTemplate slider = tpl::Slider(AtemView::kIdSlider, 0, AtemView::kSliderMax, {540, 88, 470, 32});
  slider.caption = "Transition";
  c.push_back(slider);
  c.push_back(tpl::Caption("Atem Command", {540, 150, 200, 22}));
  ControlTemplate command = tpl::Value(AtemView::kIdCommand, "", {540, 176, 470, 24});
  command.caption = "Atem Command";
  c.push_back(command);
  c.push_back(tpl::Caption("Atem Response", {540, 214, 200, 22}));
  ControlTemplate response = tpl::Value(AtemView::kIdResponse, "Static", {540, 240, 470, 24});
  response.caption = "Atem Response";
  c.push_back(response);
  return tpl::Dialog(AtemView::kPageId, std::move(c));
}

}  // namespace

const DialogTemplate& AtemView::Template() const {
  static const DialogTemplate kTemplate = BuildTemplate();
  return kTemplate;
}

const char* AtemView::CommandFor(int id) {
  for (const ButtonCommand& button : kButtons) {
    if (button.id == id) return button.command;
  }
  return nullptr;
}

void AtemView::OnInitDialog(PageHost& /*host*/) {
  if (Window* win = window()) win->SetRange(kIdSlider, 0, kSliderMax);
  // Where the switcher's transition stands is unknown: the first move always goes out.
  m_lastSentPos = -1;
}

bool AtemView::SendCommand(PageHost& host, const std::string& line, bool boxWhenClosed) {
  if (!host.TcpIsOpen()) {
    if (boxWhenClosed) host.Report().MessageBoxPrintf("TCP Socket not opened\n");
    return false;
  }
  Window* win = window();
  if (win) win->SetText(kIdResponse, "");
  const ByteCount sent = host.SendTcp(line.data(), line.size());
  if (!sent.ok() || sent.value() != line.size()) {
    // Part of a line is no command. A line cut short closed the link, and the main
    // dialog's status line says why; any other failure is reported with its code.
    if (host.TcpIsOpen()) host.Report().StatusPrintf("Send failed code %d\n", sent.ok() ? EWOULDBLOCK : sent.error());
    return false;
  }
  if (win) {
    win->SetText(kIdCommand, line);
    win->SetText(kIdResponse, "");
  }
  return true;
}

void AtemView::OnSlider(PageHost& host) {
  Window* win = window();
  if (win == nullptr || !host.TcpIsOpen()) return;
  const int pos = win->Pos(kIdSlider);
  if (pos == m_lastSentPos) return;
  if (SendCommand(host, Format("DC:bmd-atem/1/TransitionPosition/1/=%u\n", static_cast<unsigned>(pos)), false)) {
    m_lastSentPos = pos;
  }
}

void AtemView::OnEvent(PageHost& host, const ControlEvent& event) {
  if (event.id == kIdSlider) {
    if (event.kind == EventKind::SliderMoved || event.kind == EventKind::SliderReleased) OnSlider(host);
    return;
  }
  if (event.kind != EventKind::Click) return;
  if (event.id == kIdSettings) {
    const Settings& settings = host.AppSettings();
    if (!settings.HasAtemDcAddress()) {
      host.Report().StatusPrintf("%s", AtemDcAddressNotSetText().c_str());
      return;
    }
    host.SetRemoteAddress(settings.atemDcIp, settings.atemDcPort);
    return;
  }
  if (const char* command = CommandFor(event.id)) SendCommand(host, command, true);
}

void AtemView::OnData(PageHost& /*host*/, char* data, int length) {
  if (data == nullptr || length <= 0) return;
  Window* win = window();
  if (win == nullptr) return;
  const size_t limit = static_cast<size_t>(length) < kResponseChars ? static_cast<size_t>(length) : kResponseChars;
  const void* zero = std::memchr(data, 0, limit);
  const size_t shown = zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : limit;
  win->SetText(kIdResponse, std::string_view(data, shown));
}

}  // namespace ondrel
