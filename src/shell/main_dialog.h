#pragma once
// The main dialog without its widgets: the model of its controls (template 102), the
// sixteen pages and the page on show, the PageHost that pages talk to, and the display
// tick. The links, the receive poll, recording and replay are the link session's;
// this object opens each transport and hands the chunks read to the page on show.
// The Qt window and the headless host both drive this one object, so a button in the
// window and a command of ondrel-cli run the same operation.
//
// Control model: a host writes user input into MainWindow() or the current page's
// window, then calls OnMainEvent / OnPageEvent. After every event and on every
// RefreshDue() signal it drains the windows' changes and shows them.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "capture/capture_format.h"
#include "dialog/window.h"
#include "link/icmp_pinger.h"
#include "link/link_session.h"
#include "link/replay_link.h"
#include "link/serial_link.h"
#include "pages/page.h"
#include "pages/page_table.h"
#include "shell/record_tap.h"

namespace ondrel {

// What the host shows that the model cannot: a modal message box.
class DialogUi {
 public:
  virtual ~DialogUi() = default;
  // Modal: returns when the user has closed the box.
  virtual void ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon) = 0;
};

class MainDialogModel : public QObject, public PageHost, private ReportSink, private LinkSession::Client {
  Q_OBJECT

 public:
  // Control ids of the main dialog (template 102).
  static constexpr int kIdCancel = 2;
  static constexpr int kIdSpeed = 1000;
  static constexpr int kIdPort = 1001;
  static constexpr int kIdDataBits = 1002;
  static constexpr int kIdStopBits = 1003;
  static constexpr int kIdParity = 1004;
  static constexpr int kIdOpenSerial = 1006;
  static constexpr int kIdRescan = 1007;
  static constexpr int kIdTab = 1013;
  static constexpr int kIdRemoteIp = 1123;
  static constexpr int kIdOpenTcp = 1124;
  static constexpr int kIdRemotePort = 1125;
  static constexpr int kIdOpenUdp = 1126;
  static constexpr int kIdIp1 = 1127;
  static constexpr int kIdIp2 = 1128;
  static constexpr int kIdStatus = 1131;
  static constexpr int kIdSendUdp = 1135;
  static constexpr int kIdPing = 1260;

  static constexpr int kSerialTickMs = 30;
  static constexpr int kNetworkTickMs = 15;

  explicit MainDialogModel(QObject* parent = nullptr);
  ~MainDialogModel() override;

  // Serial devices the user names (--port DEVICE), listed after the scanned ones.
  void AddSerialDevice(const std::string& path);
  void SetUi(DialogUi* ui) { m_ui = ui; }

  // OnInitDialog's steps: pages, ASCII on show, ports, 127.0.0.1:55535, local addresses.
  void OnInitDialog();

  static const DialogTemplate& Template();
  Window& MainWindow() { return m_window; }
  PageSet& Pages() { return m_pages; }
  Page* CurrentPage() const { return m_currentPage; }
  int CurrentPageId() const { return m_currentPageId; }  // g_currentPage
  int CurrentTab() const { return m_currentTab; }

  // The tab host: destroys the old page window, creates the new one and makes it
  // the receiver at once.
  void ShowSelectedPage(int tab);

  // User input, already written into the model.
  void OnMainEvent(const ControlEvent& event);
  void OnPageEvent(const ControlEvent& event);

  // The keyboard filter's stop-all (Esc, Space, grave accent, middle click).
  void StopAllIfOscOut();
  // Closes the serial port and waits 20 ms; the host then ends the program.
  void OnCancel();

  // Main dialog operations.
  void ListComPorts();
  void OpenSerial();
  void OpenTcp();
  void OpenUdp();
  void OpenUdpSender();
  void Ping();
  void ShowLocalAddresses();
  void CloseLinks();

  bool LinkOpen() const { return m_session.IsOpen(); }
  // What the open link is, as messages name it ("UDP port 55535"); empty for none.
  std::string OpenLinkText() const;
  // Chunks handed to the pages since the program started: a host that shows whether
  // data arrives compares it from one display tick to the next.
  uint64_t ChunksReceived() const { return m_chunksReceived; }
  // A link is open and read (a TCP socket whose connect failed is open, not read).
  bool LinkReceiving() const { return m_session.Reading(); }
  uint32_t RemoteIp() const { return m_remoteIp; }      // m_remoteIp
  uint16_t RemotePort() const { return m_remotePort; }  // m_remotePort
  // Local port of the open UDP link (tests bind port 0), 0 when none.
  uint16_t BoundUdpPort() const { return m_session.BoundUdpPort(); }
  // True while a box opened from a receive entry is up: nothing is read meanwhile.
  bool ReceivePaused() const { return m_receivePaused; }
  // A display tick is due (RefreshDue will come): only after a change while a link
  // is open, so an idle link arms nothing.
  bool DisplayTickArmed() const { return m_refresh.isActive(); }

  // The indexes chosen in the serial boxes (m_portIndex, g_speedIndex,
  // g_dataBitsIndex, g_stopBitsIndex, g_parityIndex).
  struct SerialChoice {
    int portIndex = 0;
    int speedIndex = 6;     // 38400
    int dataBitsIndex = 4;  // 8
    int stopBitsIndex = 0;  // 1
    int parityIndex = 0;    // none
  };
  const SerialChoice& SerialSelection() const { return m_serialChoice; }
  // The entry of the port box that names device (its path or its shown name), or -1.
  int SerialPortIndex(const std::string& device) const;
  // The name of the serial port last opened or tried (shown where messages name it).
  const std::string& SerialPortName() const { return m_serialName; }
  // The next ping's sequence number.
  uint16_t PingSequence() const { return m_pinger.NextSequence(); }

  // Sees every chunk just before the page on show gets it: the PageId it goes to,
  // the bytes, and the number of the read round it came in (rounds count from 1).
  // For tests and diagnostics; the dispatch itself is unchanged.
  using ChunkObserver = LinkSession::ChunkObserver;
  void SetChunkObserver(ChunkObserver observer) { m_session.SetChunkObserver(std::move(observer)); }

  // The settings pages read; the host loads or takes them before OnInitDialog.
  void SetAppSettings(const Settings& settings) { m_settings = settings; }

  // PageHost.
  Reporter& Report() override { return m_reporter; }
  SharedNetState& Net() override { return m_net; }
  uint64_t MonotonicUs() const override { return PageClockUs(); }
  uint64_t LinkGeneration() const override { return m_linkGeneration; }
  const Settings& AppSettings() const override { return m_settings; }
  void RequestWakeUp(uint32_t delayMs) override;
  void WaitUs(uint32_t us) override;
  bool SerialIsOpen() const override { return m_session.IsOpen(CaptureLink::Serial); }
  ByteCount WriteSerial(const void* data, size_t length) override;
  bool TcpIsOpen() const override { return m_session.IsOpen(CaptureLink::Tcp); }
  ByteCount SendTcp(const void* data, size_t length) override;
  void SendHello() override;
  void SendGoodbye() override;
  bool UdpSenderIsOpen() const override { return m_session.Sender().IsOpen(); }
  void CloseUdpSender() override { m_session.Sender().Close(); }
  Status CreateUdpSender() override { return m_session.Sender().Create(); }
  ByteCount SendFromUdpSender(const Ipv4Endpoint& to, const void* data, size_t length) override;
  void SetRemoteAddress(uint32_t ip, uint16_t port) override;
  void ViewFile(const std::string& path) override;

  // Recording: every chunk handed to a page, and everything pages write on the link
  // or the UDP sender, appended to a capture file as it happens. Reports the outcome
  // in the status line; false when the file could not be created.
  bool StartRecording(const std::string& path);
  void StopRecording();
  struct RecordingStatus {
    bool on = false;
    std::string path;      // of the file being (or last) written
    uint64_t records = 0;  // written so far
    std::string failure;   // the status text when a write failure ended it; empty otherwise
  };
  RecordingStatus Recording() const;

  // Replay: a capture file as the open link (every open closes it, as it closes the
  // others). Its received chunks go to the page on show in their recorded rounds at
  // pace. What pages write on the link meanwhile goes nowhere: it is kept in
  // ReplayWrites, the first 100000 of them (the UDP sender, which the user opens,
  // sends as usual).
  // A live link open before the replay is closed (the status line names it) and
  // opened again, with its settings, when the replay ends or is stopped.
  bool OpenReplay(const std::string& path, ReplayPace pace);
  // Ends a running replay early; says how far it came.
  void StopReplay();
  struct ReplayProgress {
    size_t replayed = 0;  // inbound records handed to the page so far
    size_t total = 0;     // inbound records in the file
  };
  ReplayProgress ReplayProgressNow() const;
  bool ReplayActive() const { return m_session.Replaying(); }
  bool ReplayFinished() const { return m_session.ReplayFinished(); }
  // The page on show when the replay's first record was read (0 when not known).
  int ReplayRecordedPage() const;
  const std::vector<CaptureRecord>& ReplayWrites() const { return m_session.ReplayWrites(); }

  // ---- What the page on show decodes: statistics, CSV, plots and streams ----
  // (see RecordTap)
  using RecordObserver = RecordTap::Observer;
  void AddRecordObserver(RecordObserver* observer) { m_records.AddObserver(observer); }
  void RemoveRecordObserver(RecordObserver* observer) { m_records.RemoveObserver(observer); }
  uint64_t RecordClockUs() const { return m_records.ClockUs(); }
  void SetStatisticsOn(bool on) { m_records.SetStatisticsOn(on); }
  bool StatisticsOn() const { return m_records.StatisticsOn(); }
  LinkStats Statistics() const { return m_records.Statistics(); }
  DecoderCounters PageCounters() const { return m_records.PageCounters(); }
  void RecordDecoded(std::span<const double> values) override;

 signals:
  // The display tick (15 ms for network links, 30 ms for serial) after a change, or
  // at once when a list has a backlog: show the changes.
  void RefreshDue();
  // A new page window exists (and the old one is gone).
  void PageChanged();
  // A status text or message box text was reported (the headless host prints these).
  void StatusReported(const QString& text);
  void MessageBoxReported(const QString& text);
  // The "Cancel" button was pressed (after OnCancel): the host ends the program.
  void CloseRequested();
  // Recording started or stopped.
  void RecordingChanged();
  // A replay handed over its last record.
  void ReplayEnded();
  // A replay opened, ended or was stopped (its host shows it).
  void ReplayChanged();

 private:
  // ReportSink.
  void ShowStatus(const std::string& text) override;
  void ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon) override;

  // LinkSession::Client.
  void OnChunk(char* data, size_t length) override;
  void OnDatagramSender(const Ipv4Endpoint& from) override { m_net.udpPeer = from; }
  Ipv4Endpoint DatagramPeer() const override { return m_net.udpPeer; }
  int PageOnShow() const override { return m_currentPageId; }
  void OnLinkNotice(const std::string& text) override { m_reporter.StatusPrintf("%s", text.c_str()); }
  void OnLinkGone() override;
  void OnLinkBack() override;
  void OnReplayRound(uint64_t recordedUs) override;
  void OnReplayStep() override;
  void OnLinkEnded(const std::string& why, bool replay) override;
  void OnRecordingFailed(const std::string& error) override;

  // The settings of the serial boxes; false (and said why) when no port is listed at
  // the chosen entry.
  bool ChosenSerialPort(SerialPortEntry& port, SerialSettings& settings);
  void StartReading();
  void StartLinkTimer(int periodMs);
  void StopDisplayTick();
  void OnWindowNotice(Window::Notice notice);
  void DisplayTick();
  void WakeUpPage();
  uint64_t PageClockUs() const;
  void EndReplayClock();
  // The live link a replay replaces: remembered when the replay opens, opened again
  // when it ends or is stopped.
  struct LiveLink {
    enum class Kind { None, Serial, Tcp, Udp } kind = Kind::None;
    Ipv4Endpoint peer;  // a TCP link's peer; a UDP link's local port
    std::string serialPath;
    std::string serialName;
    SerialSettings serialSettings;
  };
  static std::string LiveLinkText(const LiveLink& live);
  LiveLink CurrentLiveLink() const;
  void RememberLiveLink();
  void ReopenLiveLink();
  void EndReplay();

  Window m_window;
  PageSet m_pages;
  Reporter m_reporter;
  SharedNetState m_net;
  Settings m_settings;
  LinkSession m_session;
  IcmpPinger m_pinger;
  DialogUi* m_ui = nullptr;
  Page* m_currentPage = nullptr;
  int m_currentPageId = kPageAscii;
  int m_currentTab = 0;
  uint64_t m_linkGeneration = 0;  // see LinkGeneration
  uint64_t m_chunksReceived = 0;  // see ChunksReceived
  LiveLink m_liveBeforeReplay;
  uint32_t m_remoteIp = kLoopbackIp;
  uint16_t m_remotePort = kDefaultRemotePort;
  bool m_receivePaused = false;
  int m_pageDepth = 0;             // a page's handler is running (boxes run nested event loops)
  std::string m_recordingFailure;  // why the last recording ended on its own
  SerialChoice m_serialChoice;
  std::string m_serialName;
  std::string m_serialNotHeld;  // the settings the last opened port did not take
  std::vector<std::string> m_namedDevices;
  std::vector<SerialPortEntry> m_ports;
  // The display tick: single shot, started by the first change after the last tick
  // while a link is open, so an idle link wakes nobody.
  QTimer m_refresh;
  int m_tickMs = 0;          // 0: no link open, no tick
  bool m_drainSoon = false;  // a list's backlog asks for a tick after this chunk
  QTimer m_wakeUp;           // single shot: the page on show's OnTimer
  // The page clock: the steady clock plus an offset that only grows. A stepped replay
  // sets it to the recorded time of each round, and the clock goes on from there
  // after the replay, so pages never see it go back.
  bool m_replayClock = false;
  uint64_t m_replayClockStartUs = 0;  // the page clock when the stepped replay began
  uint64_t m_replayFirstRecordUs = 0;
  mutable uint64_t m_pageClockUs = 0;  // the page clock's last reading
  uint64_t m_pageClockOffsetUs = 0;
  RecordTap m_records;
};

}  // namespace ondrel
