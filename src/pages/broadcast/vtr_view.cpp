#include "pages/broadcast/vtr_view.h"

#include "core/field_table.h"
#include "core/format.h"
#include "dialog/template_builders.h"

namespace ondrel {
namespace {

// The rate box's entries, in VtrFrameRate order.
constexpr VtrFrameRate kRates[] = {VtrFrameRate::k24, VtrFrameRate::k25, VtrFrameRate::k2997Drop, VtrFrameRate::k30};

std::string HexBytes(const VtrFrame& frame) {
  std::string text;
  for (size_t i = 0; i < frame.size; ++i) text += Format(i == 0 ? "%02X" : " %02X", frame.bytes[i]);
  return text;
}

// The time counts from when the page was first shown.
std::string LogLine(const VtrLogEntry& entry, uint64_t originMs) {
  const char* arrow = entry.kind == VtrLogKind::kReceived ? "<-" : entry.kind == VtrLogKind::kSent ? "->" : "xx";
  const uint64_t ms = entry.ms >= originMs ? entry.ms - originMs : 0;
  return Format("%llu ms %s %s [%s]", static_cast<unsigned long long>(ms), arrow, entry.name.c_str(),
                HexBytes(entry.frame).c_str());
}

// The deck as each command leaves it: the tape's time code, its frame count and the
// transport's speed (a multiple of play speed, negative backwards).
struct VtrValues {
  VtrTimecode time;
  int64_t counter = 0;
  double speed = 0;
};

constexpr FieldTable<VtrValues, 6> kFields{{{
    {"Hours", "", [](const VtrValues& v) { return double(v.time.hours); }},
    {"Minutes", "", [](const VtrValues& v) { return double(v.time.minutes); }},
    {"Seconds", "", [](const VtrValues& v) { return double(v.time.seconds); }},
    {"Frames", "", [](const VtrValues& v) { return double(v.time.frames); }},
    {"Total Frames", "", [](const VtrValues& v) { return double(v.counter); }},
    {"Speed", "x play", [](const VtrValues& v) { return v.speed; }},
}}};

// Replies go to the serial port whatever link brought the command; with the port
// closed they are lost. A short write is finished, so a controller never sees half a frame.
class PageSink : public VtrSink {
 public:
  PageSink(PageHost& host, VTRView& page) : m_host(host), m_page(page), m_win(page.window()) {}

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
  void Log(const VtrLogEntry& entry) override {
    m_page.AddLogLine(LogLine(entry, m_page.OriginMs()));
    // A command received is the page's record; its reply has gone, so the deck stands
    // as the command left it.
    if (entry.kind != VtrLogKind::kReceived) return;
    const VtrMachine& deck = m_page.Machine();
    const auto values = kFields.Read(VtrValues{deck.TimecodeAt(entry.ms), deck.Counter(entry.ms), deck.Speed()});
    m_host.RecordDecoded(values);
  }

 private:
  PageHost& m_host;
  VTRView& m_page;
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
  c.push_back(tpl::Button(VTRView::kIdRewind, "<<", {116, 244, 80, 30}));
  c.push_back(tpl::Button(VTRView::kIdStop, "Stop", {206, 244, 80, 30}));
  c.push_back(tpl::Button(VTRView::kIdPlay, "Play", {296, 244, 80, 30}));
  c.push_back(tpl::Button(VTRView::kIdForward, ">>", {386, 244, 80, 30}));
  c.push_back(tpl::Caption("Frame rate", {28, 298, 80, 22}));
  c.push_back(tpl::Captioned(
      "Frame rate", tpl::Combo(VTRView::kIdRate, {"24", "25", "29.97 drop-frame", "30"}, 1, {116, 294, 180, 26})));
  c.push_back(tpl::Caption("Command log", {500, 14, 200, 22}));
  c.push_back(tpl::Captioned("Command log", tpl::List(VTRView::kIdLog, {500, 40, 512, 460})));
  return tpl::Dialog(VTRView::kPageId, std::move(c));
}

int RateIndex(VtrFrameRate rate) {
  for (int i = 0; i < 4; ++i) {
    if (kRates[i] == rate) return i;
  }
  return 1;
}

}  // namespace

std::span<const FieldInfo> VTRView::Fields() const { return kFields.Infos(); }

const DialogTemplate& VTRView::Template() const {
  static const DialogTemplate kTemplate = BuildTemplate();
  return kTemplate;
}

void VTRView::FollowRate(PageHost& host) {
  if (!m_originMs) m_originMs = host.MonotonicMs();
  const VtrFrameRate rate = m_chosenRate.value_or(host.AppSettings().vtrRate);
  if (rate != m_machine.Rate()) m_machine.SetRate(rate, host.MonotonicMs());
}

void VTRView::AddLogLine(std::string line) {
  if (Window* win = window()) win->AddLine(kIdLog, line);
  m_log.push_back(std::move(line));
  if (m_log.size() > kLogLines) m_log.pop_front();
}

void VTRView::OnInitDialog(PageHost& host) {
  FollowRate(host);
  Window* win = window();
  if (win == nullptr) return;
  win->SetSelection(kIdRate, RateIndex(m_machine.Rate()));
  // Once per window: a second call finds the lines already there.
  if (win->LineCount(kIdLog) == 0) {
    for (const std::string& line : m_log) win->AddLine(kIdLog, line);
  }
}

void VTRView::OnData(PageHost& host, char* data, int length) {
  if (data == nullptr || length <= 0) return;
  FollowRate(host);
  PageSink sink(host, *this);
  m_machine.Feed(AsBytes(data, static_cast<size_t>(length)), host.MonotonicMs(), sink);
}

void VTRView::OnEvent(PageHost& host, const ControlEvent& event) {
  if (event.kind == EventKind::SelectionChanged && event.id == kIdRate && window() != nullptr) {
    const int index = window()->Selection(kIdRate);
    if (index < 0 || index >= 4) return;
    m_chosenRate = kRates[index];
    FollowRate(host);
    return;
  }
  if (event.kind != EventKind::Click) return;
  FollowRate(host);
  switch (event.id) {
    case kIdStop: m_machine.Press(VtrButton::kStop, host.MonotonicMs()); break;
    case kIdPlay: m_machine.Press(VtrButton::kPlay, host.MonotonicMs()); break;
    case kIdRewind: m_machine.Press(VtrButton::kRewindButton, host.MonotonicMs()); break;
    case kIdForward: m_machine.Press(VtrButton::kForwardButton, host.MonotonicMs()); break;
    default: break;
  }
}

}  // namespace ondrel
