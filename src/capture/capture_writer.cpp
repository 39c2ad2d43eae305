#include "capture/capture_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/format.h"

namespace ondrel {
namespace {

constexpr size_t kMaxUdpPayload = 65535 - pcapng::kIpv4UdpHeaderBytes;

// Blocks are little-endian (the section's byte-order magic says so); the IPv4 and UDP
// headers in front of a datagram are big-endian, as on the wire.
using Appender = ByteAppender<std::string>;

void Pad4(Appender& out) { out.Zeros((4 - out.Position() % 4) % 4); }
void PutOption(Appender& out, uint16_t code, const std::string& value) {
  out.U16Le(code);
  out.U16Le(static_cast<uint16_t>(value.size()));
  out.Bytes(value.data(), value.size());
  Pad4(out);
}

// Starts a block; EndBlock fills in its length, front and back.
size_t BeginBlock(Appender& out, uint32_t type) {
  const size_t start = out.Position();
  out.U32Le(type);
  out.U32Le(0);
  return start;
}
void EndBlock(Appender& out, size_t start) {
  const auto length = static_cast<uint32_t>(out.Position() - start + 4);
  out.U32Le(length);
  out.Rewrite(start + 4).U32Le(length);
}

uint16_t LinkType(CaptureLink link) {
  switch (link) {
    case CaptureLink::Udp: return pcapng::kLinkRaw;
    case CaptureLink::Serial: return pcapng::kLinkUser0;
    case CaptureLink::Tcp: return pcapng::kLinkUser1;
  }
  return pcapng::kLinkUser0;
}

// IPv4 header (no options) and UDP header in front of payloadSize bytes.
void PutIpv4Udp(Appender& out, const Ipv4Endpoint& from, const Ipv4Endpoint& to, size_t payloadSize) {
  std::string ip;
  Appender header(ip);
  header.U8(0x45);  // version 4, 5 words
  header.U8(0);
  header.U16Be(static_cast<uint16_t>(pcapng::kIpv4UdpHeaderBytes + payloadSize));
  header.U16Be(0);       // identification
  header.U16Be(0x4000);  // don't fragment
  header.U8(0x40);       // TTL 64
  header.U8(0x11);       // UDP
  header.U16Be(0);       // checksum, below
  header.U32Be(from.ip);
  header.U32Be(to.ip);
  uint32_t sum = 0;
  for (size_t i = 0; i < ip.size(); i += 2) sum += LoadU16Be(reinterpret_cast<const uint8_t*>(ip.data()) + i);
  while (sum > 0xffff) sum = (sum & 0xffff) + (sum >> 16);
  header.Rewrite(10).U16Be(static_cast<uint16_t>(~sum));
  out.Bytes(ip.data(), ip.size());
  out.U16Be(from.port);
  out.U16Be(to.port);
  out.U16Be(static_cast<uint16_t>(8 + payloadSize));
  out.U16Be(0);  // no UDP checksum (allowed over IPv4)
}

}  // namespace

CaptureWriter::~CaptureWriter() { Close(); }

void CaptureWriter::AppendSectionHeader(std::string& out) {
  Appender append(out);
  const size_t start = BeginBlock(append, pcapng::kSectionHeader);
  append.U32Le(pcapng::kByteOrderMagic);
  append.U16Le(1);  // version 1.0
  append.U16Le(0);
  append.U64Le(~uint64_t{0});  // section length not given
  PutOption(append, pcapng::kOptShbUserAppl, "Ondrel");
  append.U32Le(0);  // end of options
  EndBlock(append, start);
}

void CaptureWriter::AppendRecord(std::string& out, std::vector<CaptureInterface>& interfaces,
                                 const CaptureInterface& link, const CaptureRecord& record, std::string_view bytes,
                                 uint64_t timestampUs) {
  Appender append(out);
  auto known = std::find(interfaces.begin(), interfaces.end(), link);
  if (known == interfaces.end()) {
    const size_t start = BeginBlock(append, pcapng::kInterfaceDescription);
    append.U16Le(LinkType(link.link));
    append.U16Le(0);
    append.U32Le(0);  // no snap length
    if (!link.name.empty()) PutOption(append, pcapng::kOptIfName, link.name.substr(0, 0xffff));
    if (!link.description.empty()) PutOption(append, pcapng::kOptIfDescription, link.description.substr(0, 0xffff));
    PutOption(append, pcapng::kOptIfTsResol, std::string(1, '\x06'));
    append.U32Le(0);
    EndBlock(append, start);
    interfaces.push_back(link);
    known = interfaces.end() - 1;
  }
  const auto interfaceId = static_cast<uint32_t>(known - interfaces.begin());
  const bool udp = link.link == CaptureLink::Udp;
  const size_t payload = udp ? std::min(bytes.size(), kMaxUdpPayload) : bytes.size();
  const size_t captured = payload + (udp ? pcapng::kIpv4UdpHeaderBytes : 0);

  const size_t start = BeginBlock(append, pcapng::kEnhancedPacket);
  append.U32Le(interfaceId);
  append.U32Le(static_cast<uint32_t>(timestampUs >> 32));  // high word first, each little-endian
  append.U32Le(static_cast<uint32_t>(timestampUs));
  append.U32Le(static_cast<uint32_t>(captured));
  append.U32Le(static_cast<uint32_t>(captured));
  if (udp) {
    const Ipv4Endpoint local{0, record.localPort};
    const bool in = record.direction == CaptureDirection::In;
    PutIpv4Udp(append, in ? record.peer : local, in ? local : record.peer, payload);
  }
  append.Bytes(bytes.data(), payload);
  Pad4(append);
  append.U16Le(pcapng::kOptEpbFlags);
  append.U16Le(4);
  append.U32Le(record.direction == CaptureDirection::In ? 1u : 2u);
  char comment[48];
  const int n = std::snprintf(comment, sizeof comment, "page=%d round=%u", record.pageId, record.round);
  PutOption(append, pcapng::kOptComment, std::string(comment, static_cast<size_t>(n > 0 ? n : 0)));
  append.U32Le(0);
  EndBlock(append, start);
}

std::string CaptureWriter::Open(const std::string& path, uint64_t wallClockUs, uint64_t monotonicUs) {
  Close();
  m_file = std::fopen(path.c_str(), "wb");
  if (m_file == nullptr) return std::strerror(errno);
  std::setvbuf(m_file, nullptr, _IONBF, 0);
  m_path = path;
  m_wallStartUs = wallClockUs;
  m_monotonicStartUs = monotonicUs;
  m_records = 0;
  m_pending = 0;
  m_interfaces.clear();
  m_block.clear();
  AppendSectionHeader(m_block);
  std::string error = WriteThrough(m_block);
  m_block.clear();
  return error;
}

void CaptureWriter::Close() {
  if (m_file != nullptr) {
    Flush();
    if (m_file != nullptr) std::fclose(m_file);
  }
  m_file = nullptr;
  m_block.clear();
  m_pending = 0;
}

std::string CaptureWriter::Write(const CaptureInterface& link, const CaptureRecord& record, std::string_view bytes,
                                 uint64_t monotonicUs, bool defer) {
  if (m_file == nullptr) return "the capture file is not open";
  const uint64_t since = monotonicUs >= m_monotonicStartUs ? monotonicUs - m_monotonicStartUs : 0;
  AppendRecord(m_block, m_interfaces, link, record, bytes, m_wallStartUs + since);
  ++m_pending;
  return defer ? std::string() : Flush();
}

std::string CaptureWriter::Flush() {
  if (m_file == nullptr || m_pending == 0) return {};
  std::string error = WriteThrough(m_block);
  if (error.empty()) m_records += m_pending;
  m_block.clear();
  m_pending = 0;
  return error;
}

std::string CaptureWriter::WriteThrough(const std::string& bytes) {
  // Unbuffered: one write per call, straight to the descriptor.
  const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), m_file);
  if (written == bytes.size() && std::fflush(m_file) == 0) return {};
  const int error = errno;
  std::fclose(m_file);  // what was not written is dropped with the file
  m_file = nullptr;
  m_block.clear();
  m_pending = 0;
  return error != 0 ? std::strerror(error) : "short write";
}

std::string CaptureWriter::Encode(const std::vector<std::pair<CaptureInterface, CaptureRecord>>& records) {
  std::string out;
  std::vector<CaptureInterface> interfaces;
  AppendSectionHeader(out);
  for (const auto& [link, record] : records) AppendRecord(out, interfaces, link, record, record.bytes, record.timeUs);
  return out;
}

}  // namespace ondrel
