#include "pages/rig/doggi_view.h"

#include <vector>

#include "core/format.h"
#include "dialog/template_builders.h"

namespace ondrel {
namespace {

constexpr FieldTable<DoggiPacket, 7> kFields{{{
    {"Pan", "", [](const DoggiPacket& p) { return double(DoggiPacket::Position(p.pan)); }},
    {"Tilt", "", [](const DoggiPacket& p) { return double(DoggiPacket::Position(p.tilt)); }},
    {"Roll", "", [](const DoggiPacket& p) { return double(DoggiPacket::Position(p.roll)); }},
    {"Sled", "", [](const DoggiPacket& p) { return double(DoggiPacket::Position(p.sled)); }},
    {"Focus", "", [](const DoggiPacket& p) { return double(DoggiPacket::Shown(p.focus)); }},
    {"Zoom", "", [](const DoggiPacket& p) { return double(DoggiPacket::Shown(p.zoom)); }},
    {"Iris", "", [](const DoggiPacket& p) { return double(DoggiPacket::Shown(p.iris)); }},
}}};

constexpr int kRowHeight = 28;

// The count column is narrower: its captions repeat the value names beside it.
constexpr tpl::ValueRowLayout kValueRow{130, 110, 8};
constexpr tpl::ValueRowLayout kCountRow{100, 110, 8};

uint32_t Bytes24(int32_t value) { return static_cast<uint32_t>(value) & 0xFFFFFFu; }

DialogTemplate BuildTemplate() {
  std::vector<ControlTemplate> c;
  // Left: the decoded values.
  c.push_back(tpl::Group("Position", {12, 10, 300, 150}));
  tpl::AddValueRow(c, kValueRow, 28, 36, "Pan", DoggiView::kIdPan, "0.0");
  tpl::AddValueRow(c, kValueRow, 28, 36 + kRowHeight, "Tilt", DoggiView::kIdTilt, "0.0");
  tpl::AddValueRow(c, kValueRow, 28, 36 + 2 * kRowHeight, "Roll", DoggiView::kIdRoll, "0.0");
  tpl::AddValueRow(c, kValueRow, 28, 36 + 3 * kRowHeight, "Sled", DoggiView::kIdSled, "0.0");
  c.push_back(tpl::Group("Lens", {12, 170, 300, 122}));
  tpl::AddValueRow(c, kValueRow, 28, 196, "Focus", DoggiView::kIdFocus, "0.0");
  tpl::AddValueRow(c, kValueRow, 28, 196 + kRowHeight, "Zoom", DoggiView::kIdZoom, "0.0");
  tpl::AddValueRow(c, kValueRow, 28, 196 + 2 * kRowHeight, "Iris", DoggiView::kIdIris, "0.0");
  c.push_back(tpl::Group("Packets", {12, 302, 300, 122}));
  tpl::AddValueRow(c, kValueRow, 28, 328, "Packet Count", DoggiView::kIdPacketCount, "0.0");
  tpl::AddValueRow(c, kValueRow, 28, 328 + kRowHeight, "Packet Size", DoggiView::kIdPacketSize, "0");
  tpl::AddValueRow(c, kValueRow, 28, 328 + 2 * kRowHeight, "Packet Frequency", DoggiView::kIdFrequency, "0.0");

  // Middle: the raw counts and bytes.
  c.push_back(tpl::Group("Count", {324, 10, 330, 230}));
  tpl::AddValueRow(c, kCountRow, 340, 36, "Pan", DoggiView::kIdPanCount, "0", "Pan Count");
  tpl::AddValueRow(c, kCountRow, 340, 36 + kRowHeight, "Tilt", DoggiView::kIdTiltCount, "0", "Tilt Count");
  tpl::AddValueRow(c, kCountRow, 340, 36 + 2 * kRowHeight, "Roll", DoggiView::kIdRollCount, "0", "Roll Count");
  tpl::AddValueRow(c, kCountRow, 340, 36 + 3 * kRowHeight, "Sled", DoggiView::kIdSledCount, "0", "Sled Count");
  tpl::AddValueRow(c, kCountRow, 340, 36 + 4 * kRowHeight, "Focus", DoggiView::kIdFocusCount, "0", "Focus Count");
  tpl::AddValueRow(c, kCountRow, 340, 36 + 5 * kRowHeight, "Zoom", DoggiView::kIdZoomCount, "0", "Zoom Count");
  tpl::AddValueRow(c, kCountRow, 340, 36 + 6 * kRowHeight, "Iris", DoggiView::kIdIrisCount, "0", "Iris Count");
  c.push_back(tpl::Group("Raw", {666, 10, 362, 150}));
  tpl::AddValueRow(c, kValueRow, 682, 36, "Pan Bytes", DoggiView::kIdPanBytes, "0");
  tpl::AddValueRow(c, kValueRow, 682, 36 + kRowHeight, "Tilt Bytes", DoggiView::kIdTiltBytes, "0");
  tpl::AddValueRow(c, kValueRow, 682, 36 + 2 * kRowHeight, "Roll Bytes", DoggiView::kIdRollBytes, "0");
  tpl::AddValueRow(c, kValueRow, 682, 36 + 3 * kRowHeight, "Sled Bytes", DoggiView::kIdSledBytes, "0");

  // The first sixteen payload bytes in a row, with column marks above.
  c.push_back(tpl::Group("Bytes", {324, 250, 704, 84}));
  for (int i = 0; i < 16; ++i) {
    const int x = 340 + i * 42;
    if (i % 5 == 0) c.push_back(tpl::Caption(Format("%d", i), {x, 272, 36, 20}, kCentred));
    c.push_back(
        tpl::Captioned(Format("Byte %d", i), tpl::Value(DoggiView::ByteId(i), "0", {x, 296, 36, 22}, kCentred)));
  }

  // Checking and options.
  c.push_back(tpl::Group("Checksum", {666, 170, 362, 70}));
  tpl::AddValueRow(c, kValueRow, 682, 184, "Incoming Checksum", DoggiView::kIdIncomingChecksum, "0.0");
  tpl::AddValueRow(c, kValueRow, 682, 210, "Calculated Checksum", DoggiView::kIdCalculatedChecksum, "0.0");
  c.push_back(tpl::CheckBox(DoggiView::kIdChecksumOk, "Checksum  OK", {324, 350, 160, 24}, kDisabled));
  c.push_back(tpl::CheckBox(DoggiView::kIdValidateChecksum, "Validate Checksum", {496, 350, 170, 24}));
  c.push_back(tpl::CheckBox(DoggiView::kIdRawData, "Raw Data?", {680, 350, 120, 24}));
  c.push_back(tpl::CheckBox(DoggiView::kIdFileLog, "File Log All Values", {324, 392, 180, 24}));
  c.push_back(tpl::Button(DoggiView::kIdViewFile, "View File", {516, 388, 120, 30}));
  return tpl::Dialog(DoggiView::kPageId, std::move(c));
}

}  // namespace

std::span<const FieldInfo> DoggiView::Fields() const { return kFields.Infos(); }

const DialogTemplate& DoggiView::Template() const {
  static const DialogTemplate kTemplate = BuildTemplate();
  return kTemplate;
}

void DoggiView::OnData(PageHost& host, char* data, int length) {
  if (data == nullptr || length <= 0) return;
  Window* win = window();
  const uint64_t before = m_decoder.Counters().recordsDecoded;
  m_decoder.Feed(AsBytes(data, static_cast<size_t>(length)), [&](const DoggiPacket& packet) {
    if (packet.Decoded()) {
      OnPacket(host, win, packet);
    } else {
      OnShortPacket(host, packet.size);
    }
  });
  // Only the last packet before a display tick stays on screen, so only it is shown.
  if (m_decoder.Counters().recordsDecoded != before) ShowAtNextTick();
}

void DoggiView::OnDisplayTick(PageHost& /*host*/) {
  Window* win = window();
  if (win == nullptr) return;
  if (m_haveGood) ShowPacket(*win);
  win->SetText(kIdPacketSize, Format("%2u", static_cast<unsigned>(m_lastSize)));
}

// A short payload holds no fields: its size shows and the status line says such
// packets arrive, once per link, so a sender that cuts its packets is not met with
// silence. The fields keep the last good packet's values.
void DoggiView::OnShortPacket(PageHost& host, size_t payloadBytes) {
  m_lastSize = payloadBytes;
  if (m_shortToldLink == host.LinkGeneration()) return;
  m_shortToldLink = host.LinkGeneration();
  host.Report().StatusPrintf("Doggi: short packets arrive (%u payload bytes, %u needed); counted bad, not shown",
                             static_cast<unsigned>(payloadBytes), static_cast<unsigned>(DoggiPacket::kFieldBytes));
}

void DoggiView::OnPacket(PageHost& host, Window* win, const DoggiPacket& packet) {
  const auto values = kFields.Read(packet);
  host.RecordDecoded(values);
  m_last = packet;
  m_haveGood = true;
  m_lastSize = packet.size;
  m_shownCount = m_packets;
  ++m_packets;
  if (m_packets % kFrequencyPackets == 0) {
    const uint64_t now = host.MonotonicMs();
    if (!m_measured) {
      m_measured = true;
      m_measuredMs = now;
      m_measuredPackets = m_packets;
    } else if (now > m_measuredMs) {
      // Packets since the last measurement over the time since: a measurement that
      // found no time passing is skipped rather than divided by.
      const double seconds = static_cast<double>(now - m_measuredMs) / 1000.0;
      const float frequency = static_cast<float>(static_cast<double>(m_packets - m_measuredPackets) / seconds);
      if (win != nullptr) win->SetText(kIdFrequency, Format("%4.1f", frequency));
      m_measuredMs = now;
      m_measuredPackets = m_packets;
    }
  }
  if (win != nullptr && win->IsChecked(kIdFileLog)) {
    m_log.Printf(host.Report(), "%5.3f, %5.3f, %5.3f, %5.3f Raw: %06x %06x \n", DoggiPacket::Position(packet.pan),
                 DoggiPacket::Position(packet.tilt), DoggiPacket::Position(packet.roll),
                 DoggiPacket::Position(packet.sled), Bytes24(packet.pan), Bytes24(packet.tilt));
  }
}

void DoggiView::ShowPacket(Window& win) {
  const DoggiPacket& p = m_last;
  win.SetText(kIdPan, Format("%7.3f", DoggiPacket::Position(p.pan)));
  win.SetText(kIdTilt, Format("%7.3f", DoggiPacket::Position(p.tilt)));
  win.SetText(kIdRoll, Format("%7.3f", DoggiPacket::Position(p.roll)));
  win.SetText(kIdSled, Format("%7.3f", DoggiPacket::Position(p.sled)));
  win.SetText(kIdFocus, Format("%6d", DoggiPacket::Shown(p.focus)));
  win.SetText(kIdZoom, Format("%6d", DoggiPacket::Shown(p.zoom)));
  win.SetText(kIdIris, Format("%6d", DoggiPacket::Shown(p.iris)));
  if (win.IsChecked(kIdRawData)) {
    win.SetText(kIdPanCount, Format("%8d", DoggiPacket::RawCount(p.pan)));
    win.SetText(kIdTiltCount, Format("%8d", DoggiPacket::RawCount(p.tilt)));
    win.SetText(kIdRollCount, Format("%8d", DoggiPacket::RawCount(p.roll)));
    win.SetText(kIdSledCount, Format("%8d", DoggiPacket::RawCount(p.sled)));
    win.SetText(kIdFocusCount, Format("%8d", DoggiPacket::RawCount16(p.focus)));
    win.SetText(kIdZoomCount, Format("%8d", DoggiPacket::RawCount16(p.zoom)));
    win.SetText(kIdIrisCount, Format("%8d", DoggiPacket::RawCount16(p.iris)));
    win.SetText(kIdPanBytes, Format("%06x", Bytes24(p.pan)));
    win.SetText(kIdTiltBytes, Format("%06x", Bytes24(p.tilt)));
    win.SetText(kIdRollBytes, Format("%06x", Bytes24(p.roll)));
    win.SetText(kIdSledBytes, Format("%06x", Bytes24(p.sled)));
    for (int i = 0; i < 16; ++i) win.SetText(ByteId(i), Format("%02x", p.bytes[static_cast<size_t>(i)]));
  }
  win.SetText(kIdPacketCount, Format("%6d", m_shownCount));
  if (win.IsChecked(kIdValidateChecksum)) {
    win.SetText(kIdIncomingChecksum, Format("%08x", p.checksum));
    win.SetText(kIdCalculatedChecksum, Format("%08x", p.computedChecksum));
    win.SetCheck(kIdChecksumOk, p.checksumOk);
  }
}

void DoggiView::OnEvent(PageHost& host, const ControlEvent& event) {
  if (event.kind != EventKind::Click) return;
  Window* win = window();
  if (event.id == kIdFileLog && win != nullptr) {
    m_log.OnCheck(win->IsChecked(kIdFileLog), host.Report());
  } else if (event.id == kIdViewFile) {
    ViewLogFile(host, m_log.FileName());
  }
}

}  // namespace ondrel
