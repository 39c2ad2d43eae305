#include "shell/main_dialog.h"

#include <unistd.h>

#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "link/file_viewer.h"
#include "link/icmp_pinger.h"
#include "link/local_addresses.h"
#include "link/net_util.h"
#include "link/receive_poll.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "link/udp_link.h"

namespace ondrel {
namespace {

constexpr size_t kStreamReadBytes = 90;     // one serial or TCP read
constexpr size_t kDatagramBytes = 1024;     // one datagram read
constexpr int kDatagramsPerRound = 6;
constexpr int kTcpConnectTimeoutMs = 3000;  // the window may not freeze for longer
constexpr int kPingWaitMs = 100;
constexpr int kReconnectEveryMs = 250;      // how often a gone serial device is looked for
constexpr size_t kShownLocalAddresses = 5;

constexpr char kHello[] = "Hello World\n";
constexpr char kGoodbye[] = "Goodbye World\n";

}  // namespace

struct MainDialog::Impl {
  SerialLink serial;
  TcpLink tcp;
  UdpLink udp;
  UdpSender sender;
  IcmpPinger pinger;
  ReceivePoll poll;
  // The display tick: single shot, started by the first change after the last tick
  // while a link is open, so an idle link wakes nobody.
  QTimer refresh;
  int tickMs = 0;           // 0: no link open, no tick
  bool drainSoon = false;   // a list's backlog asks for a tick after this chunk
  // The serial port last opened, kept so that a device that went away can be
  // reopened with the same settings when its path is back.
  std::string serialPath;
  SerialSettings serialSettings;
  QTimer reconnect;
  QTimer wakeUp;  // single shot: the page on show's OnTimer
  std::vector<std::string> namedDevices;
  std::vector<SerialPortEntry> ports;
  // The one receive buffer; the extra byte is room for the terminating byte pages
  // store at data[length] after a full-size datagram.
  std::array<char, kDatagramBytes + 1> m_rxBuffer{};
  // A round's datagrams, taken from the socket in one call; those behind an empty
  // one stay here for the next round.
  std::array<ReceivedDatagram, kDatagramsPerRound> datagrams{};
  std::array<std::array<char, kDatagramBytes + 1>, kDatagramsPerRound> datagramBuffers{};
  int datagramsHeld = 0;
  int datagramNext = 0;
  ChunkObserver observer;
  unsigned round = 0;
};

MainDialog::MainDialog(QObject* parent) : QObject(parent), m_impl(std::make_unique<Impl>()), m_window(Template()) {
  m_impl->refresh.setSingleShot(true);
  connect(&m_impl->refresh, &QTimer::timeout, this, &MainDialog::DisplayTick);
  m_window.SetNotice([this](Window::Notice notice) { OnWindowNotice(notice); });
  connect(&m_impl->reconnect, &QTimer::timeout, this, &MainDialog::TryReopenSerial);
  m_impl->wakeUp.setSingleShot(true);
  m_impl->wakeUp.setTimerType(Qt::PreciseTimer);  // pages pace bytes a millisecond apart
  connect(&m_impl->wakeUp, &QTimer::timeout, this, &MainDialog::WakeUpPage);
}

MainDialog::~MainDialog() {
  CloseLinks();
  m_impl->sender.Close();
  m_reporter.SetSink(nullptr);
}

void MainDialog::AddSerialDevice(const std::string& path) {
  if (path.empty()) return;
  if (std::find(m_impl->namedDevices.begin(), m_impl->namedDevices.end(), path) != m_impl->namedDevices.end()) return;
  m_impl->namedDevices.push_back(path);
  if (SerialPortIndex(path) >= 0) return;  // the scan lists it already
  m_impl->ports.push_back({path, path});
  m_window.AddItem(kIdPort, path);
}

int MainDialog::SerialPortIndex(const std::string& device) const {
  for (size_t i = 0; i < m_impl->ports.size(); ++i) {
    if (m_impl->ports[i].path == device || m_impl->ports[i].name == device) return static_cast<int>(i);
  }
  return -1;
}

void MainDialog::SetChunkObserver(ChunkObserver observer) { m_impl->observer = std::move(observer); }

void MainDialog::RequestWakeUp(uint32_t delayMs) {
  QTimer& timer = m_impl->wakeUp;
  if (timer.isActive() && timer.remainingTime() <= static_cast<int64_t>(delayMs)) return;
  timer.start(static_cast<int>(std::min<uint32_t>(delayMs, 24u * 3600u * 1000u)));
}

void MainDialog::WakeUpPage() {
  if (m_currentPage == nullptr || m_currentPage->window() == nullptr) return;
  if (m_receivePaused) {
    // A box opened from a page handler is up: the page is not entered meanwhile.
    m_impl->wakeUp.start(kSerialTickMs);
    return;
  }
  ++m_pageDepth;
  m_currentPage->OnTimer(*this);
  --m_pageDepth;
}

void MainDialog::OnWindowNotice(Window::Notice notice) {
  if (m_impl->tickMs == 0) return;  // no link: the host shows changes after each event
  if (notice == Window::Notice::ListBacklog) {
    m_impl->drainSoon = true;
  } else if (!m_impl->refresh.isActive()) {
    m_impl->refresh.start(m_impl->tickMs);
  }
}

void MainDialog::DisplayTick() {
  if (m_pageDepth > 0) {
    // A page handler is still running (its box is up): its values come a tick later.
    m_impl->refresh.start(m_impl->tickMs > 0 ? m_impl->tickMs : kSerialTickMs);
    return;
  }
  if (m_currentPage != nullptr) m_currentPage->DisplayTick(*this);
  emit RefreshDue();
  // A host that left changes in the model hears of the next one again.
  m_window.ReArmNotice();
  if (m_currentPage != nullptr && m_currentPage->window() != nullptr) m_currentPage->window()->ReArmNotice();
}

bool MainDialog::DisplayTickArmed() const { return m_impl->refresh.isActive(); }

uint64_t MainDialog::MonotonicMs() const {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

uint16_t MainDialog::PingSequence() const { return m_impl->pinger.NextSequence(); }

void MainDialog::OnInitDialog() {
  ShowSelectedPage(0);
  ListComPorts();
  m_window.SetSelection(kIdDataBits, m_serialChoice.dataBitsIndex);
  m_window.SetSelection(kIdStopBits, m_serialChoice.stopBitsIndex);
  m_window.SetSelection(kIdParity, m_serialChoice.parityIndex);
  m_window.SetSelection(kIdSpeed, m_serialChoice.speedIndex);
  m_window.SetSelection(kIdPort, m_serialChoice.portIndex);
  m_remoteIp = kLoopbackIp;
  m_net.g_remoteIp = kLoopbackIp;
  m_window.SetText(kIdRemoteIp, DottedAddress(m_remoteIp));
  m_reporter.SetSink(this);  // the status line is known from here on
  m_remotePort = kDefaultRemotePort;
  m_window.SetText(kIdRemotePort, Format("%d", m_remotePort));
  ShowLocalAddresses();
}

void MainDialog::ShowSelectedPage(int tab) {
  const PageTableEntry* entry = nullptr;
  if (tab >= 0 && tab < static_cast<int>(kPageCount)) entry = &kPageTable[static_cast<size_t>(tab)];
  if (entry == nullptr) return;
  m_currentTab = tab;
  m_currentPageId = entry->pageId;  // the next chunk goes to the new page
  m_impl->wakeUp.stop();             // asked for by the page that goes
  if (m_currentPage != nullptr) m_currentPage->DestroyWindow();
  m_currentPage = m_pages.ById(m_currentPageId);
  if (m_currentPage != nullptr) {
    Window& window = m_currentPage->CreateWindow(*this);
    window.SetNotice([this](Window::Notice notice) { OnWindowNotice(notice); });
  }
  emit PageChanged();
}

void MainDialog::OnMainEvent(const ControlEvent& event) {
  switch (event.kind) {
    case EventKind::SelectionChanged: {
      // Only a choice from the list changes a setting; typed text leaves it as it was.
      const int index = m_window.Selection(event.id);
      if (index < 0) return;
      switch (event.id) {
        case kIdSpeed: m_serialChoice.speedIndex = index; break;
        case kIdPort: m_serialChoice.portIndex = index; break;
        case kIdDataBits: m_serialChoice.dataBitsIndex = index; break;
        case kIdStopBits: m_serialChoice.stopBitsIndex = index; break;
        case kIdParity: m_serialChoice.parityIndex = index; break;
        default: break;
      }
      return;
    }
    case EventKind::TextChanged:
      if (event.id == kIdRemotePort) {
        if (const auto port = ParsePortText(m_window.Text(kIdRemotePort))) m_remotePort = *port;
      } else if (event.id == kIdRemoteIp) {
        m_remoteIp = ParseDottedAddress(m_window.Text(kIdRemoteIp));
        m_net.g_remoteIp = m_remoteIp;
      }
      return;
    case EventKind::Click:
      switch (event.id) {
        case kIdOpenSerial: OpenSerial(); break;
        case kIdRescan:
          ListComPorts();
          ShowLocalAddresses();
          break;
        case kIdOpenTcp: OpenTcp(); break;
        case kIdOpenUdp: OpenUdp(); break;
        case kIdSendUdp: OpenUdpSender(); break;
        case kIdPing: Ping(); break;
        case kIdCancel:
          OnCancel();
          emit CloseRequested();
          break;
        default: break;
      }
      return;
    case EventKind::SliderMoved:
    case EventKind::SliderReleased:
      return;
  }
}

void MainDialog::OnPageEvent(const ControlEvent& event) {
  if (m_currentPage == nullptr || m_currentPage->window() == nullptr) return;
  ++m_pageDepth;
  m_currentPage->OnEvent(*this, event);
  --m_pageDepth;
}

void MainDialog::StopAllIfOscOut() {
  if (m_currentPage != nullptr && m_currentPage->SupportsStopAll()) m_currentPage->StopAll(*this);
}

void MainDialog::OnCancel() {
  m_impl->serial.Close();
  QThread::msleep(20);  // lets the driver finish what was written last
}

// ---- Serial ----

void MainDialog::ListComPorts() {
  m_impl->ports = ListSerialPorts(m_impl->namedDevices);
  std::vector<std::string> names;
  names.reserve(m_impl->ports.size());
  for (const SerialPortEntry& entry : m_impl->ports) names.push_back(entry.name);
  m_window.SetItems(kIdPort, std::move(names));  // leaves no entry chosen; m_portIndex stays
}

void MainDialog::OpenSerial() {
  CloseLinks();
  if (!OpenComPort()) {
    m_reporter.MessageBoxPrintf("Open Serial Port failed");
    return;
  }
  StartSerialReceive();
  // Settings the device kept otherwise are named; the port stays open.
  if (m_serialNotHeld.empty()) {
    m_reporter.StatusPrintf("Open Serial Port %s OK", m_serialName.c_str());
  } else {
    m_reporter.StatusPrintf("Open Serial Port %s OK, but the device did not hold: %s", m_serialName.c_str(),
                            m_serialNotHeld.c_str());
  }
}

void MainDialog::StartSerialReceive() {
  StartLinkTimer(kSerialTickMs);
  Impl* impl = m_impl.get();
  connect(impl->serial.Port(), &QSerialPort::readyRead, &impl->poll, [impl] { impl->poll.Wake(); });
  // A device that goes away shows as an error of the port (a hung-up read returns
  // nothing, again and again): close it instead of reading on.
  connect(impl->serial.Port(), &QSerialPort::errorOccurred, this, [this, impl](QSerialPort::SerialPortError error) {
    if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError && impl->serial.DeviceGone()) {
      OnSerialDeviceGone();
    }
  });
  impl->poll.WatchSignalled([this, impl] {
    ++impl->round;
    const IoResult read = impl->serial.Read(impl->m_rxBuffer.data(), kStreamReadBytes);
    if (!read.ok()) {
      if (impl->serial.DeviceGone()) {
        OnSerialDeviceGone();
        return ReceivePoll::RoundEnd::Quiet;
      }
      impl->serial.ClearError();
      return ReceivePoll::RoundEnd::Drained;
    }
    if (read.count > 0) Dispatch(impl->m_rxBuffer.data(), static_cast<int>(read.count));
    return impl->serial.BytesAvailable() > 0 ? ReceivePoll::RoundEnd::MoreWaiting : ReceivePoll::RoundEnd::Drained;
  });
}

void MainDialog::OnSerialDeviceGone() {
  m_impl->poll.Stop();
  m_impl->serial.Close();  // releases the descriptor and the lock
  StopDisplayTick();
  if (m_settings.serialReconnect) {
    m_impl->reconnect.start(kReconnectEveryMs);
    m_reporter.StatusPrintf("Serial port %s is gone (unplugged?); it reopens when it is back", m_serialName.c_str());
  } else {
    m_reporter.StatusPrintf("Serial port %s is gone (unplugged?)", m_serialName.c_str());
  }
}

void MainDialog::TryReopenSerial() {
  Impl* impl = m_impl.get();
  // Until the path exists again there is nothing to try; an open that fails (the
  // device node is still being set up) is tried again at the next tick, silently.
  if (::access(impl->serialPath.c_str(), F_OK) != 0) return;
  const SerialLink::OpenResult result = impl->serial.Open(impl->serialPath, impl->serialSettings);
  if (result.status != SerialLink::OpenStatus::Ok) return;
  impl->reconnect.stop();
  StartSerialReceive();
  m_reporter.StatusPrintf("Serial port %s is back and open again", m_serialName.c_str());
}

bool MainDialog::OpenComPort() {
  const int index = m_serialChoice.portIndex;
  if (index < 0 || index >= static_cast<int>(m_impl->ports.size())) {
    // The list has no such entry (nothing found, or fewer ports since a rescan):
    // say so rather than open whatever an older list held there.
    m_reporter.MessageBoxPrintf("No serial port is listed at entry %d; press Rescan and choose a port\n", index + 1);
    return false;
  }
  const SerialPortEntry& entry = m_impl->ports[static_cast<size_t>(index)];
  m_serialName = entry.name;
  const Control* speedBox = m_window.Find(kIdSpeed);
  SerialSettings settings;
  if (speedBox != nullptr && m_serialChoice.speedIndex >= 0 &&
      m_serialChoice.speedIndex < static_cast<int>(speedBox->items.size())) {
    settings.bitsPerSecond = std::atoi(speedBox->items[static_cast<size_t>(m_serialChoice.speedIndex)].c_str());
  }
  settings.dataBits = m_serialChoice.dataBitsIndex + 4;
  settings.stopBitsIndex = m_serialChoice.stopBitsIndex;
  settings.parityIndex = m_serialChoice.parityIndex;

  m_impl->serialPath = entry.path;
  m_impl->serialSettings = settings;
  const SerialLink::OpenResult result = m_impl->serial.Open(entry.path, settings);
  switch (result.status) {
    case SerialLink::OpenStatus::Ok:
      m_serialNotHeld = SettingsNotHeld(settings, result.held);
      return true;
    case SerialLink::OpenStatus::OpenFailed:
      m_reporter.MessageBoxPrintf("Error Opening port %s\n", m_serialName.c_str());
      m_reporter.ShowLastError("Could not open port", result.error);
      return false;
    case SerialLink::OpenStatus::GetFailed:
      m_reporter.MessageBoxPrintf("Error getting Device Control Block port %s, protocol not set\n",
                                  m_serialName.c_str());
      return false;
    case SerialLink::OpenStatus::SetFailed:
      m_reporter.MessageBoxPrintf("Error setting Device Control Block port %s, protocol not set\n",
                                  m_serialName.c_str());
      return false;
  }
  return false;
}

bool MainDialog::SerialIsOpen() const { return m_impl->serial.IsOpen(); }

IoResult MainDialog::WriteSerial(const void* data, size_t length) { return m_impl->serial.Write(data, length); }

// ---- Network ----

void MainDialog::CloseLinks() {
  m_impl->reconnect.stop();
  m_impl->poll.Stop();
  m_impl->serial.Close();
  m_impl->tcp.Close();
  m_impl->udp.Close();
  m_impl->datagramsHeld = 0;
  m_impl->datagramNext = 0;
  StopDisplayTick();
}

void MainDialog::StartLinkTimer(int periodMs) {
  m_impl->tickMs = periodMs;
  // Changes made before the link opened were shown after their event; from here on
  // the first change of each tick starts it.
  m_window.ReArmNotice();
  if (m_currentPage != nullptr && m_currentPage->window() != nullptr) m_currentPage->window()->ReArmNotice();
}

void MainDialog::StopDisplayTick() {
  // What the page kept for the tick is written now: the host shows it after the
  // event that closed the link.
  if (m_impl->tickMs != 0 && m_pageDepth == 0 && m_currentPage != nullptr) m_currentPage->DisplayTick(*this);
  m_impl->tickMs = 0;
  m_impl->drainSoon = false;
  m_impl->refresh.stop();
}

void MainDialog::OpenTcp() {
  CloseLinks();
  m_reporter.StatusPrintf("Opening TCP Connection");
  if (const int error = m_impl->tcp.Create(); error != 0) {
    m_reporter.ReportSocketError(error, " TCP Socket creating failed");
    return;
  }
  if (const int error = m_impl->tcp.Connect(Ipv4Endpoint{m_remoteIp, m_remotePort}, kTcpConnectTimeoutMs);
      error != 0) {
    // The unconnected socket stays until the next open closes it.
    m_reporter.ReportSocketError(error, " TCP Socket - Host 0x%8x., port %d could not be connected ", m_remoteIp,
                                 m_remotePort);
    return;
  }
  m_reporter.StatusPrintf("Opened TCP connection on port %d, host 0x%8x OK\n", m_remotePort, m_remoteIp);
  StartLinkTimer(kNetworkTickMs);
  Impl* impl = m_impl.get();
  impl->poll.WatchSocket(impl->tcp.Fd(), [this, impl] {
    ++impl->round;
    const IoResult read = impl->tcp.Receive(impl->m_rxBuffer.data(), kStreamReadBytes);
    // A peer that has gone leaves the link open and quiet until the user opens
    // another, as before; the status line says how it went.
    if (!read.ok()) {
      const bool nothingWaiting = read.error == EAGAIN || read.error == EWOULDBLOCK || read.error == EINTR;
      if (nothingWaiting) return ReceivePoll::RoundEnd::Drained;
      if (read.error == ECONNRESET) {
        m_reporter.StatusPrintf("The TCP peer reset the connection");
      } else {
        m_reporter.StatusPrintf("The TCP connection failed: %s", std::strerror(read.error));
      }
      return ReceivePoll::RoundEnd::Quiet;
    }
    if (read.count == 0) {
      m_reporter.StatusPrintf("The TCP peer closed the connection");
      return ReceivePoll::RoundEnd::Quiet;
    }
    Dispatch(impl->m_rxBuffer.data(), static_cast<int>(read.count));
    return read.count == static_cast<long>(kStreamReadBytes) ? ReceivePoll::RoundEnd::MoreWaiting
                                                             : ReceivePoll::RoundEnd::Drained;
  });
  m_reporter.StatusPrintf("Open TCP Port %d OK on address %8x", m_remotePort, m_remoteIp);
  m_reporter.MessageBoxPrintf("Opened TCP Port OK");
}

void MainDialog::OpenUdp() {
  CloseLinks();
  Impl* impl = m_impl.get();
  if (const int error = impl->udp.Create(); error != 0) {
    m_reporter.ReportSocketError(error, " UDP Socket socket() failed ");
    return;
  }
  if (m_remoteIp != kLoopbackIp && !LocalHostNameResolves()) {
    m_reporter.ReportSocketError(0, " Gethostbyname failed ");
    return;
  }
  m_net.g_udpPeer = Ipv4Endpoint{m_remoteIp, m_remotePort};
  impl->udp.EnlargeReceiveBuffer();
  if (const int error = impl->udp.Bind(m_remotePort); error != 0) {
    m_reporter.ReportSocketError(error, " UDP Socket bind() failed: ");
    impl->udp.Close();
    m_reporter.MessageBoxPrintf("Failed to bind, port already in use?");
    return;
  }
  if (const int error = impl->udp.MakeNonBlocking(); error != 0) {
    m_reporter.ReportSocketError(error, " UDP Socket  Failed to set socket to non blocking ");
  }
  StartLinkTimer(kNetworkTickMs);
  impl->datagramsHeld = 0;
  impl->datagramNext = 0;
  for (int i = 0; i < kDatagramsPerRound; ++i) {
    impl->datagrams[static_cast<size_t>(i)].buffer = impl->datagramBuffers[static_cast<size_t>(i)].data();
    impl->datagrams[static_cast<size_t>(i)].capacity = kDatagramBytes;
  }
  impl->poll.WatchSocket(impl->udp.Fd(), [this, impl] {
    ++impl->round;
    for (int handled = 0; handled < kDatagramsPerRound;) {
      if (impl->datagramNext == impl->datagramsHeld) {
        // One call for what the round may still take; what waits beyond stays queued.
        impl->datagramNext = 0;
        impl->datagramsHeld = 0;
        const int taken = impl->udp.ReceiveMany(impl->datagrams.data(), static_cast<size_t>(kDatagramsPerRound - handled));
        if (taken <= 0) return ReceivePoll::RoundEnd::Drained;
        impl->datagramsHeld = taken;
      }
      ReceivedDatagram& datagram = impl->datagrams[static_cast<size_t>(impl->datagramNext++)];
      if (datagram.fromKnown) m_net.g_udpPeer = datagram.from;
      // An empty datagram ends the round; those behind it wait for the next one.
      if (datagram.length == 0) return ReceivePoll::RoundEnd::MoreWaiting;
      Dispatch(datagram.buffer, static_cast<int>(datagram.length));
      ++handled;
    }
    return ReceivePoll::RoundEnd::MoreWaiting;
  });
  m_reporter.StatusPrintf("Open UDP Port %d OK on address %8x", m_remotePort, m_remoteIp);
}

void MainDialog::OpenUdpSender() {
  Impl* impl = m_impl.get();
  impl->sender.Close();
  if (const int error = impl->sender.Create(); error != 0) {
    m_reporter.ReportSocketError(error, " UDP Socket Send socket() failed ");
    return;
  }
  if (m_remoteIp != kLoopbackIp && !LocalHostNameResolves()) {
    m_reporter.ReportSocketError(0, " Gethostbyname failed ");
    return;
  }
  m_net.g_udpSendAddress = Ipv4Endpoint{m_remoteIp, m_remotePort};
  m_reporter.StatusPrintf("Open UDP Send Port %d OK on address %8x", m_remotePort, m_remoteIp);
  m_net.g_udpSendEnabled = true;
}

void MainDialog::Ping() {
  const IcmpPinger::Result result = m_impl->pinger.Ping(m_remoteIp, kPingWaitMs);
  if (result.socketError != 0) m_reporter.StatusPrintf("socket() fail %d", result.socketError);
  m_reporter.MessageBoxPrintf(result.responded ? "Computer responded" : "No Response from computer");
}

void MainDialog::ShowLocalAddresses() {
  const std::vector<uint32_t> addresses = LocalIpv4Addresses();
  m_window.SetText(kIdIp1, "");
  m_window.SetText(kIdIp2, "");
  const size_t shown = std::min(addresses.size(), kShownLocalAddresses);
  for (size_t i = 0; i < shown; ++i) {
    const uint32_t ip = addresses[i];
    if (i == 0) {
      m_window.SetText(kIdIp1, DottedAddress(ip));
    } else if (i == 1) {
      m_window.SetText(kIdIp2, DottedAddress(ip));
    } else {
      m_reporter.TracePrintf("Unlisted local IP %d is %u.%u.%u.%u\n", static_cast<int>(i + 1), (ip >> 24) & 0xffu,
                             (ip >> 16) & 0xffu, (ip >> 8) & 0xffu, ip & 0xffu);
    }
  }
}

void MainDialog::SetRemoteAddress(uint32_t ip, uint16_t port) {
  m_remoteIp = ip;
  m_remotePort = port;
  m_window.SetText(kIdRemoteIp, DottedAddress(ip));
  m_window.SetText(kIdRemotePort, Format("%d", port));
}

bool MainDialog::LinkOpen() const {
  return m_impl->serial.IsOpen() || m_impl->tcp.IsOpen() || m_impl->udp.IsOpen();
}

bool MainDialog::LinkReceiving() const { return m_impl->poll.Watching(); }

uint16_t MainDialog::BoundUdpPort() const { return m_impl->udp.LocalPort(); }

bool MainDialog::TcpIsOpen() const { return m_impl->tcp.IsOpen(); }

IoResult MainDialog::SendTcp(const void* data, size_t length) {
  if (!m_impl->tcp.IsOpen()) return {-1, EBADF};
  return m_impl->tcp.Send(data, length);
}

void MainDialog::SendHello() {
  if (m_impl->udp.IsOpen()) {
    const IoResult sent = m_impl->udp.SendTo(m_net.g_udpPeer, kHello, sizeof kHello - 1);
    if (!sent.ok()) m_reporter.ReportSocketError(sent.error, " UDP Send to() failed: ");
  } else if (m_impl->serial.IsOpen()) {
    const IoResult written = m_impl->serial.Write(kHello, sizeof kHello - 1);
    if (!written.ok()) m_reporter.ReportSerialError(written.error, " Serial write failed: ");
  } else {
    m_reporter.MessageBoxPrintf("No opened serial or UDP connection");
  }
}

void MainDialog::SendGoodbye() {
  // Only the UDP port; with none open the send fails on the closed socket.
  const IoResult sent = m_impl->udp.SendTo(m_net.g_udpPeer, kGoodbye, sizeof kGoodbye - 1);
  if (!sent.ok()) m_reporter.ReportSocketError(sent.error, " UDP Send to() failed: ");
}

bool MainDialog::UdpSenderIsOpen() const { return m_impl->sender.IsOpen(); }

void MainDialog::CloseUdpSender() { m_impl->sender.Close(); }

int MainDialog::CreateUdpSender() { return m_impl->sender.Create(); }

IoResult MainDialog::SendFromUdpSender(const Ipv4Endpoint& to, const void* data, size_t length) {
  return m_impl->sender.SendTo(to, data, length);
}

void MainDialog::ViewFile(const std::string& path) {
  // The outcome arrives on the viewer's helper thread, possibly after this dialog is
  // gone: it is traced through a Reporter of its own, which touches no window.
  OpenFileInViewer(path, ViewerPrograms{}, [path](const ViewerResult& result) {
    if (result.outcome == ViewerResult::Outcome::NothingStarted) {
      Reporter().TracePrintf("No viewer could open %s", path.c_str());
    }
  });
}

// ---- Receive ----

void MainDialog::Dispatch(char* data, int length) {
  if (m_impl->observer) m_impl->observer(m_currentPageId, data, length, m_impl->round);
  // The page on show was looked up when its tab was selected; a PageId without a
  // page leaves none, and the chunk is consumed.
  if (m_currentPage != nullptr) {
    ++m_pageDepth;
    m_currentPage->OnData(*this, data, length);
    --m_pageDepth;
  }
  if (m_impl->drainSoon) {
    // A list holds more lines than a tick should: show them now, between chunks.
    m_impl->drainSoon = false;
    m_impl->refresh.stop();
    DisplayTick();
  }
}

// ---- Reporting ----

void MainDialog::ShowStatus(const std::string& text) {
  m_window.SetText(kIdStatus, text);
  emit StatusReported(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void MainDialog::ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon) {
  // A box opened from a page's receive entry stops reading until it closes; what
  // arrives meanwhile waits in the kernel or the port's buffer.
  const bool fromReceive = m_impl->poll.Busy() && !m_impl->poll.Paused();
  if (fromReceive) {
    m_receivePaused = true;
    m_impl->poll.Pause();
  }
  emit MessageBoxReported(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  if (m_ui != nullptr) m_ui->ShowMessageBox(text, caption, icon);
  if (fromReceive) {
    m_receivePaused = false;
    m_impl->poll.Resume();
  }
}

}  // namespace ondrel
