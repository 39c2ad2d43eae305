#include "capture/capture_reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "core/format.h"

namespace ondrel {
namespace {

struct Interface {
  uint16_t linkType = 0;
  CaptureInterface shown;
  bool usable = false;
  uint8_t tsResol = 6;
};

// Where the parser's bytes come from: memory, or a file read forward in pieces. Offsets
// are the file's; Load makes [at, at + length) readable through At and says false when
// the file ends (or cannot be read) first.
class ByteSource {
 public:
  // The whole input in memory.
  ByteSource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  // A file of size bytes, read as the parser goes.
  ByteSource(std::ifstream& file, size_t size) : m_file(&file), m_size(size) {}

  size_t Size() const { return m_size; }
  bool Load(size_t at, size_t length) {
    if (m_file == nullptr) return at <= m_size && length <= m_size - at;
    if (at >= m_base && at - m_base + length <= m_window.size()) return true;
    // Forward only: what lies before at is done with; read on to cover the range, in
    // pieces of at least kReadBytes.
    constexpr size_t kReadBytes = 1 << 20;
    if (at < m_base) return false;
    m_window.erase(0, std::min(at - m_base, m_window.size()));
    m_base = at;
    const size_t want = std::max(length, std::min(kReadBytes, m_size - std::min(m_size, m_base)));
    if (m_window.size() < want) {
      const size_t have = m_window.size();
      m_window.resize(want);
      m_file->read(m_window.data() + have, static_cast<std::streamsize>(want - have));
      m_window.resize(have + static_cast<size_t>(std::max<std::streamsize>(0, m_file->gcount())));
    }
    m_data = reinterpret_cast<const uint8_t*>(m_window.data());
    return length <= m_window.size();
  }
  const uint8_t* At(size_t at) const { return m_data + (at - m_base); }

 private:
  const uint8_t* m_data = nullptr;
  std::ifstream* m_file = nullptr;
  size_t m_size = 0;
  size_t m_base = 0;     // the file offset of m_window's first byte
  std::string m_window;  // the bytes read and not yet done with
};

class Parser {
 public:
  explicit Parser(ByteSource& source) : m_source(source), m_size(source.Size()) {
    m_out.records.ReservePayload(m_size);
  }

  CaptureContents Run();

 private:
  uint8_t Byte(size_t at) const { return *m_source.At(at); }
  const char* Chars(size_t at) const { return reinterpret_cast<const char*>(m_source.At(at)); }
  uint16_t U16(size_t at) const {
    const uint16_t a = Byte(at), b = Byte(at + 1);
    return m_bigEndian ? static_cast<uint16_t>(a << 8 | b) : static_cast<uint16_t>(b << 8 | a);
  }
  uint32_t U32(size_t at) const {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
      const uint32_t byte = Byte(at + (m_bigEndian ? i : 3 - i));
      v = v << 8 | byte;
    }
    return v;
  }
  uint16_t Big16(size_t at) const { return static_cast<uint16_t>(Byte(at) << 8 | Byte(at + 1)); }
  uint32_t Big32(size_t at) const {
    return static_cast<uint32_t>(Byte(at)) << 24 | static_cast<uint32_t>(Byte(at + 1)) << 16 |
           static_cast<uint32_t>(Byte(at + 2)) << 8 | Byte(at + 3);
  }
  bool Fail(size_t at, const std::string& what) {
    m_out.error = Format("damaged at byte %zu: %s", at, what.c_str());
    return false;
  }

  // Each handles the block at [start, start + length); false on damage.
  bool SectionHeader(size_t start, size_t length);
  bool InterfaceDescription(size_t start, size_t length);
  bool EnhancedPacket(size_t start, size_t length);
  // Walks options in [at, end); calls take(code, valueAt, valueLength) for each.
  template <typename Take>
  bool Options(size_t at, size_t end, Take take);
  bool Ipv4Udp(size_t at, size_t length, CaptureRecord& record);
  uint64_t ToMicroseconds(uint64_t ticks, uint8_t resol) const;

  ByteSource& m_source;
  size_t m_size;
  bool m_bigEndian = false;
  std::vector<Interface> m_interfaces;  // of every section, in file order
  size_t m_sectionFirst = 0;            // the current section's interface 0 in m_interfaces
  CaptureContents m_out;
};

CaptureContents Parser::Run() {
  if (m_size == 0) {
    m_out.error = "the file is empty";
    return std::move(m_out);
  }
  if (m_size < 4 || !m_source.Load(0, 4) || U32(0) != pcapng::kSectionHeader) {
    m_out.error = "not a pcapng capture file (it does not start with a section header)";
    return std::move(m_out);
  }
  size_t at = 0;
  while (at < m_size) {
    const size_t left = m_size - at;
    if (left < 12) {
      Fail(at, Format("cut off: %zu bytes left, a block takes at least 12", left));
      break;
    }
    if (!m_source.Load(at, std::min<size_t>(left, 28))) {
      Fail(at, "the file ended while it was read");
      break;
    }
    const uint32_t type = U32(at);
    if (type == pcapng::kSectionHeader) {
      // The byte order may change with each section; read it before the length.
      if (left < 28) {
        Fail(at, Format("cut off: section header needs 28 bytes, %zu left", left));
        break;
      }
      const uint32_t magic = Big32(at + 8);
      if (magic == pcapng::kByteOrderMagic) {
        m_bigEndian = true;
      } else if (magic == 0x4D3C2B1Au) {
        m_bigEndian = false;
      } else {
        Fail(at + 8, "section header's byte-order magic is wrong");
        break;
      }
    }
    const uint32_t length = U32(at + 4);
    if (length < 12 || length % 4 != 0) {
      Fail(at + 4, Format("block length %u is not a multiple of 4 of at least 12", length));
      break;
    }
    if (length > left) {
      Fail(at, Format("cut off: block of %u bytes, %zu left in the file", length, left));
      break;
    }
    if (!m_source.Load(at, length)) {
      Fail(at, "the file ended while it was read");
      break;
    }
    const uint32_t trailing = U32(at + length - 4);
    if (trailing != length) {
      Fail(at + length - 4, Format("block length %u at its end differs from %u at its start", trailing, length));
      break;
    }
    bool ok = true;
    if (type == pcapng::kSectionHeader) {
      ok = SectionHeader(at, length);
    } else if (type == pcapng::kInterfaceDescription) {
      ok = InterfaceDescription(at, length);
    } else if (type == pcapng::kEnhancedPacket) {
      ok = EnhancedPacket(at, length);
    }  // other blocks (statistics, name resolution, ...) carry nothing to replay
    if (!ok) break;
    at += length;
  }
  m_out.interfaces.clear();
  for (const Interface& interface : m_interfaces) m_out.interfaces.push_back(interface.shown);
  return std::move(m_out);
}

template <typename Take>
bool Parser::Options(size_t at, size_t end, Take take) {
  while (at < end) {
    if (end - at < 4) return Fail(at, "option header cut off by the end of its block");
    const uint16_t code = U16(at);
    const uint16_t length = U16(at + 2);
    if (code == pcapng::kOptEnd) return true;
    const size_t padded = (static_cast<size_t>(length) + 3u) & ~size_t{3};
    if (padded > end - at - 4) return Fail(at, Format("option %u of %u bytes runs past its block", code, length));
    if (!take(code, at + 4, static_cast<size_t>(length))) return false;
    at += 4 + padded;
  }
  return true;
}

bool Parser::SectionHeader(size_t start, size_t length) {
  if (length < 28) return Fail(start, Format("section header of %zu bytes is shorter than 28", length));
  const uint16_t major = U16(start + 12);
  if (major != 1) return Fail(start + 12, Format("pcapng version %u is not 1", major));
  m_sectionFirst = m_interfaces.size();  // interface numbers start again in each section
  return Options(start + 24, start + length - 4, [](uint16_t, size_t, size_t) { return true; });
}

bool Parser::InterfaceDescription(size_t start, size_t length) {
  if (length < 20) return Fail(start, Format("interface block of %zu bytes is shorter than 20", length));
  Interface interface;
  interface.linkType = U16(start + 8);
  switch (interface.linkType) {
    case pcapng::kLinkRaw:
      interface.shown.link = CaptureLink::Udp;
      interface.usable = true;
      break;
    case pcapng::kLinkUser0:
      interface.shown.link = CaptureLink::Serial;
      interface.usable = true;
      break;
    case pcapng::kLinkUser1:
      interface.shown.link = CaptureLink::Tcp;
      interface.usable = true;
      break;
    default: break;
  }
  const bool ok = Options(start + 16, start + length - 4, [&](uint16_t code, size_t at, size_t n) {
    const std::string value(Chars(at), n);
    if (code == pcapng::kOptIfName) interface.shown.name = value;
    if (code == pcapng::kOptIfDescription) interface.shown.description = value;
    if (code == pcapng::kOptIfTsResol) {
      if (n != 1) return Fail(at, "time resolution option is not one byte");
      const uint8_t resol = Byte(at);
      if ((resol & 0x80) ? (resol & 0x7f) > 63 : resol > 19) return Fail(at, Format("time resolution %u", resol));
      interface.tsResol = resol;
    }
    return true;
  });
  if (!ok) return false;
  m_interfaces.push_back(interface);
  return true;
}

uint64_t Parser::ToMicroseconds(uint64_t ticks, uint8_t resol) const {
  if (resol & 0x80) {
    const unsigned shift = resol & 0x7fu;
    const unsigned __int128 us = static_cast<unsigned __int128>(ticks) * 1000000u;
    return static_cast<uint64_t>(us >> shift);
  }
  uint64_t value = ticks;
  for (unsigned r = resol; r > 6; --r) value /= 10;
  for (unsigned r = resol; r < 6; ++r) value = value > UINT64_MAX / 10 ? UINT64_MAX : value * 10;
  return value;
}

bool Parser::EnhancedPacket(size_t start, size_t length) {
  if (length < 32) return Fail(start, Format("packet block of %zu bytes is shorter than 32", length));
  // The number counts in the packet's own section; an interface of an earlier section
  // is not this one's.
  const uint32_t sectionId = U32(start + 8);
  const size_t described = m_interfaces.size() - m_sectionFirst;
  if (sectionId >= described) {
    return Fail(start + 8, Format("packet on interface %u, but %zu are described", sectionId, described));
  }
  const auto interfaceId = static_cast<uint32_t>(m_sectionFirst + sectionId);
  const Interface& interface = m_interfaces[interfaceId];
  const uint64_t ticks = static_cast<uint64_t>(U32(start + 12)) << 32 | U32(start + 16);
  const uint32_t captured = U32(start + 20);
  const size_t dataAt = start + 28;
  const size_t bodyEnd = start + length - 4;
  if (captured > bodyEnd - dataAt) {
    return Fail(start + 20, Format("packet of %u bytes runs past its block", captured));
  }
  const size_t padded = (static_cast<size_t>(captured) + 3u) & ~size_t{3};
  if (padded > bodyEnd - dataAt) return Fail(start + 20, Format("packet of %u bytes runs past its block", captured));

  CaptureRecord record;
  record.interfaceId = interfaceId;
  record.link = interface.shown.link;
  record.timeUs = ToMicroseconds(ticks, interface.tsResol);
  const bool ok = Options(dataAt + padded, bodyEnd, [&](uint16_t code, size_t at, size_t n) {
    if (code == pcapng::kOptEpbFlags && n == 4) {
      record.direction = (U32(at) & 3u) == 2u ? CaptureDirection::Out : CaptureDirection::In;
    } else if (code == pcapng::kOptComment) {
      // "page=PAGEID round=N"; a comment of another shape says nothing.
      const std::string_view text(Chars(at), n);
      int page = 0;
      uint32_t round = 0;
      if (text.substr(0, 5) == "page=") {
        const char* end = text.data() + text.size();
        auto [p, ec] = std::from_chars(text.data() + 5, end, page);
        if (ec == std::errc() && end - p > 7 && std::string_view(p, 7) == " round=") {
          auto [q, ec2] = std::from_chars(p + 7, end, round);
          if (ec2 == std::errc() && q == end) {
            record.pageId = page;
            record.round = round;
          }
        }
      }
    }
    return true;
  });
  if (!ok) return false;
  if (!interface.usable) {
    ++m_out.skipped;
    return true;
  }
  if (record.link == CaptureLink::Udp) {
    if (!Ipv4Udp(dataAt, captured, record)) return true;  // not a datagram Ondrel replays
  } else {
    record.bytes.assign(Chars(dataAt), captured);
  }
  m_out.records.push_back(record);
  return true;
}

bool Parser::Ipv4Udp(size_t at, size_t length, CaptureRecord& record) {
  // Anything but a whole, unfragmented IPv4/UDP datagram is skipped, not replayed.
  auto skip = [this] {
    ++m_out.skipped;
    return false;
  };
  if (length < 20 || (Byte(at) >> 4) != 4) return skip();
  const size_t headerLength = static_cast<size_t>(Byte(at) & 0x0f) * 4;
  const size_t total = Big16(at + 2);
  if (headerLength < 20 || total > length || headerLength + 8 > total) return skip();
  if (Byte(at + 9) != 17) return skip();
  if ((Big16(at + 6) & 0x3fffu) != 0) return skip();  // a fragment
  const uint32_t source = Big32(at + 12);
  const uint32_t destination = Big32(at + 16);
  const size_t udp = at + headerLength;
  const uint16_t sourcePort = Big16(udp);
  const uint16_t destinationPort = Big16(udp + 2);
  const size_t udpLength = Big16(udp + 4);
  if (udpLength < 8 || udpLength > total - headerLength) return skip();
  const bool in = record.direction == CaptureDirection::In;
  record.peer = in ? Ipv4Endpoint{source, sourcePort} : Ipv4Endpoint{destination, destinationPort};
  record.localPort = in ? destinationPort : sourcePort;
  record.bytes.assign(Chars(udp + 8), udpLength - 8);
  return true;
}

}  // namespace

CaptureRecord CaptureRecordList::operator[](size_t index) const {
  const Packed& p = m_records[index];
  CaptureRecord record;
  record.link = static_cast<CaptureLink>(p.link);
  record.direction = static_cast<CaptureDirection>(p.direction);
  record.interfaceId = p.interfaceId;
  record.timeUs = TimeUs(index);
  record.peer = Ipv4Endpoint{p.peerAddress, p.peerPort};
  record.localPort = p.localPort;
  record.pageId = p.pageId;
  record.round = p.round;
  record.bytes = std::string(Bytes(index));
  return record;
}

std::string_view CaptureRecordList::Bytes(size_t index) const {
  const size_t start = m_records[index].payloadAt;
  const size_t end = index + 1 < m_records.size() ? m_records[index + 1].payloadAt : m_payload.size();
  return std::string_view(m_payload).substr(start, end - start);
}

void CaptureRecordList::push_back(const CaptureRecord& record) {
  Packed p{};
  p.timeLow = static_cast<uint32_t>(record.timeUs);
  p.timeHigh = static_cast<uint32_t>(record.timeUs >> 32);
  p.payloadAt = static_cast<uint32_t>(m_payload.size());
  p.round = record.round;
  p.pageId = record.pageId;
  p.interfaceId = record.interfaceId;
  p.peerAddress = record.peer.ip;
  p.peerPort = record.peer.port;
  p.localPort = record.localPort;
  p.link = static_cast<uint8_t>(record.link);
  p.direction = static_cast<uint8_t>(record.direction);
  m_payload.append(record.bytes);
  m_records.push_back(p);
}

CaptureContents ParseCapture(const uint8_t* data, size_t size) {
  ByteSource source(data, size);
  return Parser(source).Run();
}

CaptureContents ReadCaptureFile(const std::string& path) {
  CaptureContents contents;
  // A folder opens as a file would, and its size says nothing.
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    contents.error = "it is a folder, not a capture file";
    return contents;
  }
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) {
    contents.error = Format("cannot open: %s", std::strerror(errno));
    return contents;
  }
  const std::streamoff size = file.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxCaptureFileBytes) {
    contents.error = "larger than 1 GiB, which is more than a capture is read whole";
    return contents;
  }
  file.seekg(0);
  if (!file) {
    contents.error = Format("cannot read: %s", std::strerror(errno));
    return contents;
  }
  ByteSource source(file, static_cast<size_t>(size));
  return Parser(source).Run();
}

}  // namespace ondrel
