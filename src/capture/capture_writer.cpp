#include "capture/capture_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/format.h"

namespace ondrel {
namespace {

constexpr size_t kMaxUdpPayload = 65535 - pcapng::kIpv4UdpHeaderBytes;

void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}
void Put32(std::string& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xff);
}
void PutBig16(std::string& out, uint16_t v) {
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v & 0xff);
}
void PutBig32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}
void Pad4(std::string& out) {
  while (out.size() % 4 != 0) out += '\0';
}
void SetLe32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}
void PutOption(std::string& out, uint16_t code, const std::string& value) {
  Put16(out, code);
  Put16(out, static_cast<uint16_t>(value.size()));
  out += value;
  Pad4(out);
}

// Starts a block; EndBlock fills in its length, front and back.
size_t BeginBlock(std::string& out, uint32_t type) {
  const size_t start = out.size();
  Put32(out, type);
  Put32(out, 0);
  return start;
}
void EndBlock(std::string& out, size_t start) {
  const auto length = static_cast<uint32_t>(out.size() - start + 4);
  Put32(out, length);
  SetLe32(out, start + 4, length);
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
void PutIpv4Udp(std::string& out, const Ipv4Endpoint& from, const Ipv4Endpoint& to, size_t payloadSize) {
  std::string ip;
  ip += '\x45';  // version 4, 5 words
  ip += '\0';
  PutBig16(ip, static_cast<uint16_t>(pcapng::kIpv4UdpHeaderBytes + payloadSize));
  PutBig16(ip, 0);       // identification
  PutBig16(ip, 0x4000);  // don't fragment
  ip += '\x40';          // TTL 64
  ip += '\x11';          // UDP
  PutBig16(ip, 0);       // checksum, below
  PutBig32(ip, from.ip);
  PutBig32(ip, to.ip);
  uint32_t sum = 0;
  for (size_t i = 0; i < ip.size(); i += 2) {
    sum += (static_cast<uint32_t>(static_cast<uint8_t>(ip[i])) << 8) | static_cast<uint8_t>(ip[i + 1]);
  }
  while (sum > 0xffff) sum = (sum & 0xffff) + (sum >> 16);
  const auto checksum = static_cast<uint16_t>(~sum);
  ip[10] = static_cast<char>(checksum >> 8);
  ip[11] = static_cast<char>(checksum & 0xff);
  out += ip;
  PutBig16(out, from.port);
  PutBig16(out, to.port);
  PutBig16(out, static_cast<uint16_t>(8 + payloadSize));
  PutBig16(out, 0);  // no UDP checksum (allowed over IPv4)
}

}  // namespace

CaptureWriter::~CaptureWriter() { Close(); }

void CaptureWriter::AppendSectionHeader(std::string& out) {
  const size_t start = BeginBlock(out, pcapng::kSectionHeader);
  Put32(out, pcapng::kByteOrderMagic);
  Put16(out, 1);  // version 1.0
  Put16(out, 0);
  Put32(out, 0xffffffffu);  // section length not given
  Put32(out, 0xffffffffu);
  PutOption(out, pcapng::kOptShbUserAppl, "Ondrel");
  Put32(out, 0);  // end of options
  EndBlock(out, start);
}

void CaptureWriter::AppendRecord(std::string& out, std::vector<CaptureInterface>& interfaces,
                                 const CaptureInterface& link, const CaptureRecord& record, std::string_view bytes,
                                 uint64_t timestampUs) {
  auto known = std::find(interfaces.begin(), interfaces.end(), link);
  if (known == interfaces.end()) {
    const size_t start = BeginBlock(out, pcapng::kInterfaceDescription);
    Put16(out, LinkType(link.link));
    Put16(out, 0);
    Put32(out, 0);  // no snap length
    if (!link.name.empty()) PutOption(out, pcapng::kOptIfName, link.name.substr(0, 0xffff));
    if (!link.description.empty()) PutOption(out, pcapng::kOptIfDescription, link.description.substr(0, 0xffff));
    PutOption(out, pcapng::kOptIfTsResol, std::string(1, '\x06'));
    Put32(out, 0);
    EndBlock(out, start);
    interfaces.push_back(link);
    known = interfaces.end() - 1;
  }
  const auto interfaceId = static_cast<uint32_t>(known - interfaces.begin());
  const bool udp = link.link == CaptureLink::Udp;
  const size_t payload = udp ? std::min(bytes.size(), kMaxUdpPayload) : bytes.size();
  const size_t captured = payload + (udp ? pcapng::kIpv4UdpHeaderBytes : 0);

  const size_t start = BeginBlock(out, pcapng::kEnhancedPacket);
  Put32(out, interfaceId);
  Put32(out, static_cast<uint32_t>(timestampUs >> 32));
  Put32(out, static_cast<uint32_t>(timestampUs & 0xffffffffu));
  Put32(out, static_cast<uint32_t>(captured));
  Put32(out, static_cast<uint32_t>(captured));
  if (udp) {
    const Ipv4Endpoint local{0, record.localPort};
    const bool in = record.direction == CaptureDirection::In;
    PutIpv4Udp(out, in ? record.peer : local, in ? local : record.peer, payload);
  }
  out.append(bytes.data(), payload);
  Pad4(out);
  Put16(out, pcapng::kOptEpbFlags);
  Put16(out, 4);
  Put32(out, record.direction == CaptureDirection::In ? 1u : 2u);
  char comment[48];
  const int n = std::snprintf(comment, sizeof comment, "page=%d round=%u", record.pageId, record.round);
  PutOption(out, pcapng::kOptComment, std::string(comment, static_cast<size_t>(n > 0 ? n : 0)));
  Put32(out, 0);
  EndBlock(out, start);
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
