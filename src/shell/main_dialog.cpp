#include "shell/main_dialog.h"

#include <poll.h>
#include <unistd.h>

#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "capture/capture_writer.h"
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
constexpr int kTcpFinishSendMs = 1000;      // the most a send cut short waits for the rest to go
constexpr int kPingWaitMs = 100;
constexpr int kReconnectEveryMs = 250;      // how often a gone serial device is looked for
constexpr size_t kShownLocalAddresses = 5;
constexpr size_t kMaxKeptReplayWrites = 100000;

constexpr char kHello[] = "Hello World\n";
constexpr char kGoodbye[] = "Goodbye World\n";

// A live link as a replay found it, to open it again with the same settings.
enum class LiveKind { None, Serial, Tcp, Udp };
struct LiveLink {
  LiveKind kind = LiveKind::None;
  uint32_t ip = 0;
  uint16_t port = 0;
  std::string serialPath;
  std::string serialName;
  SerialSettings serialSettings;
};

std::string LiveLinkText(const LiveLink& live) {
  switch (live.kind) {
    case LiveKind::Udp: return Format("UDP port %d", live.port);
    case LiveKind::Tcp: return Format("TCP link to %s:%d", DottedAddress(live.ip).c_str(), live.port);
    case LiveKind::Serial: return Format("serial port %s", live.serialName.c_str());
    case LiveKind::None: break;
  }
  return {};
}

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
  bool datagramCutSaid = false;  // the status line said once on this link that datagrams are cut
  ChunkObserver observer;
  unsigned round = 0;
  // The link chunks come on, as a capture file names it; set by each open.
  CaptureInterface link;
  uint16_t udpLocalPort = 0;
  CaptureWriter recorder;
  CaptureRecord recordMeta;
  std::string recordingFailure;  // why the last recording ended on its own
  ReplayLink replay;
  QTimer replayTimer;  // single shot: the next round at the recorded pace
  CaptureLink replayKind = CaptureLink::Udp;  // of the record last replayed
  std::vector<CaptureRecord> replayWrites;
  bool replayFinished = false;
  // The live link open when the replay began, and its settings.
  LiveLink liveBeforeReplay;
  // The page clock: the steady clock plus an offset that only grows. A stepped replay
  // sets it to the recorded time of each round, and the clock goes on from there
  // after the replay, so pages never see it go back.
  bool replayClock = false;
  uint64_t replayClockStartUs = 0;  // the page clock when the stepped replay began
  uint64_t replayFirstRecordUs = 0;
  uint64_t pageClockUs = 0;         // the page clock's last reading
  uint64_t pageClockOffsetUs = 0;
};

namespace {

uint64_t SteadyClockUs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

CaptureInterface SerialInterface(const std::string& path, const SerialSettings& settings) {
  static const char* const kStopBits[] = {"1", "1.5", "2"};
  static const char* const kParity[] = {"none", "odd", "even", "mark", "space"};
  const int stop = settings.stopBitsIndex >= 0 && settings.stopBitsIndex < 3 ? settings.stopBitsIndex : 0;
  const int parity = settings.parityIndex >= 0 && settings.parityIndex < 5 ? settings.parityIndex : 0;
  return {CaptureLink::Serial, path,
          Format("serial %s, %d bit/s, %d data bits, %s stop bits, parity %s", path.c_str(), settings.bitsPerSecond,
                 settings.dataBits, kStopBits[stop], kParity[parity])};
}

const CaptureInterface kUdpSenderInterface{CaptureLink::Udp, "udp-sender", "the Send UDP socket"};

}  // namespace

MainDialog::MainDialog(QObject* parent) : QObject(parent), m_impl(std::make_unique<Impl>()), m_window(Template()) {
  m_impl->refresh.setSingleShot(true);
  connect(&m_impl->refresh, &QTimer::timeout, this, &MainDialog::DisplayTick);
  m_window.SetNotice([this](Window::Notice notice) { OnWindowNotice(notice); });
  connect(&m_impl->reconnect, &QTimer::timeout, this, &MainDialog::TryReopenSerial);
  m_impl->wakeUp.setSingleShot(true);
  m_impl->wakeUp.setTimerType(Qt::PreciseTimer);  // pages pace bytes a millisecond apart
  connect(&m_impl->wakeUp, &QTimer::timeout, this, &MainDialog::WakeUpPage);
  m_impl->replayTimer.setSingleShot(true);
  m_impl->replayTimer.setTimerType(Qt::PreciseTimer);
  connect(&m_impl->replayTimer, &QTimer::timeout, &m_impl->poll, [this] { m_impl->poll.Wake(); });
  m_impl->poll.SetAfterRound([this] { ReportRecordingError(m_impl->recorder.Flush()); });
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

void MainDialog::WaitUs(uint32_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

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

uint64_t MainDialog::MonotonicUs() const { return PageClockUs(); }

uint64_t MainDialog::PageClockUs() const {
  Impl& impl = *m_impl;
  if (!impl.replayClock) impl.pageClockUs = std::max(impl.pageClockUs, SteadyClockUs() + impl.pageClockOffsetUs);
  return impl.pageClockUs;
}

void MainDialog::StepPageClock(uint64_t recordedUs) {
  Impl& impl = *m_impl;
  const uint64_t since = recordedUs > impl.replayFirstRecordUs ? recordedUs - impl.replayFirstRecordUs : 0;
  impl.pageClockUs = std::max(impl.pageClockUs, impl.replayClockStartUs + since);
}

void MainDialog::EndReplayClock() {
  Impl& impl = *m_impl;
  if (!impl.replayClock) return;
  impl.replayClock = false;
  const uint64_t now = SteadyClockUs();
  if (impl.pageClockUs > now + impl.pageClockOffsetUs) impl.pageClockOffsetUs = impl.pageClockUs - now;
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
  if (m_currentPage != nullptr) {
    ++m_pageDepth;
    m_currentPage->OnHide(*this);
    --m_pageDepth;
    m_currentPage->DestroyWindow();
  }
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
  m_impl->link = SerialInterface(m_impl->serialPath, m_impl->serialSettings);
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

bool MainDialog::SerialIsOpen() const {
  return m_impl->serial.IsOpen() || (ReplayActive() && m_impl->replayKind == CaptureLink::Serial);
}

IoResult MainDialog::WriteSerial(const void* data, size_t length) {
  if (!m_impl->serial.IsOpen() && KeepReplayWrite(CaptureLink::Serial, data, length)) {
    return {static_cast<long>(length), 0};
  }
  const IoResult written = m_impl->serial.Write(data, length);
  RecordOut(m_impl->link, data, written);
  return written;
}

// ---- Network ----

void MainDialog::CloseLinks() {
  m_impl->replayTimer.stop();
  m_impl->replay.Close();
  m_impl->replayFinished = false;
  EndReplayClock();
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
  ++m_linkGeneration;  // every open comes here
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
  {
    const std::string peer = Format("%s:%d", DottedAddress(m_remoteIp).c_str(), m_remotePort);
    m_impl->link = {CaptureLink::Tcp, peer, "TCP client to " + peer};
  }
  StartLinkTimer(kNetworkTickMs);
  Impl* impl = m_impl.get();
  impl->poll.WatchSocket(impl->tcp.Fd(), [this, impl] {
    ++impl->round;
    const IoResult read = impl->tcp.Receive(impl->m_rxBuffer.data(), kStreamReadBytes);
    // A peer that has gone leaves the link open and quiet until the user opens
    // another, as before; the status line says how it went.
    const bool nothingWaiting =
        !read.ok() && (read.error == EAGAIN || read.error == EWOULDBLOCK || read.error == EINTR);
    if ((!read.ok() && !nothingWaiting) || read.count == 0) {
      // What arrived before the end shows before the status line that says so.
      impl->refresh.stop();
      DisplayTick();
    }
    if (!read.ok()) {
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
  impl->udpLocalPort = impl->udp.LocalPort();
  impl->link = {CaptureLink::Udp, Format("udp:%d", impl->udpLocalPort),
                Format("UDP port %d on every local address", impl->udpLocalPort)};
  StartLinkTimer(kNetworkTickMs);
  impl->datagramsHeld = 0;
  impl->datagramNext = 0;
  impl->datagramCutSaid = false;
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
      if (datagram.sentLength > datagram.length) ReportDatagramCut(datagram.sentLength);
      Dispatch(datagram.buffer, static_cast<int>(datagram.length));
      ++handled;
    }
    return ReceivePoll::RoundEnd::MoreWaiting;
  });
  m_reporter.StatusPrintf("Open UDP Port %d OK on address %8x", m_remotePort, m_remoteIp);
}

void MainDialog::ReportDatagramCut(size_t sentLength) {
  // The tail of a cut datagram would pass for a bad frame: say once per link that
  // the read cuts them, with the size they had.
  if (m_impl->datagramCutSaid) return;
  m_impl->datagramCutSaid = true;
  m_reporter.StatusPrintf("Datagrams of %zu bytes arrive and are cut to %zu bytes: the rest of each is lost", sentLength,
                          kDatagramBytes);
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
  return m_impl->serial.IsOpen() || m_impl->tcp.IsOpen() || m_impl->udp.IsOpen() || m_impl->replay.IsOpen();
}

bool MainDialog::LinkReceiving() const { return m_impl->poll.Watching(); }

uint16_t MainDialog::BoundUdpPort() const { return m_impl->udp.LocalPort(); }

bool MainDialog::TcpIsOpen() const {
  return m_impl->tcp.IsOpen() || (ReplayActive() && m_impl->replayKind == CaptureLink::Tcp);
}

IoResult MainDialog::SendTcp(const void* data, size_t length) {
  if (!m_impl->tcp.IsOpen() && KeepReplayWrite(CaptureLink::Tcp, data, length)) return {static_cast<long>(length), 0};
  if (!m_impl->tcp.IsOpen()) return {-1, EBADF};
  const IoResult sent = SendWholeOnTcp(data, length);
  RecordOut(m_impl->link, data, sent);
  if (sent.count > 0 && static_cast<size_t>(sent.count) < length) CloseTcpAfterCutSend(sent, length);
  return sent;
}

IoResult MainDialog::SendWholeOnTcp(const void* data, size_t length) {
  // A send the socket takes only part of would leave a cut line on the wire, and the
  // next send would be glued to it: the rest follows as the socket drains, within a
  // bound. A send of which nothing goes at once fails as it is (nothing is cut).
  const auto* bytes = static_cast<const char*>(data);
  TcpLink& tcp = m_impl->tcp;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTcpFinishSendMs);
  size_t sent = 0;
  for (int attempt = 0; sent < length && attempt < 100000; ++attempt) {
    const IoResult part = tcp.Send(bytes + sent, length - sent);
    if (part.ok()) {
      sent += static_cast<size_t>(part.count);
      continue;
    }
    const bool full = part.error == EAGAIN || part.error == EWOULDBLOCK || part.error == EINTR;
    if (sent == 0 || !full) return {sent == 0 ? -1 : static_cast<long>(sent), part.error};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {static_cast<long>(sent), ETIMEDOUT};
    pollfd entry{tcp.Fd(), POLLOUT, 0};
    ::poll(&entry, 1, static_cast<int>(left.count()));
  }
  return {static_cast<long>(sent), sent == length ? 0 : ETIMEDOUT};
}

void MainDialog::CloseTcpAfterCutSend(const IoResult& sent, size_t length) {
  // Anything sent after a cut line would join it into a command nobody gave: the link
  // closes, and the status line says why.
  const std::string why = sent.error == ETIMEDOUT ? Format("did not take the rest within %d ms", kTcpFinishSendMs)
                                                  : Format("failed: %s", std::strerror(sent.error));
  CloseLinks();
  m_reporter.StatusPrintf("TCP link closed: only %ld of %zu bytes of a send went, and the peer %s", sent.count, length,
                          why.c_str());
}

void MainDialog::SendHello() {
  // A replayed UDP or serial link keeps the greeting; a replayed TCP link has neither.
  if (m_impl->replayKind != CaptureLink::Tcp &&
      KeepReplayWrite(m_impl->replayKind, kHello, sizeof kHello - 1, m_net.g_udpPeer)) {
    return;
  }
  if (m_impl->udp.IsOpen()) {
    const IoResult sent = m_impl->udp.SendTo(m_net.g_udpPeer, kHello, sizeof kHello - 1);
    RecordOut(m_impl->link, kHello, sent, m_net.g_udpPeer);
    if (!sent.ok()) m_reporter.ReportSocketError(sent.error, " UDP Send to() failed: ");
  } else if (m_impl->serial.IsOpen()) {
    const IoResult written = m_impl->serial.Write(kHello, sizeof kHello - 1);
    RecordOut(m_impl->link, kHello, written);
    if (!written.ok()) m_reporter.ReportSerialError(written.error, " Serial write failed: ");
  } else {
    m_reporter.MessageBoxPrintf("No opened serial or UDP connection");
  }
}

void MainDialog::SendGoodbye() {
  // Only the UDP port; with none open the send fails on the closed socket.
  if (m_impl->replayKind == CaptureLink::Udp && KeepReplayWrite(CaptureLink::Udp, kGoodbye, sizeof kGoodbye - 1,
                                                                m_net.g_udpPeer)) {
    return;
  }
  const IoResult sent = m_impl->udp.SendTo(m_net.g_udpPeer, kGoodbye, sizeof kGoodbye - 1);
  if (m_impl->udp.IsOpen()) RecordOut(m_impl->link, kGoodbye, sent, m_net.g_udpPeer);
  if (!sent.ok()) m_reporter.ReportSocketError(sent.error, " UDP Send to() failed: ");
}

bool MainDialog::UdpSenderIsOpen() const { return m_impl->sender.IsOpen(); }

void MainDialog::CloseUdpSender() { m_impl->sender.Close(); }

int MainDialog::CreateUdpSender() { return m_impl->sender.Create(); }

IoResult MainDialog::SendFromUdpSender(const Ipv4Endpoint& to, const void* data, size_t length) {
  const IoResult sent = m_impl->sender.SendTo(to, data, length);
  RecordOut(kUdpSenderInterface, data, sent, to);
  return sent;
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
  if (m_impl->recorder.IsOpen()) {
    RecordChunk(CaptureDirection::In, data, static_cast<size_t>(length), m_impl->link, m_net.g_udpPeer);
  }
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
  // What the round recorded so far is on disk before a box can hold the round up.
  ReportRecordingError(m_impl->recorder.Flush());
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

// ---- Record and replay ----

bool MainDialog::StartRecording(const std::string& path) {
  StopRecording();
  m_impl->recordingFailure.clear();
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  const auto wallUs = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(wall).count());
  const std::string error = m_impl->recorder.Open(path, wallUs, SteadyClockUs());
  if (!error.empty()) {
    m_reporter.StatusPrintf("Recording to %s failed: %s", path.c_str(), error.c_str());
    emit RecordingChanged();
    return false;
  }
  m_reporter.StatusPrintf("Recording to %s", path.c_str());
  emit RecordingChanged();
  return true;
}

void MainDialog::StopRecording() {
  CaptureWriter& recorder = m_impl->recorder;
  if (!recorder.IsOpen()) return;
  ReportRecordingError(recorder.Flush());
  if (!recorder.IsOpen()) return;  // the write failed and said so
  recorder.Close();
  m_reporter.StatusPrintf("Recording to %s stopped: %llu records", recorder.Path().c_str(),
                          static_cast<unsigned long long>(recorder.RecordCount()));
  emit RecordingChanged();
}

MainDialog::RecordingStatus MainDialog::Recording() const {
  const CaptureWriter& recorder = m_impl->recorder;
  return {recorder.IsOpen(), recorder.Path(), recorder.RecordCount(), m_impl->recordingFailure};
}

void MainDialog::RecordChunk(CaptureDirection direction, const void* data, size_t length,
                             const CaptureInterface& link, const Ipv4Endpoint& peer) {
  CaptureWriter& recorder = m_impl->recorder;
  if (!recorder.IsOpen()) return;
  CaptureRecord& record = m_impl->recordMeta;  // reused: no allocation per record
  record.link = link.link;
  record.direction = direction;
  record.peer = peer;
  record.localPort = link.link == CaptureLink::Udp && &link != &kUdpSenderInterface ? m_impl->udpLocalPort : 0;
  record.pageId = m_currentPageId;
  record.round = m_impl->round;
  // Within a read round the records wait for its end and go in one write; anything
  // else (a click's send, a page's timer) is written at once.
  const bool inRound = m_impl->poll.Busy();
  const std::string error = recorder.Write(link, record, std::string_view(static_cast<const char*>(data), length),
                                           SteadyClockUs(), inRound);
  ReportRecordingError(error);
}

void MainDialog::ReportRecordingError(const std::string& error) {
  if (error.empty()) return;
  // A full disk or a lost file ends the recording, said once; the link goes on.
  const CaptureWriter& recorder = m_impl->recorder;
  m_impl->recordingFailure = Format("Recording to %s stopped after %llu records: %s", recorder.Path().c_str(),
                                    static_cast<unsigned long long>(recorder.RecordCount()), error.c_str());
  m_reporter.StatusPrintf("%s", m_impl->recordingFailure.c_str());
  emit RecordingChanged();
}

void MainDialog::RecordOut(const CaptureInterface& link, const void* data, const IoResult& result,
                           const Ipv4Endpoint& peer) {
  if (!m_impl->recorder.IsOpen() || !result.ok() || result.count <= 0) return;
  RecordChunk(CaptureDirection::Out, data, static_cast<size_t>(result.count), link, peer);
}

bool MainDialog::KeepReplayWrite(CaptureLink link, const void* data, size_t length, const Ipv4Endpoint& peer) {
  if (!ReplayActive() || link != m_impl->replayKind) return false;
  CaptureRecord record;
  record.link = link;
  record.direction = CaptureDirection::Out;
  record.peer = peer;
  record.pageId = m_currentPageId;
  record.round = m_impl->round;
  record.bytes.assign(static_cast<const char*>(data), length);
  // Kept for comparison up to a bound; a long replay does not grow without end.
  if (m_impl->replayWrites.size() < kMaxKeptReplayWrites) m_impl->replayWrites.push_back(std::move(record));
  RecordOut(m_impl->link, data, IoResult{static_cast<long>(length), 0}, peer);
  return true;
}

bool MainDialog::ReplayActive() const { return m_impl->replay.IsOpen(); }
bool MainDialog::ReplayFinished() const { return m_impl->replayFinished; }

int MainDialog::ReplayRecordedPage() const {
  const ReplayLink& replay = m_impl->replay;
  for (const CaptureRecord& record : replay.Contents().records) {
    if (record.direction == CaptureDirection::In) return record.pageId;
  }
  return 0;
}
const std::vector<CaptureRecord>& MainDialog::ReplayWrites() const { return m_impl->replayWrites; }

void MainDialog::RememberLiveLink() {
  Impl* impl = m_impl.get();
  LiveLink& live = impl->liveBeforeReplay;
  // A replay replacing a replay keeps the live link the first one replaced.
  if (impl->replay.IsOpen()) return;
  live = {};
  if (impl->udp.IsOpen()) {
    live.kind = LiveKind::Udp;
    live.port = impl->udpLocalPort;
  } else if (impl->tcp.IsOpen() && impl->poll.Watching()) {
    live.kind = LiveKind::Tcp;
  } else if (impl->serial.IsOpen()) {
    live.kind = LiveKind::Serial;
  }
  if (live.kind == LiveKind::Tcp) {
    // The peer the link was opened to: the interface names it as IP:PORT.
    const std::string& peer = impl->link.name;
    const size_t colon = peer.rfind(':');
    live.ip = ParseDottedAddress(peer.substr(0, colon));
    live.port = static_cast<uint16_t>(std::atoi(peer.c_str() + colon + 1));
  }
  live.serialPath = impl->serialPath;
  live.serialName = m_serialName;
  live.serialSettings = impl->serialSettings;
}

void MainDialog::ReopenLiveLink() {
  Impl* impl = m_impl.get();
  const LiveLink live = impl->liveBeforeReplay;
  impl->liveBeforeReplay = {};
  if (live.kind == LiveKind::None) return;
  const std::string text = LiveLinkText(live);
  // The link as it was: the same port, peer or device with the same settings; the
  // address and port boxes show it again.
  switch (live.kind) {
    case LiveKind::Udp:
    case LiveKind::Tcp: {
      const uint32_t ip = live.kind == LiveKind::Tcp ? live.ip : m_remoteIp;
      SetRemoteAddress(ip, live.port);
      if (live.kind == LiveKind::Udp) {
        OpenUdp();
      } else {
        OpenTcp();
      }
      break;
    }
    case LiveKind::Serial: {
      CloseLinks();
      m_serialName = live.serialName;
      impl->serialPath = live.serialPath;
      impl->serialSettings = live.serialSettings;
      const SerialLink::OpenResult result = impl->serial.Open(live.serialPath, live.serialSettings);
      if (result.status != SerialLink::OpenStatus::Ok) {
        m_reporter.StatusPrintf("The replay is over; the %s it replaced did not open again: %s", text.c_str(),
                                std::strerror(result.error));
        return;
      }
      impl->link = SerialInterface(live.serialPath, live.serialSettings);
      StartSerialReceive();
      break;
    }
    case LiveKind::None: break;
  }
  if (LinkReceiving()) {
    m_reporter.StatusPrintf("The replay is over; the %s it replaced is open again", text.c_str());
  } else {
    m_reporter.StatusPrintf("The replay is over; the %s it replaced did not open again (see above)", text.c_str());
  }
}

void MainDialog::StopReplay() {
  Impl* impl = m_impl.get();
  if (!impl->replay.IsOpen()) return;
  if (!impl->replayFinished) {
    m_reporter.StatusPrintf("Replay %s stopped: %zu of %zu records replayed", impl->replay.Path().c_str(),
                            impl->replay.Replayed(), impl->replay.InboundCount());
  }
  EndReplay();
}

void MainDialog::EndReplay() {
  // What the page kept for the display tick is written before the link changes.
  m_impl->refresh.stop();
  if (m_pageDepth == 0) DisplayTick();
  CloseLinks();
  ReopenLiveLink();
  emit ReplayChanged();
}

MainDialog::ReplayProgress MainDialog::ReplayProgressNow() const {
  const ReplayLink& replay = m_impl->replay;
  if (!replay.IsOpen()) return {};
  return {replay.Replayed(), replay.InboundCount()};
}

bool MainDialog::OpenReplay(const std::string& path, ReplayPace pace) {
  RememberLiveLink();
  const std::string closed = LiveLinkText(m_impl->liveBeforeReplay);
  CloseLinks();
  Impl* impl = m_impl.get();
  impl->replayWrites.clear();
  if (const std::string error = impl->replay.Open(path, pace); !error.empty()) {
    m_reporter.StatusPrintf("Replay %s failed: %s", path.c_str(), error.c_str());
    ReopenLiveLink();
    emit ReplayChanged();
    return false;
  }
  const std::string paceText = PaceText(pace);
  // The live link the replay takes the place of is named: it comes back at the end.
  const std::string replacing = closed.empty() ? std::string() : "; the " + closed + " is closed until it ends";
  if (impl->replay.Damage().empty()) {
    m_reporter.StatusPrintf("Replay %s: %zu records, pace %s%s", path.c_str(), impl->replay.InboundCount(),
                            paceText.c_str(), replacing.c_str());
  } else {
    m_reporter.StatusPrintf("Replay %s: %zu records, pace %s; the file is %s%s", path.c_str(),
                            impl->replay.InboundCount(), paceText.c_str(), impl->replay.Damage().c_str(),
                            replacing.c_str());
  }
  emit ReplayChanged();
  const CaptureRecord& first = impl->replay.Contents().records.front();
  impl->replayKind = first.link;
  if (pace.stepped) {
    impl->replayClockStartUs = PageClockUs();
    impl->replayFirstRecordUs = first.timeUs;
    impl->replayClock = true;
  }
  StartLinkTimer(first.link == CaptureLink::Serial ? kSerialTickMs : kNetworkTickMs);
  impl->replay.Start();
  impl->poll.WatchSignalled([this, impl] {
    ReplayLink& replay = impl->replay;
    if (!replay.IsOpen() || replay.AtEnd()) return ReceivePoll::RoundEnd::Quiet;
    // Woken early (a box closed, a stray wake): wait for the round's time.
    if (const int64_t waitMs = replay.MsUntilDue(); waitMs > 0) {
      impl->replayTimer.start(static_cast<int>(waitMs));
      return ReceivePoll::RoundEnd::Drained;
    }
    ++impl->round;
    const std::vector<CaptureRecord> records = replay.TakeRound();
    if (impl->replayClock && !records.empty()) StepPageClock(records.front().timeUs);
    for (const CaptureRecord& record : records) {
      // A stream chunk goes in the live read's size; a datagram is cut as a live read cuts it.
      const bool datagram = record.link == CaptureLink::Udp;
      const size_t most = datagram ? kDatagramBytes : kStreamReadBytes;
      impl->replayKind = record.link;
      impl->link = replay.InterfaceOf(record);
      if (datagram) m_net.g_udpPeer = record.peer;
      impl->udpLocalPort = record.localPort;
      const std::string& bytes = record.bytes;  // the round's own copy: the page may close the replay
      for (size_t at = 0; at < bytes.size() && replay.IsOpen(); at += most) {
        const size_t n = std::min(most, bytes.size() - at);
        std::memcpy(impl->m_rxBuffer.data(), bytes.data() + at, n);
        Dispatch(impl->m_rxBuffer.data(), static_cast<int>(n));
        if (datagram) break;
      }
      if (!replay.IsOpen()) return ReceivePoll::RoundEnd::Quiet;
    }
    if (replay.AtEnd()) {
      impl->replayFinished = true;
      // What the page kept for the display tick shows now, before the status that
      // says the replay ended: a host may end with the replay.
      impl->refresh.stop();
      DisplayTick();
      m_reporter.StatusPrintf("Replay %s ended: %zu records replayed", replay.Path().c_str(), replay.Replayed());
      emit ReplayEnded();
      // The live link the replay replaced opens again once this round has returned.
      if (impl->liveBeforeReplay.kind != LiveKind::None) {
        QTimer::singleShot(0, this, [this] {
          if (m_impl->replay.IsOpen() && m_impl->replayFinished) EndReplay();
        });
      } else {
        emit ReplayChanged();
      }
      return ReceivePoll::RoundEnd::Quiet;
    }
    if (replay.Pace().stepped) {
      // Every round is shown before the next one is read.
      impl->refresh.stop();
      DisplayTick();
    }
    const int64_t waitMs = replay.MsUntilDue();
    if (waitMs <= 0) return ReceivePoll::RoundEnd::MoreWaiting;  // the event loop runs in between
    impl->replayTimer.start(static_cast<int>(waitMs));
    return ReceivePoll::RoundEnd::Drained;
  });
  return true;
}

}  // namespace ondrel
