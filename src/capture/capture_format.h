#pragma once
// Capture files are pcapng (one section, little-endian when written here), so that a
// packet analyser opens them:
//   Section Header Block, then an Interface Description Block for each link a record
//   came on, each before its first record, then one Enhanced Packet Block per record.
//   UDP link   LINKTYPE_RAW (101): every datagram framed as IPv4/UDP, sender -> local
//              port (inbound) or local -> destination (outbound); the local address is
//              0.0.0.0 (the link listens on every local address).
//   serial     LINKTYPE_USER0 (147): the chunk's bytes as read or written.
//   TCP        LINKTYPE_USER1 (148): the chunk's bytes as read or sent.
//   if_name is the device or peer, if_description the link with its settings.
//   EPB timestamps are microseconds (if_tsresol 6): the wall clock when recording
//   started plus the monotonic time since, so they never go back within a file.
//   EPB flags (option 2) give the direction: 1 inbound, 2 outbound.
//   An EPB comment (option 1) "page=PAGEID round=N" names the page on show and the
//   read round the chunk came in; chunks of one round share N.
#include <cstdint>
#include <string>

#include "core/net_types.h"

namespace ondrel {

enum class CaptureLink : uint8_t { Udp, Serial, Tcp };
enum class CaptureDirection : uint8_t { In, Out };

// One link as the interface block describes it.
struct CaptureInterface {
  CaptureLink link = CaptureLink::Udp;
  std::string name;         // "/dev/ttyUSB0", "127.0.0.1:55535", "udp:55535"
  std::string description;  // settings, shown by analysers
  bool operator==(const CaptureInterface&) const = default;
};

// One chunk as a page saw it (inbound) or as a page wrote it (outbound).
struct CaptureRecord {
  CaptureLink link = CaptureLink::Udp;
  CaptureDirection direction = CaptureDirection::In;
  uint32_t interfaceId = 0;
  uint64_t timeUs = 0;
  // UDP only: the sender (inbound) or the destination (outbound), and the local port.
  Ipv4Endpoint peer;
  uint16_t localPort = 0;
  int pageId = 0;      // 0 when the file does not say
  uint32_t round = 0;  // 0 when the file does not say
  std::string bytes;   // the payload: a datagram's data, not its headers
};

namespace pcapng {
constexpr uint32_t kSectionHeader = 0x0A0D0D0A;
constexpr uint32_t kInterfaceDescription = 1;
constexpr uint32_t kEnhancedPacket = 6;
constexpr uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr uint16_t kLinkRaw = 101;
constexpr uint16_t kLinkUser0 = 147;  // serial chunks
constexpr uint16_t kLinkUser1 = 148;  // TCP stream chunks
constexpr uint16_t kOptEnd = 0;
constexpr uint16_t kOptComment = 1;
constexpr uint16_t kOptIfName = 2;
constexpr uint16_t kOptIfDescription = 3;
constexpr uint16_t kOptIfTsResol = 9;
constexpr uint16_t kOptEpbFlags = 2;
constexpr uint16_t kOptShbUserAppl = 4;
constexpr size_t kIpv4UdpHeaderBytes = 28;
}  // namespace pcapng

}  // namespace ondrel
