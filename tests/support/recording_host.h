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

class RecordingHost : public PageHost {
 public:
  RecordingHost() : reporter(&sink) {}

  Reporter& Report() override { return reporter; }
  SharedNetState& Net() override { return net; }
  bool SerialIsOpen() const override { return false; }
  IoResult WriteSerial(const void*, size_t) override { return {-1, EBADF}; }
  bool TcpIsOpen() const override { return false; }
  IoResult SendTcp(const void*, size_t) override { return {-1, EBADF}; }
  void SendHello() override { ++helloCount; }
  void SendGoodbye() override { ++goodbyeCount; }
  bool UdpSenderIsOpen() const override { return false; }
  void CloseUdpSender() override {}
  int CreateUdpSender() override { return 0; }
  IoResult SendFromUdpSender(const Ipv4Endpoint&, const void*, size_t) override { return {-1, EBADF}; }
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
};

}  // namespace ondrel::test
