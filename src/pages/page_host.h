#pragma once
// What a page may ask of the main dialog: the links, the shared UDP sender and peer,
// the remote address, and reporting. The window host, the headless host and tests
// implement it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/net_types.h"
#include "core/result.h"
#include "core/settings.h"
#include "pages/net_state.h"
#include "report/reporter.h"

namespace ondrel {

class PageHost {
 public:
  virtual ~PageHost() = default;

  virtual Reporter& Report() = 0;
  virtual SharedNetState& Net() = 0;

  // Microseconds from a steady clock (never CPU time): for rates, time-outs, ages and
  // pacing finer than a millisecond. Only differences mean anything.
  virtual uint64_t MonotonicUs() const = 0;
  // The same clock in whole milliseconds.
  uint64_t MonotonicMs() const { return MonotonicUs() / 1000; }

  // Changes each time a link is opened (0 before the first): a page that says
  // something once per link remembers the value it said it under.
  virtual uint64_t LinkGeneration() const = 0;

  // Asks for one call of the page's OnTimer at least delayMs from now, while that page
  // stays on show: for work paced in time (a byte a millisecond) that must not wait
  // inside a handler. A pending request that is due sooner stands; a page switch
  // cancels it.
  virtual void RequestWakeUp(uint32_t delayMs) = 0;

  // Blocks for about us microseconds. Only for a page that must finish bytes paced in
  // time before its window goes (a few tens of milliseconds at most): nothing else
  // runs meanwhile, so nothing else can be written between them.
  virtual void WaitUs(uint32_t us) = 0;

  // The program's settings, as the host keeps them.
  virtual const Settings& AppSettings() const = 0;

  // The serial port: a single synchronous, bounded write; fails when the port is closed.
  virtual bool SerialIsOpen() const = 0;
  virtual ByteCount WriteSerial(const void* data, size_t length) = 0;

  // The TCP link; fails when it is not open.
  virtual bool TcpIsOpen() const = 0;
  virtual ByteCount SendTcp(const void* data, size_t length) = 0;

  // The greetings of the ASCII page (main dialog operations).
  virtual void SendHello() = 0;
  virtual void SendGoodbye() = 0;

  // The shared UDP sender socket (g_udpSendSocket).
  virtual bool UdpSenderIsOpen() const = 0;
  virtual void CloseUdpSender() = 0;
  // Creates a new, unbound sender socket.
  virtual Status CreateUdpSender() = 0;
  virtual ByteCount SendFromUdpSender(const Ipv4Endpoint& to, const void* data, size_t length) = 0;

  // Shows ip:port in the main dialog's address and port controls (the typed remote address in SharedNetState
  // unchanged).
  virtual void SetRemoteAddress(uint32_t ip, uint16_t port) = 0;

  // One decoded record of the page on show: its field values in the order of the
  // page's Fields(), valid for the call only. The host stamps the time itself
  // (MonotonicUs) and feeds statistics, CSV, plots and streams from here. A page calls
  // it for every record it decodes, whether or not its window is on show; hosts that
  // do not care keep the no-op. Pages without fields call it with no values, so that
  // their records are still counted and timed.
  virtual void RecordDecoded(std::span<const double> /*values*/) {}

  // Opens a file in the desktop's viewer for its type, else a plain text editor;
  // reports nothing (a failure is traced only).
  virtual void ViewFile(const std::string& path) = 0;
};

}  // namespace ondrel
