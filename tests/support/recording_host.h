#pragma once
// A PageHost for page tests that need no link: it records what a page reports and
// asks for, and what it writes to the serial port and sends on TCP. A test opens the
// port or socket (serialOpen, tcpOpen), can cut writes short or fail them with an
// errno, and sets the clock. The real links are tested in the link tests.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "pages/page_host.h"

namespace ondrel::test {

class RecordingSink : public ReportSink {
 public:
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon) override {
    boxes.push_back(text);
    captions.push_back(caption);
  }
  std::vector<std::string> statuses;
  std::vector<std::string> boxes;
  std::vector<std::string> captions;
};

// A datagram the UDP sender would have sent.
struct SentDatagram {
  Ipv4Endpoint to;
  std::vector<unsigned char> bytes;
};

class RecordingHost : public PageHost {
 public:
  RecordingHost() : reporter(&sink) {}

  Reporter& Report() override { return reporter; }
  SharedNetState& Net() override { return net; }
  uint64_t MonotonicUs() const override { return nowUs; }
  uint64_t LinkGeneration() const override { return linkGeneration; }
  const Settings& AppSettings() const override { return settings; }
  void RequestWakeUp(uint32_t delayMs) override { wakeUps.push_back(delayMs); }
  bool SerialIsOpen() const override { return serialOpen; }
  ByteCount WriteSerial(const void* data, size_t length) override {
    const ByteCount result = Accept(serialOpen, serialWriteError, serialWriteLimit, data, length, serialWrites);
    if (result.ok() && result.value() > 0) serialWriteTimesUs.push_back(nowUs);
    return result;
  }
  void WaitUs(uint32_t us) override { nowUs += us; }
  bool TcpIsOpen() const override { return tcpOpen; }
  ByteCount SendTcp(const void* data, size_t length) override {
    return Accept(tcpOpen, tcpSendError, tcpSendLimit, data, length, tcpSent);
  }
  void SendHello() override { ++helloCount; }
  void SendGoodbye() override { ++goodbyeCount; }
  bool UdpSenderIsOpen() const override { return captureUdp && udpSenderOpen; }
  void CloseUdpSender() override {
    ++udpSenderCloses;
    udpSenderOpen = false;
  }
  Status CreateUdpSender() override {
    ++udpSenderCreates;
    udpSenderOpen = captureUdp && createUdpSenderError == 0;
    if (createUdpSenderError != 0) return Status::Failure(createUdpSenderError, "socket");
    return {};
  }
  ByteCount SendFromUdpSender(const Ipv4Endpoint& to, const void* data, size_t length) override {
    if (!captureUdp || !udpSenderOpen) return ByteCount::Failure(EBADF, "sendto");
    const auto* bytes = static_cast<const unsigned char*>(data);
    udpSent.push_back(SentDatagram{to, std::vector<unsigned char>(bytes, bytes + length)});
    return length;
  }
  void ViewFile(const std::string& path) override { viewedFiles.push_back(path); }
  void RecordDecoded(std::span<const double> values) override { records.emplace_back(values.begin(), values.end()); }
  void SetRemoteAddress(uint32_t ip, uint16_t port) override {
    remoteShown = ip;
    portShown = port;
  }

  // Every serial write, then every TCP send, joined in order.
  std::vector<uint8_t> SerialBytes() const { return Joined(serialWrites); }
  std::vector<uint8_t> TcpBytes() const { return Joined(tcpSent); }

  uint64_t nowUs = 0;  // MonotonicUs() returns it; tests set it
  void SetMs(uint64_t ms) { nowUs = ms * 1000; }
  void AdvanceMs(uint64_t ms) { nowUs += ms * 1000; }
  uint64_t NowMs() const { return nowUs / 1000; }
  uint64_t linkGeneration = 1;    // LinkGeneration() returns it: one link open
  Settings settings;              // AppSettings() returns it
  std::vector<uint32_t> wakeUps;  // every RequestWakeUp delay; tests call OnTimer themselves
  bool serialOpen = false;
  std::vector<std::vector<uint8_t>> serialWrites;  // bytes each write accepted
  std::vector<uint64_t> serialWriteTimesUs;        // the clock at each write that took bytes
  size_t serialWriteLimit = SIZE_MAX;              // most bytes one write accepts (short writes)
  int serialWriteError = 0;                        // errno to fail writes with (0 = none)
  bool tcpOpen = false;
  std::vector<std::vector<uint8_t>> tcpSent;
  size_t tcpSendLimit = SIZE_MAX;
  int tcpSendError = 0;

  RecordingSink sink;
  Reporter reporter;
  SharedNetState net;
  std::vector<std::string> viewedFiles;
  std::vector<std::vector<double>> records;  // every RecordDecoded's values
  int helloCount = 0;
  int goodbyeCount = 0;
  uint32_t remoteShown = 0;
  uint16_t portShown = 0;
  // Opt-in UDP sender capture: once created, sends are recorded and reported whole.
  bool captureUdp = false;
  bool udpSenderOpen = false;
  int createUdpSenderError = 0;  // errno that CreateUdpSender reports
  int udpSenderCreates = 0;
  int udpSenderCloses = 0;
  std::vector<SentDatagram> udpSent;

 private:
  // A closed port or socket fails with EBADF, as the real links do; an accepted write
  // takes at most limit bytes and is recorded even when it took none.
  static ByteCount Accept(bool open, int error, size_t limit, const void* data, size_t length,
                          std::vector<std::vector<uint8_t>>& record) {
    if (!open) return ByteCount::Failure(EBADF, "write");
    if (error != 0) return ByteCount::Failure(error, "write");
    const size_t taken = std::min(length, limit);
    const auto* bytes = static_cast<const uint8_t*>(data);
    record.emplace_back(bytes, bytes + taken);
    return taken;
  }
  static std::vector<uint8_t> Joined(const std::vector<std::vector<uint8_t>>& writes) {
    std::vector<uint8_t> all;
    for (const auto& write : writes) all.insert(all.end(), write.begin(), write.end());
    return all;
  }
};

}  // namespace ondrel::test
