#pragma once
// A PageHost for page tests that need no link: it records what a page reports and
// asks for. Pages that send are tested against the real links in the link tests.
#include <cerrno>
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
  uint64_t MonotonicMs() const override { return nowMs; }
  uint64_t nowMs = 0;  // what MonotonicMs returns
  SharedNetState& Net() override { return net; }
  bool SerialIsOpen() const override { return false; }
  IoResult WriteSerial(const void*, size_t) override { return {-1, EBADF}; }
  bool TcpIsOpen() const override { return false; }
  IoResult SendTcp(const void*, size_t) override { return {-1, EBADF}; }
  void SendHello() override { ++helloCount; }
  void SendGoodbye() override { ++goodbyeCount; }
  bool UdpSenderIsOpen() const override { return captureUdp && udpSenderOpen; }
  void CloseUdpSender() override {
    ++udpSenderCloses;
    udpSenderOpen = false;
  }
  int CreateUdpSender() override {
    ++udpSenderCreates;
    udpSenderOpen = captureUdp && createUdpSenderError == 0;
    return createUdpSenderError;
  }
  IoResult SendFromUdpSender(const Ipv4Endpoint& to, const void* data, size_t length) override {
    if (!captureUdp || !udpSenderOpen) return {-1, EBADF};
    const auto* bytes = static_cast<const unsigned char*>(data);
    udpSent.push_back(SentDatagram{to, std::vector<unsigned char>(bytes, bytes + length)});
    return {static_cast<long>(length), 0};
  }
  void ViewFile(const std::string& path) override { viewedFiles.push_back(path); }
  void SetRemoteAddress(uint32_t ip, uint16_t port) override {
    remoteShown = ip;
    portShown = port;
  }

  RecordingSink sink;
  Reporter reporter;
  SharedNetState net;
  std::vector<std::string> viewedFiles;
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
};

}  // namespace ondrel::test
