#include "pages/tracking/spaceball_view.h"

#include <limits>

#include "core/field_table.h"
#include "core/format.h"
#include "dialog/template_builders.h"
#include "protocols/spaceball/spaceball_encoder.h"

namespace ondrel {
namespace {

// A packet's byte as the Packet box shows it (signed); empty beyond the packet.
template <size_t I>
double PacketByte(const SpaceballPacket& p) {
  if (I >= p.length) return std::numeric_limits<double>::quiet_NaN();
  return static_cast<int8_t>(p.bytes[I]);
}

// The page shows raw packets, not axes: each packet's length and its first eight
// bytes, as many as the Packet box holds.
constexpr FieldTable<SpaceballPacket, 9> kFields{{{
    {"Length", "bytes", [](const SpaceballPacket& p) { return double(p.length); }},
    {"Byte 1", "", PacketByte<0>},
    {"Byte 2", "", PacketByte<1>},
    {"Byte 3", "", PacketByte<2>},
    {"Byte 4", "", PacketByte<3>},
    {"Byte 5", "", PacketByte<4>},
    {"Byte 6", "", PacketByte<5>},
    {"Byte 7", "", PacketByte<6>},
    {"Byte 8", "", PacketByte<7>},
}}};

DialogTemplate BuildTemplate() {
  std::vector<ControlTemplate> c;
  c.push_back(tpl::Group("Spaceball", {12, 10, 520, 150}));
  c.push_back(tpl::Caption("Packet", {28, 42, 70, 22}));
  c.push_back(tpl::Captioned("Packet", tpl::Edit(SpaceballView::kIdPacket, "", {104, 40, 300, 26}, kReadOnly)));
  c.push_back(tpl::Caption("Size", {28, 82, 70, 22}));
  c.push_back(tpl::Captioned("Size", tpl::Edit(SpaceballView::kIdSize, "", {104, 80, 80, 26}, kReadOnly)));
  c.push_back(tpl::Button(SpaceballView::kIdInit, "Init", {420, 38, 96, 30}));
  c.push_back(tpl::Button(SpaceballView::kIdOk, "OK", {836, 470, 90, 30}, kDefaultButton));
  c.push_back(tpl::Button(SpaceballView::kIdCancel, "Cancel", {936, 470, 90, 30}));
  return tpl::Dialog(SpaceballView::kPageId, std::move(c));
}

}  // namespace

std::span<const FieldInfo> SpaceballView::Fields() const { return kFields.Infos(); }

const DialogTemplate& SpaceballView::Template() const {
  static const DialogTemplate kTemplate = BuildTemplate();
  return kTemplate;
}

std::string SpaceballView::PacketText(const SpaceballChunk& chunk) {
  const auto s = [&chunk](size_t i) { return static_cast<int>(static_cast<int8_t>(chunk.head[i])); };
  if (chunk.headCount >= SpaceballChunk::kHeadSize) {
    return Format("%02d %02d %02d %02d %02d %02d %02d %02d", s(0), s(1), s(2), s(3), s(4), s(5), s(6), s(7));
  }
  std::string text;
  for (size_t i = 0; i < chunk.headCount; ++i) text += (i ? " " : "") + Format("%02d", s(i));
  return text;
}

void SpaceballView::OnData(PageHost& host, char* data, int length) {
  if (length <= 0) return;
  m_decoder.Feed(AsBytes(data, static_cast<size_t>(length)), [&host](const SpaceballPacket& packet) {
    const auto values = kFields.Read(packet);
    host.RecordDecoded(values);
  });
  const std::string packet = PacketText(m_decoder.LastChunk());
  host.Report().TracePrintf("%s", packet.c_str());
  if (Window* win = window()) {
    win->SetText(kIdPacket, packet);
    win->SetText(kIdSize, Format("%02d", length));
  }
}

void SpaceballView::OnEvent(PageHost& host, const ControlEvent& event) {
  if (event.kind != EventKind::Click) return;
  if (event.id == kIdInit) {
    SendInit(host);
  } else if ((event.id == kIdOk || event.id == kIdCancel) && window() != nullptr) {
    // The default ending of the page's own dialog: its window hides until the next tab
    // switch, while the page stays on show and goes on queueing. The program goes on.
    window()->SetWindowVisible(false);
  }
}

void SpaceballView::SendInit(PageHost& host) {
  // A write may end early; the rest follows at once so the controller never gets half
  // a command. Each write is traced only, as the page shows no link state.
  size_t sent = 0;
  for (size_t attempt = 0; attempt < kSpaceballInit.size() && sent < kSpaceballInit.size(); ++attempt) {
    const ByteCount result = host.WriteSerial(kSpaceballInit.data() + sent, kSpaceballInit.size() - sent);
    const size_t written = result.ok() ? result.value() : 0;
    host.Report().TracePrintf("Write init %d bytes got %d\n", static_cast<int>(written), result.ok() ? 1 : 0);
    if (written == 0) break;
    sent += written;
  }
}

}  // namespace ondrel
