#include "pages/basic/ascii_view.h"

#include <cstring>

#include "dialog/template_builders.h"

namespace ondrel {

const DialogTemplate& AsciiView::Template() const {
  static const DialogTemplate kTemplate = tpl::Dialog(
      kPageId,
      {
          tpl::Caption("Standard Terminal Emulator.  Ascii data is displayed as it arrives", {12, 10, 700, 20}),
          tpl::Captioned("Standard Terminal Emulator.  Ascii data is displayed as it arrives",
                         tpl::List(kIdList, {12, 36, 1016, 430}, kDisabled)),
          tpl::Button(kIdClear, "Clear", {12, 478, 110, 30}),
          tpl::Button(kIdSendHello, "Send Hello", {134, 478, 110, 30}),
          tpl::Button(kIdSend, "Send", {256, 478, 110, 30}),
      });
  return kTemplate;
}

void AsciiView::OnData(PageHost& /*host*/, char* data, int length) {
  if (length < 0) return;
  data[length] = '\0';
  Window* win = window();
  if (win == nullptr) return;
  // The line ends at the first zero byte; line feeds inside a chunk stay in the line.
  const int index = win->AddLine(kIdList, std::string_view(data, std::strlen(data)));
  win->SetSelection(kIdList, index);
}

void AsciiView::OnEvent(PageHost& host, const ControlEvent& event) {
  if (event.kind != EventKind::Click) return;
  switch (event.id) {
    case kIdClear:
      if (window() != nullptr) window()->ClearLines(kIdList);
      host.Report().TracePrintf("Clear");
      break;
    case kIdSend: host.SendGoodbye(); break;
    case kIdSendHello: host.SendHello(); break;
    default: break;
  }
}

}  // namespace ondrel
