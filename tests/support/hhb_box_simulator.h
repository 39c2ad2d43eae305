#pragma once
// A hand held box on the master side of a pseudo-terminal: the program under test
// opens SlavePath() as its serial port. The box sends status packets built from
// values and reads the LCD and LED packets the host writes. Test code only.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "protocols/hhb/hhb_link.h"

namespace ondrel::test {

// One packet the host sent, checked.
struct BoxPacket {
  uint8_t type = 0;
  std::vector<uint8_t> bytes;  // the whole packet, checksum included
  bool checksumOk = false;
  // LCD packets: the line index and its 20 text bytes.
  int LineIndex() const { return bytes.size() > 1 ? bytes[1] : -1; }
  std::string LineText() const {
    return bytes.size() == HhbLink::kLcdPacketSize ? std::string(bytes.begin() + 2, bytes.begin() + 22) : std::string();
  }
};

class HhbBoxSimulator {
 public:
  HhbBoxSimulator() {
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    m_path = ::ttyname(m_slave);
    termios raw{};
    ::tcgetattr(m_slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
  }
  ~HhbBoxSimulator() {
    ::close(m_master);
    ::close(m_slave);
  }
  HhbBoxSimulator(const HhbBoxSimulator&) = delete;
  HhbBoxSimulator& operator=(const HhbBoxSimulator&) = delete;

  const std::string& SlavePath() const { return m_path; }

  // Sends one status packet reporting inputs; true when the terminal took it whole.
  bool SendStatus(const HhbInputs& inputs) {
    const auto packet = HhbLink::StatusPacket(inputs);
    return SendRaw(std::string(packet.begin(), packet.end()));
  }
  bool SendRaw(const std::string& bytes) {
    return ::write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // Reads what the host wrote (waiting at most timeoutMs for something) and splits
  // it into packets; returns the number of bytes read.
  size_t Read(int timeoutMs = 0) {
    pollfd entry{m_master, POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) != 1) return 0;
    size_t total = 0;
    char buffer[256];
    for (ssize_t n; (n = ::read(m_master, buffer, sizeof buffer)) > 0;) {
      for (ssize_t i = 0; i < n; ++i) Take(static_cast<uint8_t>(buffer[i]));
      total += static_cast<size_t>(n);
    }
    return total;
  }

  const std::vector<BoxPacket>& Packets() const { return m_packets; }
  std::vector<BoxPacket> LcdPackets() const { return OfType(HhbLink::kLcdType); }
  std::vector<BoxPacket> LedPackets() const { return OfType(HhbLink::kLedType); }
  size_t BytesRead() const { return m_bytesRead; }
  size_t StrayBytes() const { return m_stray; }
  // Bytes of a packet begun but not yet complete.
  size_t PartialBytes() const { return m_partial.size(); }
  void ClearPackets() { m_packets.clear(); }

 private:
  void Take(uint8_t byte) {
    ++m_bytesRead;
    if (m_partial.empty()) {
      if (byte != HhbLink::kLcdType && byte != HhbLink::kLedType) {
        ++m_stray;
        return;
      }
    }
    m_partial.push_back(byte);
    const size_t size = m_partial[0] == HhbLink::kLcdType ? HhbLink::kLcdPacketSize : HhbLink::kLedPacketSize;
    if (m_partial.size() < size) return;
    BoxPacket packet;
    packet.type = m_partial[0];
    packet.bytes = m_partial;
    packet.checksumOk = HhbLink::Checksum(m_partial.data(), size - 1) == m_partial[size - 1];
    m_packets.push_back(std::move(packet));
    m_partial.clear();
  }
  std::vector<BoxPacket> OfType(uint8_t type) const {
    std::vector<BoxPacket> out;
    for (const BoxPacket& packet : m_packets) {
      if (packet.type == type) out.push_back(packet);
    }
    return out;
  }

  int m_master = -1;
  int m_slave = -1;
  std::string m_path;
  std::vector<uint8_t> m_partial;
  std::vector<BoxPacket> m_packets;
  size_t m_bytesRead = 0;
  size_t m_stray = 0;
};

}  // namespace ondrel::test
