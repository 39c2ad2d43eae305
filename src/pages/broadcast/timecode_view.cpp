#include "pages/broadcast/timecode_view.h"

#include "core/field_table.h"
#include "core/format.h"
#include "dialog/template_builders.h"

namespace ondrel {
namespace {

// The time code as its four counts, from either source.
constexpr FieldTable<Timecode, 4> kFields{{{
    {"Hours", "", [](const Timecode& t) { return double(t.hours); }},
    {"Minutes", "", [](const Timecode& t) { return double(t.minutes); }},
    {"Seconds", "", [](const Timecode& t) { return double(t.seconds); }},
    {"Frames", "", [](const Timecode& t) { return double(t.frames); }},
}}};

DialogTemplate BuildTemplate() {
  std::vector<ControlTemplate> c;
  c.push_back(tpl::Group("Time Code", {12, 10, 420, 150}));
  c.push_back(tpl::Caption("Timecode", {28, 42, 90, 22}));
  ControlTemplate time = tpl::Edit(TimecodeView::kIdTimecode, "", {124, 38, 180, 26}, kDisabled);
  time.caption = "Timecode";
  c.push_back(time);
  c.push_back(tpl::Radio(TimecodeView::kIdArtNet, "ArtNet", {316, 36, 100, 24}, kDisabled | kGroupStart));
  c.push_back(tpl::Radio(TimecodeView::kIdReader, "TC Reader", {316, 64, 110, 24}, kDisabled));
  c.push_back(tpl::Caption("Speed", {28, 104, 90, 22}));
  ControlTemplate type = tpl::Edit(TimecodeView::kIdType, "", {124, 100, 180, 26}, kDisabled);
  type.caption = "Speed";
  c.push_back(type);
  return tpl::Dialog(TimecodeView::kPageId, std::move(c));
}

}  // namespace

std::span<const FieldInfo> TimecodeView::Fields() const { return kFields.Infos(); }

void TimecodeView::Decoded(PageHost& host, const Timecode& time) {
  ++m_counters.recordsDecoded;
  const auto values = kFields.Read(time);
  host.RecordDecoded(values);
}

void TimecodeView::NotDecoded(size_t size, bool bad) {
  m_counters.bytesDropped += size;
  if (bad) ++m_counters.recordsBad;
}

const DialogTemplate& TimecodeView::Template() const {
  static const DialogTemplate kTemplate = BuildTemplate();
  return kTemplate;
}

void TimecodeView::OnInitDialog(PageHost& /*host*/) {
  Window* win = window();
  if (win == nullptr) return;
  win->SetCheck(kIdArtNet, m_tcSource == 0);
  win->SetCheck(kIdReader, m_tcSource == 1);
  // A record half read before the page was left is stale.
  m_serialReader.Reset();
}

void TimecodeView::SetSource(int source) {
  if (m_tcSource == source) return;
  m_tcSource = source;
  if (Window* win = window()) {
    win->SetCheck(kIdArtNet, source == 0);
    win->SetCheck(kIdReader, source == 1);
  }
}

void TimecodeView::ShowReader(const Timecode& time) {
  if (Window* win = window()) {
    win->SetText(kIdTimecode, Format("%02u:%02u:%02u:%02u\n", time.hours, time.minutes, time.seconds, time.frames));
  }
}

void TimecodeView::OnArtNet(PageHost& host, ByteSpan datagram) {
  const ArtTimecode packet = ParseArtTimecode(datagram);
  switch (packet.status) {
    case ArtTimecodeStatus::kTooShort: NotDecoded(datagram.size(), false); return;
    case ArtTimecodeStatus::kBadId:
      NotDecoded(datagram.size(), true);
      host.Report().TracePrintf("Error: Invalid Art-Net ID\n");
      return;
    case ArtTimecodeStatus::kBadOpcode:
      // Another kind of Art-Net packet: not a time code, and nothing wrong with it.
      NotDecoded(datagram.size(), false);
      host.Report().TracePrintf("Error: Invalid opcode (expected 0x9700, got 0x%04X)\n", packet.opcode);
      return;
    case ArtTimecodeStatus::kOldVersion:
      NotDecoded(datagram.size(), true);
      SetSource(0);
      host.Report().TracePrintf("Error: Unsupported protocol version %d\n", packet.version);
      return;
    case ArtTimecodeStatus::kOk: break;
  }
  SetSource(0);
  Decoded(host, packet.time);
  if (Window* win = window()) {
    win->SetText(kIdType, ArtTimecodeTypeText(packet.type));
    const Timecode& t = packet.time;
    win->SetText(kIdTimecode, Format("%02d:%02u:%02u:%02u", t.hours, t.minutes, t.seconds, t.frames));
  }
}

void TimecodeView::OnData(PageHost& host, char* data, int length) {
  if (data == nullptr || length <= 0) return;
  const ByteSpan bytes = AsBytes(data, static_cast<size_t>(length));
  const size_t size = bytes.size();
  m_counters.bytesIn += size;
  if (host.SerialIsOpen()) {
    // A serial line is a stream: records run on and are cut anywhere by the reads.
    if (size >= kArtTimecodeSize && ParseArtTimecode(bytes).status != ArtTimecodeStatus::kBadId) {
      OnArtNet(host, bytes);
      return;
    }
    // Every record is read; the last one of the chunk is shown.
    std::optional<Timecode> last;
    const uint64_t droppedBefore = m_serialReader.Counters().bytesDropped;
    m_serialReader.Feed(bytes, [&](const Timecode& time) {
      last = time;
      Decoded(host, time);
    });
    m_counters.bytesDropped += m_serialReader.Counters().bytesDropped - droppedBefore;
    if (last) {
      SetSource(1);
      ShowReader(*last);
    }
    return;
  }
  // A datagram is one packet or one record, told apart by its length.
  if (size >= kArtTimecodeSize) {
    OnArtNet(host, bytes);
    return;
  }
  if (size < kReaderRecordSize) {
    NotDecoded(size, false);
    return;
  }
  if (StartsWithArtNetId(bytes)) {
    // ArtPoll, ArtSync and the like from the same node: no reader sent them.
    NotDecoded(size, false);
    host.Report().TracePrintf("Art-Net packet of %u bytes is no time code\n", static_cast<unsigned>(size));
    return;
  }
  SetSource(1);
  if (const auto time = ParseReaderRecord(bytes)) {
    Decoded(host, *time);
    ShowReader(*time);
  } else {
    NotDecoded(size, true);  // a reader's length without its marker
  }
}

}  // namespace ondrel
