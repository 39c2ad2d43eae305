#include "capture/capture_reader.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <string_view>

#include "core/format.h"

namespace ondrel {
namespace {

struct Interface {
  uint16_t linkType = 0;
  CaptureInterface shown;
  bool usable = false;
  uint8_t tsResol = 6;
};

class Parser {
 public:
  Parser(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  CaptureContents Run();

 private:
  uint16_t U16(size_t at) const {
    const uint16_t a = m_data[at], b = m_data[at + 1];
    return m_bigEndian ? static_cast<uint16_t>(a << 8 | b) : static_cast<uint16_t>(b << 8 | a);
  }
  uint32_t U32(size_t at) const {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
      const uint32_t byte = m_data[at + (m_bigEndian ? i : 3 - i)];
      v = v << 8 | byte;
    }
    return v;
  }
  uint16_t Big16(size_t at) const { return static_cast<uint16_t>(m_data[at] << 8 | m_data[at + 1]); }
  uint32_t Big32(size_t at) const {
    return static_cast<uint32_t>(m_data[at]) << 24 | static_cast<uint32_t>(m_data[at + 1]) << 16 |
           static_cast<uint32_t>(m_data[at + 2]) << 8 | m_data[at + 3];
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

  const uint8_t* m_data;
  size_t m_size;
  bool m_bigEndian = false;
  std::vector<Interface> m_interfaces;
  CaptureContents m_out;
};

CaptureContents Parser::Run() {
  if (m_size == 0) {
    m_out.error = "the file is empty";
    return m_out;
  }
  if (m_size < 4 || U32(0) != pcapng::kSectionHeader) {
    m_out.error = "not a pcapng capture file (it does not start with a section header)";
    return m_out;
  }
  size_t at = 0;
  while (at < m_size) {
    const size_t left = m_size - at;
    if (left < 12) {
      Fail(at, Format("cut off: %zu bytes left, a block takes at least 12", left));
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
  return m_out;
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
  m_interfaces.clear();  // interface numbers start again in each section
  return Options(start + 24, start + length - 4, [](uint16_t, size_t, size_t) { return true; });
}

bool Parser::InterfaceDescription(size_t start, size_t length) {
  if (length < 20) return Fail(start, Format("interface block of %zu bytes is shorter than 20", length));
  Interface interface;
  interface.linkType = U16(start + 8);
  switch (interface.linkType) {
    case pcapng::kLinkRaw: interface.shown.link = CaptureLink::Udp; interface.usable = true; break;
    case pcapng::kLinkUser0: interface.shown.link = CaptureLink::Serial; interface.usable = true; break;
    case pcapng::kLinkUser1: interface.shown.link = CaptureLink::Tcp; interface.usable = true; break;
    default: break;
  }
  const bool ok = Options(start + 16, start + length - 4, [&](uint16_t code, size_t at, size_t n) {
    const std::string value(reinterpret_cast<const char*>(m_data + at), n);
    if (code == pcapng::kOptIfName) interface.shown.name = value;
    if (code == pcapng::kOptIfDescription) interface.shown.description = value;
    if (code == pcapng::kOptIfTsResol) {
      if (n != 1) return Fail(at, "time resolution option is not one byte");
      const uint8_t resol = m_data[at];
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
  const uint32_t interfaceId = U32(start + 8);
  if (interfaceId >= m_interfaces.size()) {
    return Fail(start + 8, Format("packet on interface %u, but %zu are described", interfaceId, m_interfaces.size()));
  }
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
      const std::string_view text(reinterpret_cast<const char*>(m_data + at), n);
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
    record.bytes.assign(reinterpret_cast<const char*>(m_data + dataAt), captured);
  }
  m_out.records.push_back(std::move(record));
  return true;
}

bool Parser::Ipv4Udp(size_t at, size_t length, CaptureRecord& record) {
  // Anything but a whole, unfragmented IPv4/UDP datagram is skipped, not replayed.
  auto skip = [this] {
    ++m_out.skipped;
    return false;
  };
  if (length < 20 || (m_data[at] >> 4) != 4) return skip();
  const size_t headerLength = static_cast<size_t>(m_data[at] & 0x0f) * 4;
  const size_t total = Big16(at + 2);
  if (headerLength < 20 || total > length || headerLength + 8 > total) return skip();
  if (m_data[at + 9] != 17) return skip();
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
  record.bytes.assign(reinterpret_cast<const char*>(m_data + udp + 8), udpLength - 8);
  return true;
}

}  // namespace

CaptureContents ParseCapture(const uint8_t* data, size_t size) { return Parser(data, size).Run(); }

CaptureContents ReadCaptureFile(const std::string& path) {
  CaptureContents contents;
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
  std::string bytes(static_cast<size_t>(size), '\0');
  file.seekg(0);
  if (!file.read(bytes.data(), size)) {
    contents.error = Format("cannot read: %s", std::strerror(errno));
    return contents;
  }
  return ParseCapture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace ondrel
