#include "shell/main_dialog.h"

#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "link/file_viewer.h"
#include "link/local_addresses.h"
#include "link/net_util.h"
#include "link/tcp_link.h"
#include "link/udp_link.h"

namespace ondrel {
namespace {

constexpr int kTcpConnectTimeoutMs = 3000;  // the window may not freeze for longer
constexpr int kPingWaitMs = 100;
constexpr size_t kShownLocalAddresses = 5;

constexpr char kHello[] = "Hello World\n";
constexpr char kGoodbye[] = "Goodbye World\n";

}  // namespace

MainDialogModel::MainDialogModel(QObject* parent)
    : QObject(parent), m_window(Template()), m_session(*this), m_records([this] { return PageClockUs(); }) {
  m_refresh.setSingleShot(true);
  connect(&m_refresh, &QTimer::timeout, this, &MainDialogModel::DisplayTick);
  m_window.SetNotice([this](Window::Notice notice) { OnWindowNotice(notice); });
  m_wakeUp.setSingleShot(true);
  m_wakeUp.setTimerType(Qt::PreciseTimer);  // pages pace bytes a millisecond apart
  connect(&m_wakeUp, &QTimer::timeout, this, &MainDialogModel::WakeUpPage);
}

MainDialogModel::~MainDialogModel() {
  CloseLinks();
  m_session.Sender().Close();
  m_reporter.SetSink(nullptr);
}

void MainDialogModel::AddSerialDevice(const std::string& path) {
  if (path.empty()) return;
  if (std::find(m_namedDevices.begin(), m_namedDevices.end(), path) != m_namedDevices.end()) return;
  m_namedDevices.push_back(path);
  if (SerialPortIndex(path) >= 0) return;  // the scan lists it already
  m_ports.push_back({path, path});
  m_window.AddItem(kIdPort, path);
}

int MainDialogModel::SerialPortIndex(const std::string& device) const {
  for (size_t i = 0; i < m_ports.size(); ++i) {
    if (m_ports[i].path == device || m_ports[i].name == device) return static_cast<int>(i);
  }
  return -1;
}

void MainDialogModel::RequestWakeUp(uint32_t delayMs) {
  if (m_wakeUp.isActive() && m_wakeUp.remainingTime() <= static_cast<int64_t>(delayMs)) return;
  m_wakeUp.start(static_cast<int>(std::min<uint32_t>(delayMs, 24u * 3600u * 1000u)));
}

void MainDialogModel::WakeUpPage() {
  if (m_currentPage == nullptr || m_currentPage->window() == nullptr) return;
  if (m_receivePaused) {
    // A box opened from a page handler is up: the page is not entered meanwhile.
    m_wakeUp.start(kSerialTickMs);
    return;
  }
  ++m_pageDepth;
  m_currentPage->OnTimer(*this);
  --m_pageDepth;
}

void MainDialogModel::OnWindowNotice(Window::Notice notice) {
  if (m_tickMs == 0) return;  // no link: the host shows changes after each event
  if (notice == Window::Notice::ListBacklog) {
    m_drainSoon = true;
  } else if (!m_refresh.isActive()) {
    m_refresh.start(m_tickMs);
  }
}

void MainDialogModel::DisplayTick() {
  if (m_pageDepth > 0) {
    // A page handler is still running (its box is up): its values come a tick later.
    m_refresh.start(m_tickMs > 0 ? m_tickMs : kSerialTickMs);
    return;
  }
  if (m_currentPage != nullptr) m_currentPage->DisplayTick(*this);
  emit RefreshDue();
  // A host that left changes in the model hears of the next one again.
  m_window.ReArmNotice();
  if (m_currentPage != nullptr && m_currentPage->window() != nullptr) m_currentPage->window()->ReArmNotice();
}

void MainDialogModel::WaitUs(uint32_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

uint64_t MainDialogModel::PageClockUs() const {
  if (!m_replayClock) m_pageClockUs = std::max(m_pageClockUs, LinkSession::MonotonicUs() + m_pageClockOffsetUs);
  return m_pageClockUs;
}

void MainDialogModel::OnReplayRound(uint64_t recordedUs) {
  m_records.OnReplayRound(recordedUs);
  if (!m_replayClock) return;
  const uint64_t since = recordedUs > m_replayFirstRecordUs ? recordedUs - m_replayFirstRecordUs : 0;
  m_pageClockUs = std::max(m_pageClockUs, m_replayClockStartUs + since);
}

void MainDialogModel::EndReplayClock() {
  if (!m_replayClock) return;
  m_replayClock = false;
  const uint64_t now = LinkSession::MonotonicUs();
  if (m_pageClockUs > now + m_pageClockOffsetUs) m_pageClockOffsetUs = m_pageClockUs - now;
}

void MainDialogModel::OnInitDialog() {
  ShowSelectedPage(0);
  ListComPorts();
  m_window.SetSelection(kIdDataBits, m_serialChoice.dataBitsIndex);
  m_window.SetSelection(kIdStopBits, m_serialChoice.stopBitsIndex);
  m_window.SetSelection(kIdParity, m_serialChoice.parityIndex);
  m_window.SetSelection(kIdSpeed, m_serialChoice.speedIndex);
  m_window.SetSelection(kIdPort, m_serialChoice.portIndex);
  m_remoteIp = kLoopbackIp;
  m_net.remoteIp = kLoopbackIp;
  m_window.SetText(kIdRemoteIp, DottedAddress(m_remoteIp));
  m_reporter.SetSink(this);  // the status line is known from here on
  m_remotePort = kDefaultRemotePort;
  m_window.SetText(kIdRemotePort, Format("%d", m_remotePort));
  ShowLocalAddresses();
}

void MainDialogModel::ShowSelectedPage(int tab) {
  const PageTableEntry* entry = nullptr;
  if (tab >= 0 && tab < static_cast<int>(kPageCount)) entry = &kPageTable[static_cast<size_t>(tab)];
  if (entry == nullptr) return;
  m_currentTab = tab;
  m_currentPageId = entry->pageId;  // the next chunk goes to the new page
  m_wakeUp.stop();                  // asked for by the page that goes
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
  m_records.ShowPage(m_currentPage);
  emit PageChanged();
}

void MainDialogModel::OnMainEvent(const ControlEvent& event) {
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
        m_net.remoteIp = m_remoteIp;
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
    case EventKind::SliderReleased: return;
  }
}

void MainDialogModel::OnPageEvent(const ControlEvent& event) {
  if (m_currentPage == nullptr || m_currentPage->window() == nullptr) return;
  ++m_pageDepth;
  m_currentPage->OnEvent(*this, event);
  --m_pageDepth;
}

void MainDialogModel::StopAllIfOscOut() {
  if (m_currentPage != nullptr && m_currentPage->SupportsStopAll()) m_currentPage->StopAll(*this);
}

void MainDialogModel::OnCancel() {
  m_session.CloseSerialPort();
  QThread::msleep(20);  // lets the driver finish what was written last
}

// ---- Opening the links ----

void MainDialogModel::CloseLinks() {
  m_session.Close();
  EndReplayClock();
  StopDisplayTick();
}

void MainDialogModel::StartReading() {
  StartLinkTimer(m_session.IsOpen(CaptureLink::Serial) ? kSerialTickMs : kNetworkTickMs);
  m_session.StartReading();
}

void MainDialogModel::ListComPorts() {
  m_ports = ListSerialPorts(m_namedDevices);
  std::vector<std::string> names;
  names.reserve(m_ports.size());
  for (const SerialPortEntry& entry : m_ports) names.push_back(entry.name);
  m_window.SetItems(kIdPort, std::move(names));  // leaves no entry chosen; m_portIndex stays
}

bool MainDialogModel::ChosenSerialPort(SerialPortEntry& port, SerialSettings& settings) {
  const int index = m_serialChoice.portIndex;
  if (index < 0 || index >= static_cast<int>(m_ports.size())) {
    // The list has no such entry (nothing found, or fewer ports since a rescan):
    // say so rather than open whatever an older list held there.
    m_reporter.MessageBoxPrintf("No serial port is listed at entry %d; press Rescan and choose a port\n", index + 1);
    return false;
  }
  port = m_ports[static_cast<size_t>(index)];
  const Control* speedBox = m_window.Find(kIdSpeed);
  if (speedBox != nullptr && m_serialChoice.speedIndex >= 0 &&
      m_serialChoice.speedIndex < static_cast<int>(speedBox->items.size())) {
    settings.bitsPerSecond = std::atoi(speedBox->items[static_cast<size_t>(m_serialChoice.speedIndex)].c_str());
  }
  settings.dataBits = m_serialChoice.dataBitsIndex + 4;
  settings.stopBitsIndex = m_serialChoice.stopBitsIndex;
  settings.parityIndex = m_serialChoice.parityIndex;
  return true;
}

void MainDialogModel::OpenSerial() {
  CloseLinks();
  SerialPortEntry port;
  SerialSettings settings;
  if (!ChosenSerialPort(port, settings)) {
    m_reporter.MessageBoxPrintf("Open Serial Port failed");
    return;
  }
  m_serialName = port.name;
  auto serial = std::make_unique<SerialLink>();
  const Result<SerialOpened> opened = serial->Open(port.path, settings);
  if (!opened.ok()) {
    switch (opened.value().step) {
      case SerialOpenStep::Open:
        m_reporter.MessageBoxPrintf("Error Opening port %s\n", m_serialName.c_str());
        m_reporter.ShowLastError("Could not open port", opened.error());
        break;
      case SerialOpenStep::ReadSettings:
        m_reporter.MessageBoxPrintf("Error getting Device Control Block port %s, protocol not set\n",
                                    m_serialName.c_str());
        break;
      case SerialOpenStep::ApplySettings:
      case SerialOpenStep::Done:
        m_reporter.MessageBoxPrintf("Error setting Device Control Block port %s, protocol not set\n",
                                    m_serialName.c_str());
        break;
    }
    m_reporter.MessageBoxPrintf("Open Serial Port failed");
    return;
  }
  m_serialNotHeld = SettingsNotHeld(settings, opened.value().held);
  m_session.Adopt(std::move(serial));
  StartReading();
  // Settings the device kept otherwise are named; the port stays open.
  if (m_serialNotHeld.empty()) {
    m_reporter.StatusPrintf("Open Serial Port %s OK", m_serialName.c_str());
  } else {
    m_reporter.StatusPrintf("Open Serial Port %s OK, but the device did not hold: %s", m_serialName.c_str(),
                            m_serialNotHeld.c_str());
  }
}

void MainDialogModel::OpenTcp() {
  CloseLinks();
  m_reporter.StatusPrintf("Opening TCP Connection");
  auto created = std::make_unique<TcpLink>();
  if (const Status made = created->Create(); !made.ok()) {
    m_reporter.ReportSocketError(made.error(), " TCP Socket creating failed");
    return;
  }
  TcpLink& tcp = m_session.Adopt(std::move(created));
  if (const Status connected = tcp.Connect(Ipv4Endpoint{m_remoteIp, m_remotePort}, kTcpConnectTimeoutMs);
      !connected.ok()) {
    // The unconnected socket stays until the next open closes it.
    m_reporter.ReportSocketError(connected.error(), " TCP Socket - Host 0x%8x., port %d could not be connected ",
                                 m_remoteIp, m_remotePort);
    return;
  }
  m_reporter.StatusPrintf("Opened TCP connection on port %d, host 0x%8x OK\n", m_remotePort, m_remoteIp);
  StartReading();
  m_reporter.StatusPrintf("Open TCP Port %d OK on address %8x", m_remotePort, m_remoteIp);
  m_reporter.MessageBoxPrintf("Opened TCP Port OK");
}

void MainDialogModel::OpenUdp() {
  CloseLinks();
  auto created = std::make_unique<UdpLink>();
  if (const Status made = created->Create(); !made.ok()) {
    m_reporter.ReportSocketError(made.error(), " UDP Socket socket() failed ");
    return;
  }
  UdpLink& udp = m_session.Adopt(std::move(created));
  if (m_remoteIp != kLoopbackIp && !LocalHostNameResolves()) {
    m_reporter.ReportSocketError(0, " Gethostbyname failed ");
    return;
  }
  m_net.udpPeer = Ipv4Endpoint{m_remoteIp, m_remotePort};
  udp.EnlargeReceiveBuffer();
  if (const Status bound = udp.Bind(m_remotePort); !bound.ok()) {
    m_reporter.ReportSocketError(bound.error(), " UDP Socket bind() failed: ");
    m_session.Close();
    m_reporter.MessageBoxPrintf("Failed to bind, port already in use?");
    return;
  }
  if (const Status nonBlocking = udp.MakeNonBlocking(); !nonBlocking.ok()) {
    m_reporter.ReportSocketError(nonBlocking.error(), " UDP Socket  Failed to set socket to non blocking ");
  }
  StartReading();
  m_reporter.StatusPrintf("Open UDP Port %d OK on address %8x", m_remotePort, m_remoteIp);
}

bool MainDialogModel::OpenReplay(const std::string& path, ReplayPace pace) {
  RememberLiveLink();
  const std::string closed = LiveLinkText(m_liveBeforeReplay);
  CloseLinks();
  ReplayLink& replay = m_session.AdoptReplay(std::make_unique<ReplayLink>());
  if (const Status opened = replay.Open(path, pace); !opened.ok()) {
    m_reporter.StatusPrintf("Replay %s failed: %s", path.c_str(), opened.message().c_str());
    ReopenLiveLink();
    emit ReplayChanged();
    return false;
  }
  const std::string paceText = PaceText(pace);
  // The live link the replay takes the place of is named: it comes back at the end.
  const std::string replacing = closed.empty() ? std::string() : "; the " + closed + " is closed until it ends";
  if (replay.Damage().empty()) {
    m_reporter.StatusPrintf("Replay %s: %zu records, pace %s%s", path.c_str(), replay.InboundCount(), paceText.c_str(),
                            replacing.c_str());
  } else {
    m_reporter.StatusPrintf("Replay %s: %zu records, pace %s; the file is %s%s", path.c_str(), replay.InboundCount(),
                            paceText.c_str(), replay.Damage().c_str(), replacing.c_str());
  }
  emit ReplayChanged();
  if (pace.stepped) {
    m_replayClockStartUs = PageClockUs();
    m_replayFirstRecordUs = replay.Contents().records.front().timeUs;
    m_replayClock = true;
  }
  StartLinkTimer(replay.Kind() == CaptureLink::Serial ? kSerialTickMs : kNetworkTickMs);
  m_records.StartReplay();
  m_session.StartReading();
  return true;
}

std::string MainDialogModel::LiveLinkText(const LiveLink& live) {
  switch (live.kind) {
    case LiveLink::Kind::Udp: return Format("UDP port %d", live.peer.port);
    case LiveLink::Kind::Tcp: return Format("TCP link to %s:%d", DottedAddress(live.peer.ip).c_str(), live.peer.port);
    case LiveLink::Kind::Serial: return Format("serial port %s", live.serialName.c_str());
    case LiveLink::Kind::None: break;
  }
  return {};
}

MainDialogModel::LiveLink MainDialogModel::CurrentLiveLink() const {
  LiveLink live;
  const Link* link = m_session.IsOpen() ? m_session.Current() : nullptr;
  if (link != nullptr && link->Kind() == CaptureLink::Udp) {
    live.kind = LiveLink::Kind::Udp;
    live.peer.port = link->LocalPort();
  } else if (const auto* tcp = dynamic_cast<const TcpLink*>(link); tcp != nullptr && m_session.Reading()) {
    live.kind = LiveLink::Kind::Tcp;
    live.peer = tcp->Peer();
  } else if (const auto* serial = dynamic_cast<const SerialLink*>(link)) {
    live.kind = LiveLink::Kind::Serial;
    live.serialPath = serial->Path();
    live.serialName = m_serialName;
    live.serialSettings = serial->Settings();
  }
  return live;
}

void MainDialogModel::RememberLiveLink() {
  // A replay replacing a replay keeps the live link the first one replaced.
  if (m_session.Replaying()) return;
  m_liveBeforeReplay = CurrentLiveLink();
}

std::string MainDialogModel::OpenLinkText() const {
  if (!m_session.IsOpen()) return {};
  if (m_session.Replaying()) return "replay";
  const std::string text = LiveLinkText(CurrentLiveLink());
  // A TCP link is open but not read until its connect succeeds.
  return text.empty() ? std::string("TCP link (connecting)") : text;
}

void MainDialogModel::ReopenLiveLink() {
  const LiveLink live = m_liveBeforeReplay;
  m_liveBeforeReplay = {};
  if (live.kind == LiveLink::Kind::None) return;
  const std::string text = LiveLinkText(live);
  // The link as it was: the same port, peer or device with the same settings; the
  // address and port boxes show it again.
  switch (live.kind) {
    case LiveLink::Kind::Udp:
      SetRemoteAddress(m_remoteIp, live.peer.port);
      OpenUdp();
      break;
    case LiveLink::Kind::Tcp:
      SetRemoteAddress(live.peer.ip, live.peer.port);
      OpenTcp();
      break;
    case LiveLink::Kind::Serial: {
      CloseLinks();
      m_serialName = live.serialName;
      auto serial = std::make_unique<SerialLink>();
      const Result<SerialOpened> opened = serial->Open(live.serialPath, live.serialSettings);
      if (!opened.ok()) {
        m_reporter.StatusPrintf("The replay is over; the %s it replaced did not open again: %s", text.c_str(),
                                std::strerror(opened.error()));
        return;
      }
      m_session.Adopt(std::move(serial));
      StartReading();
      break;
    }
    case LiveLink::Kind::None: break;
  }
  if (LinkReceiving()) {
    m_reporter.StatusPrintf("The replay is over; the %s it replaced is open again", text.c_str());
  } else {
    m_reporter.StatusPrintf("The replay is over; the %s it replaced did not open again (see above)", text.c_str());
  }
}

void MainDialogModel::StopReplay() {
  if (!m_session.Replaying()) return;
  if (!m_session.ReplayFinished()) {
    const ReplayLink& replay = *m_session.Replay();
    m_reporter.StatusPrintf("Replay %s stopped: %zu of %zu records replayed", replay.Path().c_str(), replay.Replayed(),
                            replay.InboundCount());
  }
  EndReplay();
}

void MainDialogModel::EndReplay() {
  // What the page kept for the display tick is written before the link changes.
  m_refresh.stop();
  if (m_pageDepth == 0) DisplayTick();
  CloseLinks();
  ReopenLiveLink();
  emit ReplayChanged();
}

MainDialogModel::ReplayProgress MainDialogModel::ReplayProgressNow() const {
  if (!m_session.Replaying()) return {};
  return {m_session.Replay()->Replayed(), m_session.Replay()->InboundCount()};
}

int MainDialogModel::ReplayRecordedPage() const {
  if (const ReplayLink* replay = m_session.Replay()) {
    for (const CaptureRecord& record : replay->Contents().records) {
      if (record.direction == CaptureDirection::In) return record.pageId;
    }
  }
  return 0;
}

void MainDialogModel::OpenUdpSender() {
  UdpSender& sender = m_session.Sender();
  sender.Close();
  if (const Status made = sender.Create(); !made.ok()) {
    m_reporter.ReportSocketError(made.error(), " UDP Socket Send socket() failed ");
    return;
  }
  if (m_remoteIp != kLoopbackIp && !LocalHostNameResolves()) {
    m_reporter.ReportSocketError(0, " Gethostbyname failed ");
    return;
  }
  m_net.udpSendAddress = Ipv4Endpoint{m_remoteIp, m_remotePort};
  m_reporter.StatusPrintf("Open UDP Send Port %d OK on address %8x", m_remotePort, m_remoteIp);
  m_net.udpSendEnabled = true;
}

void MainDialogModel::Ping() {
  const Result<bool> answered = m_pinger.Ping(m_remoteIp, kPingWaitMs);
  if (!answered.ok()) m_reporter.StatusPrintf("socket() fail %d", answered.error());
  m_reporter.MessageBoxPrintf(answered.value() ? "Computer responded" : "No Response from computer");
}

void MainDialogModel::ShowLocalAddresses() {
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

void MainDialogModel::SetRemoteAddress(uint32_t ip, uint16_t port) {
  m_remoteIp = ip;
  m_remotePort = port;
  m_window.SetText(kIdRemoteIp, DottedAddress(ip));
  m_window.SetText(kIdRemotePort, Format("%d", port));
}

// ---- What the open link did ----

void MainDialogModel::StartLinkTimer(int periodMs) {
  ++m_linkGeneration;  // every open comes here
  m_records.StartLive();
  m_tickMs = periodMs;
  // Changes made before the link opened were shown after their event; from here on
  // the first change of each tick starts it.
  m_window.ReArmNotice();
  if (m_currentPage != nullptr && m_currentPage->window() != nullptr) m_currentPage->window()->ReArmNotice();
}

void MainDialogModel::StopDisplayTick() {
  // What the page kept for the tick is written now: the host shows it after the
  // event that closed the link.
  if (m_tickMs != 0 && m_pageDepth == 0 && m_currentPage != nullptr) m_currentPage->DisplayTick(*this);
  m_tickMs = 0;
  m_drainSoon = false;
  m_refresh.stop();
}

void MainDialogModel::OnChunk(char* data, size_t length) {
  m_records.BeforeChunk(length);
  // The page on show was looked up when its tab was selected; a PageId without a
  // page leaves none, and the chunk is consumed.
  if (m_currentPage != nullptr) {
    ++m_pageDepth;
    m_currentPage->OnData(*this, data, static_cast<int>(length));
    --m_pageDepth;
    m_records.AfterChunk();
  }
  ++m_chunksReceived;
  // A page whose values held still records no change; the tick still comes, so that
  // a host can show that data arrives. Idle, nothing arms it.
  if (m_tickMs != 0 && !m_refresh.isActive()) m_refresh.start(m_tickMs);
  if (m_drainSoon) {
    // A list holds more lines than a tick should: show them now, between chunks.
    m_drainSoon = false;
    m_refresh.stop();
    DisplayTick();
  }
}

void MainDialogModel::RecordDecoded(std::span<const double> values) { m_records.OnRecord(values); }

void MainDialogModel::OnLinkGone() {
  StopDisplayTick();
  if (m_settings.serialReconnect) {
    m_session.StartReopening();
    m_reporter.StatusPrintf("Serial port %s is gone (unplugged?); it reopens when it is back", m_serialName.c_str());
  } else {
    m_reporter.StatusPrintf("Serial port %s is gone (unplugged?)", m_serialName.c_str());
  }
}

void MainDialogModel::OnLinkBack() {
  StartLinkTimer(kSerialTickMs);
  m_reporter.StatusPrintf("Serial port %s is back and open again", m_serialName.c_str());
}

void MainDialogModel::OnReplayStep() {
  // Every round is shown before the next one is read.
  m_refresh.stop();
  DisplayTick();
}

void MainDialogModel::OnLinkEnded(const std::string& why, bool replay) {
  // What arrived before the end (and what the page kept for the display tick) shows
  // now, before the status line that says so: a host may end with a replay.
  m_refresh.stop();
  DisplayTick();
  m_reporter.StatusPrintf("%s", why.c_str());
  if (!replay) return;
  emit ReplayEnded();
  // The live link the replay replaced opens again once this round has returned.
  if (m_liveBeforeReplay.kind != LiveLink::Kind::None) {
    QTimer::singleShot(0, this, [this] {
      if (m_session.Replaying() && m_session.ReplayFinished()) EndReplay();
    });
  } else {
    emit ReplayChanged();
  }
}

// ---- The links as pages use them ----

ByteCount MainDialogModel::WriteSerial(const void* data, size_t length) {
  return m_session.Write(CaptureLink::Serial, data, length);
}

ByteCount MainDialogModel::SendTcp(const void* data, size_t length) {
  const ByteCount sent = m_session.Write(CaptureLink::Tcp, data, length);
  if (sent.value() > 0 && sent.value() < length) {
    // Anything sent after a cut line would join it into a command nobody gave: the
    // link closes, and the status line says why.
    const std::string why = sent.error() == ETIMEDOUT
                                ? Format("did not take the rest within %d ms", TcpLink::kFinishSendMs)
                                : Format("failed: %s", std::strerror(sent.error()));
    CloseLinks();
    m_reporter.StatusPrintf("TCP link closed: only %ld of %zu bytes of a send went, and the peer %s",
                            static_cast<long>(sent.value()), length, why.c_str());
  }
  return sent;
}

void MainDialogModel::SendHello() {
  // On the open UDP or serial link (a replayed one keeps the greeting); a TCP link,
  // live or replayed, has neither.
  if (m_session.IsOpen(CaptureLink::Udp)) {
    const ByteCount sent = m_session.Write(CaptureLink::Udp, kHello, sizeof kHello - 1, m_net.udpPeer);
    if (!sent.ok()) m_reporter.ReportSocketError(sent.error(), " UDP Send to() failed: ");
  } else if (m_session.IsOpen(CaptureLink::Serial)) {
    const ByteCount written = m_session.Write(CaptureLink::Serial, kHello, sizeof kHello - 1, m_net.udpPeer);
    if (!written.ok()) m_reporter.ReportSerialError(written.error(), " Serial write failed: ");
  } else {
    m_reporter.MessageBoxPrintf("No opened serial or UDP connection");
  }
}

void MainDialogModel::SendGoodbye() {
  // Only the UDP port; with none open the send fails as on a closed socket.
  const ByteCount sent = m_session.Write(CaptureLink::Udp, kGoodbye, sizeof kGoodbye - 1, m_net.udpPeer);
  if (!sent.ok()) m_reporter.ReportSocketError(sent.error(), " UDP Send to() failed: ");
}

ByteCount MainDialogModel::SendFromUdpSender(const Ipv4Endpoint& to, const void* data, size_t length) {
  return m_session.SendFromSender(to, data, length);
}

void MainDialogModel::ViewFile(const std::string& path) {
  // The outcome arrives on the viewer's helper thread, possibly after this dialog is
  // gone: it is traced through a Reporter of its own, which touches no window.
  OpenFileInViewer(path, ViewerPrograms{}, [path](const ViewerResult& result) {
    if (result.outcome == ViewerResult::Outcome::NothingStarted) {
      Reporter().TracePrintf("No viewer could open %s", path.c_str());
    }
  });
}

// ---- Reporting ----

void MainDialogModel::ShowStatus(const std::string& text) {
  m_window.SetText(kIdStatus, text);
  emit StatusReported(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void MainDialogModel::ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon) {
  // A box opened from a page's receive entry stops reading until it closes; what
  // arrives meanwhile waits in the kernel or the port's buffer.
  // What the round recorded so far is on disk before a box can hold the round up.
  m_session.FlushRecording();
  const bool fromReceive = m_session.InReceiveEntry();
  if (fromReceive) {
    m_receivePaused = true;
    m_session.PauseReading();
  }
  emit MessageBoxReported(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  if (m_ui != nullptr) m_ui->ShowMessageBox(text, caption, icon);
  if (fromReceive) {
    m_receivePaused = false;
    m_session.ResumeReading();
  }
}

// ---- Recording ----

bool MainDialogModel::StartRecording(const std::string& path) {
  StopRecording();
  m_recordingFailure.clear();
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  const auto wallUs = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(wall).count());
  const Status opened = m_session.StartRecording(path, wallUs);
  if (opened.ok()) {
    m_reporter.StatusPrintf("Recording to %s", path.c_str());
  } else {
    m_reporter.StatusPrintf("Recording to %s failed: %s", path.c_str(), opened.message().c_str());
  }
  emit RecordingChanged();
  return opened.ok();
}

void MainDialogModel::StopRecording() {
  if (!m_session.StopRecording()) return;
  const CaptureWriter& recorder = m_session.Recorder();
  m_reporter.StatusPrintf("Recording to %s stopped: %llu records", recorder.Path().c_str(),
                          static_cast<unsigned long long>(recorder.RecordCount()));
  emit RecordingChanged();
}

MainDialogModel::RecordingStatus MainDialogModel::Recording() const {
  const CaptureWriter& recorder = m_session.Recorder();
  return {recorder.IsOpen(), recorder.Path(), recorder.RecordCount(), m_recordingFailure};
}

void MainDialogModel::OnRecordingFailed(const std::string& error) {
  // A full disk or a lost file ends the recording, said once; the link goes on.
  const CaptureWriter& recorder = m_session.Recorder();
  m_recordingFailure = Format("Recording to %s stopped after %llu records: %s", recorder.Path().c_str(),
                              static_cast<unsigned long long>(recorder.RecordCount()), error.c_str());
  m_reporter.StatusPrintf("%s", m_recordingFailure.c_str());
  emit RecordingChanged();
}

}  // namespace ondrel
