#include "pages/basic/hex_view.h"

#include <algorithm>

#include "dialog/template_builders.h"

namespace ondrel {

const DialogTemplate& HexView::Template() const {
  static const DialogTemplate kTemplate = tpl::Dialog(
      kPageId,
      {
          tpl::Caption("Hexadecimal display of incoming bytes", {12, 10, 500, 20}),
          tpl::Captioned("Hexadecimal display of incoming bytes", tpl::List(kIdList, {12, 36, 1016, 430}, kDisabled)),
          tpl::Button(kIdOk, "OK", {12, 478, 110, 30}, kDefaultButton),
      });
  return kTemplate;
}

std::string HexView::HexLine(const unsigned char* bytes, int length) {
  // Same text as "%2x " per byte, built without a format call per byte: a full
  // datagram is 1023 bytes and bursts arrive thousands at a time.
  static const char kDigits[] = "0123456789abcdef";
  std::string line(static_cast<size_t>(std::max(length, 0)) * 5, ' ');
  char* to = line.data();
  for (int i = 0; i < length; ++i, to += 5) {
    const unsigned value = bytes[i];
    to[0] = value < 16 ? ' ' : kDigits[value >> 4];
    to[1] = kDigits[value & 15];
    to[3] = '\n';
    to[4] = '\r';
  }
  return line;
}

void HexView::OnData(PageHost& /*host*/, char* data, int length) {
  length = std::clamp(length, 0, kMaxBytes);
  data[length] = '\0';
  Window* win = window();
  if (win == nullptr || length == 0) return;
  const int index = win->AddLine(kIdList, HexLine(reinterpret_cast<const unsigned char*>(data), length));
  win->SetSelection(kIdList, index);
}

void HexView::OnEvent(PageHost& /*host*/, const ControlEvent& event) {
  // "OK" ends the page's dialog the default way: the whole page window hides (its
  // caption too) but stays the receiver, adding lines to its hidden list until the
  // next tab switch.
  if (event.id == kIdOk && event.kind == EventKind::Click && window() != nullptr) window()->SetWindowVisible(false);
}

}  // namespace ondrel
