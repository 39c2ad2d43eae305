#include "pages/broadcast/vtr_view.h"

#include "dialog/template_builders.h"

namespace ondrel {
namespace {

// Replies go to the serial port whatever link brought the command; with the port
// closed they are lost. A short write is finished, so a controller never sees half a frame.
class PageSink : public VtrSink {
 public:
  PageSink(PageHost& host, Window* win) : m_host(host), m_win(win) {}

  void Reply(const uint8_t* bytes, size_t length) override {
    if (!m_host.SerialIsOpen()) return;
    for (int attempt = 0; length > 0 && attempt < 8; ++attempt) {
      const ByteCount written = m_host.WriteSerial(bytes, length);
      if (!written.ok() || written.value() == 0) {
        m_host.Report().TracePrintf("VTR reply: %zu bytes not written, error %d\n", length, written.error());
        return;
      }
      bytes += written.value();
      length -= written.value();
    }
  }
  void Show(VtrField field, std::string_view text) override {
    if (m_win == nullptr) return;
    switch (field) {
      case VtrField::kStatus: m_win->SetText(VTRView::kIdStatus, text); break;
      case VtrField::kError: m_win->SetText(VTRView::kIdError, text); break;
      case VtrField::kCode: m_win->SetText(VTRView::kIdCode, text); break;
      case VtrField::kTime: m_win->SetText(VTRView::kIdTime, text); break;
    }
  }

 private:
  PageHost& m_host;
  Window* m_win;
};

void AddField(std::vector<ControlTemplate>& c, int y, const char* caption, int id) {
  c.push_back(tpl::Caption(caption, {28, y + 4, 80, 22}));
  ControlTemplate field = tpl::Edit(id, "", {116, y, 360, 26}, kDisabled);
  field.caption = caption;
  c.push_back(field);
}

DialogTemplate BuildTemplate() {
  std::vector<ControlTemplate> c;
  c.push_back(tpl::Caption("VTR Emulator for testing Sony Protocol", {28, 14, 448, 22}));
  AddField(c, 50, "Status", VTRView::kIdStatus);
  AddField(c, 86, "Code", VTRView::kIdCode);
  AddField(c, 122, "Time", VTRView::kIdTime);
  AddField(c, 158, "Info", VTRView::kIdInfo);
  AddField(c, 194, "Error", VTRView::kIdError);
  c.push_back(tpl::Button(VTRView::kIdFast, "<<", {116, 244, 80, 30}));
  c.push_back(tpl::Button(VTRView::kIdStop, "Stop", {206, 244, 80, 30}));
  c.push_back(tpl::Button(VTRView::kIdPlay, "Play", {296, 244, 80, 30}));
  c.push_back(tpl::Button(VTRView::kIdReverse, ">>", {386, 244, 80, 30}));
  return tpl::Dialog(135, std::move(c));
}

}  // namespace

const DialogTemplate& VTRView::Template() const {
  static const DialogTemplate kTemplate = BuildTemplate();
  return kTemplate;
}

void VTRView::OnData(PageHost& host, char* data, int length) {
  if (data == nullptr || length <= 0) return;
  PageSink sink(host, window());
  m_machine.Feed(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(length), host.MonotonicMs(), sink);
}

void VTRView::OnEvent(PageHost& host, const ControlEvent& event) {
  if (event.kind != EventKind::Click) return;
  switch (event.id) {
    case kIdStop: m_machine.Press(VtrButton::kStop, host.MonotonicMs()); break;
    case kIdPlay: m_machine.Press(VtrButton::kPlay, host.MonotonicMs()); break;
    case kIdFast: m_machine.Press(VtrButton::kFastButton, host.MonotonicMs()); break;
    case kIdReverse: m_machine.Press(VtrButton::kReverseButton, host.MonotonicMs()); break;
    default: break;
  }
}

}  // namespace ondrel
