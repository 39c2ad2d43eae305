#include "cli/cli_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "cli/json_text.h"
#include "cli/standard_output.h"
#include "core/format.h"
#include "insight/record_json.h"
#include "insight/stats_text.h"
#include "pages/basic/ascii_view.h"
#include "pages/basic/hex_view.h"

namespace ondrel::cli {
namespace {

constexpr size_t kMaxInputLine = 4096;         // longer lines are refused, not buffered without end
constexpr size_t kOutputFlushBytes = 1 << 20;  // output waits for its tick up to this much

void WriteError(const std::string& text) {
  std::fprintf(stderr, "ondrel-cli: %s\n", EscapeControls(text).c_str());
  std::fflush(stderr);
}

// The Hexadecimal page's line shows each byte as "%2x" and a space, a line feed and a
// carriage return: appends the bytes it shows as two hex digits each. False (out as
// it was) for a text not of that form.
bool AppendShownBytes(std::string& out, std::string_view line) {
  if (line.size() % 5 != 0) return false;
  const auto hexDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  const size_t start = out.size();
  for (size_t i = 0; i < line.size(); i += 5) {
    // "%2x" pads with a space, never a zero.
    const char high = line[i] == ' ' ? '0' : line[i];
    const char low = line[i + 1];
    if (line[i] == '0' || !hexDigit(high) || !hexDigit(low) || line.compare(i + 2, 3, " \n\r") != 0) {
      out.resize(start);
      return false;
    }
    out.push_back(high);
    out.push_back(low);
  }
  return true;
}

bool ShowsOwnText(ControlKind kind) {
  return kind == ControlKind::Button || kind == ControlKind::CheckBox || kind == ControlKind::Radio ||
         kind == ControlKind::GroupBox;
}

}  // namespace

CliHost::CliHost(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {
  m_clock.start();
  connect(&m_dialog, &MainDialogModel::RefreshDue, this, &CliHost::PrintChanges);
  m_statsTimer.setSingleShot(true);
  m_statsTimer.setInterval(1000);
  connect(&m_statsTimer, &QTimer::timeout, this, &CliHost::PrintStats);
  connect(&m_dialog, &MainDialogModel::PageChanged, this, [this] {
    m_pageWindowVisible = true;
    KeepEveryChangeUnlessLatestOnly();
  });
  connect(&m_dialog, &MainDialogModel::StatusReported, this, [this](const QString& text) {
    const std::string bytes = text.toLatin1().toStdString();
    PrintLine("\"status\":" + JsonString(bytes), "status: " + ReadableString(bytes));
    Flush();  // a status the user must see at once
    m_reported.push_back(bytes);
  });
  connect(&m_dialog, &MainDialogModel::MessageBoxReported, this, [this](const QString& text) {
    const std::string bytes = text.toLatin1().toStdString();
    PrintLine("\"box\":" + JsonString(bytes), "box: " + ReadableString(bytes));
    Flush();
    m_reported.push_back(bytes);
  });
  connect(&m_dialog, &MainDialogModel::CloseRequested, this, [this] { Finish(0); });
  // A recording that a write failure ended (a full disk) fails the run: the link goes
  // on, the exit code and one line on standard error say so.
  connect(&m_dialog, &MainDialogModel::RecordingChanged, this, [this] {
    const std::string failure = m_dialog.Recording().failure;
    if (failure.empty() || m_failed) return;
    m_failed = true;
    ReportError(failure);
  });
  // A replay run ends with its replay, after the page has shown the last record.
  connect(&m_dialog, &MainDialogModel::ReplayEnded, this, [this] {
    QTimer::singleShot(0, this, [this] {
      PrintChanges();
      Finish(0);
    });
  });
}

void CliHost::KeepEveryChangeUnlessLatestOnly() {
  // A text set and overwritten within one display tick is printed both times; the
  // fast pages write their value fields once per tick either way.
  Page* page = m_dialog.CurrentPage();
  if (!m_options.latestOnly && page != nullptr && page->window() != nullptr) page->window()->KeepEveryChange();
}

void CliHost::Start() {
  for (const std::string& device : m_options.namedDevices) m_dialog.AddSerialDevice(device);
  if (!m_options.serialDevice.empty()) m_dialog.AddSerialDevice(m_options.serialDevice);
  m_dialog.SetAppSettings(m_options.settings);
  m_dialog.SetStatisticsOn(m_options.stats);
  m_dialog.OnInitDialog();
  KeepEveryChangeUnlessLatestOnly();
  PrintChanges();

  std::string error;
  auto apply = [&](bool ok) {
    if (!ok) {
      ReportError(error);
      Finish(2);
    }
    return ok;
  };
  const PageTableEntry* page = FindPage(m_options.page);
  const bool replay = m_options.link == Options::Link::Replay;
  // A replay shows its page once the replay is open, so that a stepped replay's page
  // clock already runs on the recorded times when the page first reads it.
  if (!replay && page != nullptr && page->tab != m_dialog.CurrentTab()) {
    Command tab;
    tab.kind = Command::Kind::Tab;
    tab.text = m_options.page;
    if (!apply(Run(tab, error))) return;
  }
  // The settings go in as a user would enter them: into the boxes, then the event.
  auto select = [&](int id, const std::optional<int>& index) {
    if (!index) return true;
    return apply(Input(
        id, EventKind::SelectionChanged, [&](Window& w) { w.InputSelection(id, *index); }, error));
  };
  if (!select(MainDialogModel::kIdSpeed, m_options.speedIndex) ||
      !select(MainDialogModel::kIdDataBits, m_options.dataBitsIndex) ||
      !select(MainDialogModel::kIdStopBits, m_options.stopBitsIndex) ||
      !select(MainDialogModel::kIdParity, m_options.parityIndex)) {
    return;
  }
  if (m_options.remote &&
      !apply(Input(
          MainDialogModel::kIdRemoteIp, EventKind::TextChanged,
          [&](Window& w) { w.InputText(MainDialogModel::kIdRemoteIp, *m_options.remote); }, error))) {
    return;
  }
  if (m_options.port && !apply(Input(
                            MainDialogModel::kIdRemotePort, EventKind::TextChanged,
                            [&](Window& w) { w.InputText(MainDialogModel::kIdRemotePort, *m_options.port); }, error))) {
    return;
  }
  if (m_options.link == Options::Link::Serial) {
    if (!select(MainDialogModel::kIdPort, m_dialog.SerialPortIndex(m_options.serialDevice))) return;
  }
  if (m_options.record && !m_dialog.StartRecording(*m_options.record)) {
    WriteError("cannot record to " + *m_options.record);
    Finish(1);
    return;
  }
  if (m_options.link == Options::Link::Replay) {
    m_reported.clear();
    if (!m_dialog.OpenReplay(m_options.replayFile, m_options.pace.value_or(ReplayPace{}))) {
      WriteError("the replay did not open: " + (m_reported.empty() ? std::string() : m_reported.back()));
      Finish(1);
      return;
    }
    // The page --page chose, or else the one the capture was recorded on; the first
    // record goes out from the event loop, after this.
    const PageTableEntry* shown = m_options.pageGiven ? page : FindPageById(m_dialog.ReplayRecordedPage());
    if (shown != nullptr && shown->tab != m_dialog.CurrentTab()) {
      Command tab;
      tab.kind = Command::Kind::Tab;
      tab.text = shown->label;
      if (!apply(Run(tab, error))) return;
    }
  }
  const int linkButton = m_options.link == Options::Link::Udp      ? MainDialogModel::kIdOpenUdp
                         : m_options.link == Options::Link::Tcp    ? MainDialogModel::kIdOpenTcp
                         : m_options.link == Options::Link::Serial ? MainDialogModel::kIdOpenSerial
                                                                   : 0;
  if (linkButton != 0) {
    Command click;
    click.kind = Command::Kind::Click;
    click.id = linkButton;
    click.mainDialog = true;  // a page may hold a control of the same id (RT Output's axes box is 1126)
    m_reported.clear();
    if (!apply(Run(click, error))) return;
    // A link asked for and not opened is a failed run, with the reason the open gave.
    if (!m_dialog.LinkReceiving()) {
      std::string reason;
      for (std::string text : m_reported) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        if (!text.empty()) reason += (reason.empty() ? "" : "; ") + text;
      }
      ReportError("the link did not open: " + reason);
      Finish(1);
      return;
    }
  }
  if (!OpenExports()) return;
  PrintChanges();
  ArmStats();  // the first second's object says whether anything arrives at all

  for (const Command& command : m_options.commands) {
    if (m_finished) return;
    if (!apply(Run(command, error))) return;
    PrintChanges();
  }
  if (m_finished) return;

  if (m_options.seconds) {
    const double ms = *m_options.seconds * 1000.0;
    const int timeout = ms >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
    QTimer::singleShot(timeout, this, [this] { Finish(0); });
  }
  WatchEndSignals();
  // A run in the background (--no-input) leaves standard input alone: a background
  // job that reads its terminal is stopped, and a script's /dev/null would end it at once.
  if (m_options.noInput) return;
  m_stdin = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
  connect(m_stdin.get(), &QSocketNotifier::activated, this, &CliHost::ReadStandardInput);
}

namespace {
int g_signalPipe[2] = {-1, -1};

void OnEndSignal(int) {
  const char byte = 1;
  // Only what is safe in a handler: the event loop does the rest.
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}
}  // namespace

void CliHost::WatchEndSignals() {
  // Ctrl-C, kill and a closed terminal end the run as quit does: what the page showed
  // last is printed and a recording says how many records it holds.
  if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  m_signals = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
  connect(m_signals.get(), &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    PrintChanges();
    Finish(0);
  });
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(number, &action, nullptr);
}

bool CliHost::Input(int id, EventKind kind, const std::function<void(Window&)>& write, std::string& error,
                    bool mainDialog) {
  // A control of the page on show first (the Space page has its own Cancel, 2), then
  // one of the main dialog; mainDialog passes over the page.
  Page* page = mainDialog ? nullptr : m_dialog.CurrentPage();
  Window* pageWindow = page != nullptr ? page->window() : nullptr;
  if (pageWindow != nullptr && pageWindow->Has(id)) {
    write(*pageWindow);
    m_dialog.OnPageEvent(ControlEvent{id, kind});
    return true;
  }
  if (m_dialog.MainWindow().Has(id)) {
    write(m_dialog.MainWindow());
    m_dialog.OnMainEvent(ControlEvent{id, kind});
    return true;
  }
  error = mainDialog ? Format("no control %d on the main dialog", id)
                     : Format("no control %d on the page on show or the main dialog", id);
  return false;
}

bool CliHost::Run(const Command& command, std::string& error) {
  const int id = command.id;
  const bool toMain = command.mainDialog;
  switch (command.kind) {
    case Command::Kind::Click:
      return Input(
          id, EventKind::Click, [id](Window& w) { w.InputClick(id); }, error, toMain);
    case Command::Kind::Set:
      return Input(
          id, EventKind::TextChanged, [&](Window& w) { w.InputText(id, command.text); }, error, toMain);
    case Command::Kind::Check:
      return Input(
          id, EventKind::Click, [&](Window& w) { w.InputCheck(id, command.value != 0); }, error, toMain);
    case Command::Kind::Select: {
      // An entry the control does not have is refused, not dropped without a word.
      const Window* target = nullptr;
      Page* page = m_dialog.CurrentPage();
      if (!toMain && page != nullptr && page->window() != nullptr && page->window()->Has(id)) {
        target = page->window();
      } else if (m_dialog.MainWindow().Has(id)) {
        target = &m_dialog.MainWindow();
      }
      if (const Control* control = target != nullptr ? target->Find(id) : nullptr) {
        const int count = static_cast<int>(control->items.size());
        if (command.value < 0 || command.value >= count) {
          error = count == 0 ? Format("select: control %d has no entries", id)
                             : Format("select: control %d has entries 0 to %d, not %d", id, count - 1, command.value);
          return false;
        }
      }
      return Input(
          id, EventKind::SelectionChanged, [&](Window& w) { w.InputSelection(id, command.value); }, error, toMain);
    }
    case Command::Kind::Slide:
      // A user's drag to the position, then the release there.
      return Input(
                 id, EventKind::SliderMoved, [&](Window& w) { w.InputPos(id, command.value); }, error, toMain) &&
             Input(
                 id, EventKind::SliderReleased, [](Window&) {}, error, toMain);
    case Command::Kind::Tab: {
      const PageTableEntry* entry = FindPage(command.text);
      if (entry == nullptr) {
        error = "no page \"" + command.text + "\"";
        return false;
      }
      PrintChanges();  // what the old page showed last, before its window goes
      m_dialog.ShowSelectedPage(entry->tab);
      return true;
    }
    case Command::Kind::SendUdp:
      m_dialog.OnMainEvent(ControlEvent{MainDialogModel::kIdSendUdp, EventKind::Click});
      return true;
    case Command::Kind::Ping:
      m_dialog.OnMainEvent(ControlEvent{MainDialogModel::kIdPing, EventKind::Click});
      return true;
    case Command::Kind::Quit:
      PrintChanges();
      Finish(0);
      return true;
  }
  return true;
}

std::string CliHost::CaptionOf(const Window& window, size_t index) {
  const Control& control = window.At(index);
  if (!control.caption.empty()) return control.caption;
  return ShowsOwnText(control.kind) ? control.text : std::string();
}

bool CliHost::OpenExports() {
  Page* page = m_dialog.CurrentPage();
  if (!m_options.csvFile.empty() && page != nullptr) {
    m_csv = std::make_unique<CsvExport>();
    if (const Status opened = m_csv->writer.Open(m_options.csvFile, page->Fields()); !opened.ok()) {
      ReportError("--csv: " + opened.message());
      m_csv.reset();
      Finish(1);
      return false;
    }
    m_csv->shownPage = page;
    m_dialog.AddRecordObserver(m_csv.get());
  }
  if (!m_options.streamTo.empty() && page != nullptr) {
    // The destination is the user's: nothing is sent anywhere unless asked for.
    const Result<LinkTarget> target = ParseLinkTarget(m_options.streamTo);
    if (!target.ok() || target.value().kind != LinkTarget::Kind::Udp) {
      ReportError("--stream: " + (target.ok() ? std::string("needs udp:HOST:PORT") : target.message()));
      Finish(2);
      return false;
    }
    Result<std::unique_ptr<OutboundLink>> link = OutboundLink::Open(target.value());
    if (!link.ok()) {
      ReportError("--stream: " + link.message());
      Finish(1);
      return false;
    }
    m_stream = std::make_unique<StreamExport>();
    m_stream->link = std::move(link.value());
    m_stream->shownPage = page;
    const PageTableEntry* entry = FindPageById(page->Id());
    m_stream->label = entry != nullptr ? entry->label : std::to_string(page->Id());
    m_dialog.AddRecordObserver(m_stream.get());
  }
  return true;
}

void CliHost::StreamExport::OnRecord(const Page& page, uint64_t us, std::span<const double> values) {
  if (&page != shownPage) return;
  WriteRecordJson(datagram, label, page.Fields(), us, values);
  const ByteCount result = link->Send(datagram.data(), datagram.size());
  if (result.ok()) {
    ++sent;
    return;
  }
  // Nothing listening yet (refused) is no reason to stop: the other tool may start later.
  if (failed++ == 0) firstFailure = result.message() + ": " + std::strerror(result.error());
}

void CliHost::FlushExports() {
  if (m_stream && m_stream->failed > 0 && !m_stream->failureSaid) {
    m_stream->failureSaid = true;
    ReportError("--stream " + m_options.streamTo + ": " + m_stream->firstFailure +
                " (records go on being offered; the count is given at the end)");
  }
  if (!m_csv) return;
  if (const std::optional<std::string> failure = m_csv->writer.Flush()) {
    // The run goes on without the file, and ends with a non-zero code.
    m_failed = true;
    ReportError(*failure);
  }
}

void CliHost::ArmStats() {
  if (m_options.stats && !m_finished && !m_statsTimer.isActive()) m_statsTimer.start();
}

void CliHost::PrintStats() {
  const LinkStats stats = m_dialog.Statistics();
  PrintLine(StatsJson(stats), "stats: " + StatsLine(stats));
  Flush();
  // Nothing came in the last second: this object said so, and the next display tick
  // arms the next one.
  if (stats.bytes != m_statsBytesShown) m_statsTimer.start();
  m_statsBytesShown = stats.bytes;
}

void CliHost::PrintChanges() {
  ArmStats();
  FlushExports();
  PrintPageChanges();
  PrintReplayWrites();
  Flush();  // once per display tick, and after each command
}

void CliHost::PrintReplayWrites() {
  // What pages wrote during a replay goes nowhere; shown here, a replay shows a
  // page's answers (a VTR's replies) beside what it was asked.
  const std::vector<CaptureRecord>& writes = m_dialog.ReplayWrites();
  if (writes.size() < m_replayWritesShown) m_replayWritesShown = 0;  // a new replay
  for (; m_replayWritesShown < writes.size(); ++m_replayWritesShown) {
    const CaptureRecord& write = writes[m_replayWritesShown];
    const char* link = write.link == CaptureLink::Serial ? "serial" : write.link == CaptureLink::Tcp ? "tcp" : "udp";
    std::string hex;
    for (size_t i = 0; i < write.bytes.size(); ++i) {
      hex += Format(i == 0 ? "%02x" : " %02x", static_cast<unsigned char>(write.bytes[i]));
    }
    std::string to;
    if (write.link == CaptureLink::Udp) {
      const uint32_t ip = write.peer.ip;
      to = Format("%u.%u.%u.%u:%u", ip >> 24, (ip >> 16) & 0xffu, (ip >> 8) & 0xffu, ip & 0xffu, write.peer.port);
    }
    PrintLine(Format("\"sent\":\"%s\",%s\"hex\":\"%s\"", link, to.empty() ? "" : ("\"to\":\"" + to + "\",").c_str(),
                     hex.c_str()),
              Format("sent %s%s%s: %s", link, to.empty() ? "" : " to ", to.c_str(), hex.c_str()));
  }
}

void CliHost::PrintPageChanges() {
  m_dialog.MainWindow().TakeChanges();  // the status line is printed as it is reported
  Page* page = m_dialog.CurrentPage();
  Window* window = page != nullptr ? page->window() : nullptr;
  if (window == nullptr) return;
  if (window->IsWindowVisible() != m_pageWindowVisible) {
    m_pageWindowVisible = window->IsWindowVisible();
    PrintLine(Format("\"window\":%d,\"visible\":%d", window->TemplateId(), m_pageWindowVisible ? 1 : 0),
              Format("page window (%d) visible %d", window->TemplateId(), m_pageWindowVisible ? 1 : 0));
  }
  const std::vector<Change> changes = window->TakeChanges();
  const bool compactLines =
      m_options.json && m_options.compactLines && (page->Id() == HexView::kPageId || page->Id() == AsciiView::kPageId);
  for (size_t c = 0; c < changes.size(); ++c) {
    const Change& change = changes[c];
    if (compactLines && change.kind == ChangeKind::LineAdded) {
      const size_t taken = PrintCompactLine(page->Id(), change, c + 1 < changes.size() ? &changes[c + 1] : nullptr);
      if (taken > 0) {
        c += taken - 1;
        continue;
      }
    }
    const Control& control = window->At(change.index);
    const char* field = "";
    std::string value;  // for the kinds that are not texts
    const bool text =
        change.kind == ChangeKind::Text || change.kind == ChangeKind::LineAdded || change.kind == ChangeKind::Created;
    switch (change.kind) {
      case ChangeKind::Text: field = "text"; break;
      case ChangeKind::LineAdded: field = "add"; break;
      case ChangeKind::Created: field = "created"; break;
      case ChangeKind::Check:
        field = "check";
        value = Format("%d", change.value);
        break;
      case ChangeKind::Pos:
        field = "pos";
        value = Format("%d", change.value);
        break;
      case ChangeKind::Selection:
        field = "select";
        value = Format("%d", change.value);
        break;
      case ChangeKind::Enabled:
        field = "enabled";
        value = Format("%d", change.value);
        break;
      case ChangeKind::Visible:
        field = "visible";
        value = Format("%d", change.value);
        break;
      case ChangeKind::LinesCleared:
        field = "clear";
        value = "1";
        break;
      case ChangeKind::Range:
        field = "range";
        value = Format("[%d,%d]", control.rangeMin, control.rangeMax);
        break;
      case ChangeKind::Items: {
        field = "items";
        value = "[";
        for (size_t i = 0; i < control.items.size(); ++i) {
          if (i > 0) value += ',';
          AppendJsonString(value, control.items[i]);
        }
        value += "]";
        break;
      }
      case ChangeKind::Geometry: continue;  // nothing to see without a window
    }
    // Written straight into the output: a line of a list may be long, and only the
    // form in use is built.
    BeginLine();
    if (m_options.json) {
      m_output.append("\"id\":").append(std::to_string(change.id)).append(",\"").append(field).append("\":");
    } else {
      const std::string caption = CaptionOf(*window, change.index);
      AppendReadableText(m_output, caption.empty() ? "control" : caption);
      m_output.append(" (").append(std::to_string(change.id));
      m_output.append(") ").append(field).append(" ");
    }
    if (!text) {
      m_output.append(value);
    } else if (m_options.json) {
      AppendJsonString(m_output, change.text);
    } else {
      AppendReadableString(m_output, change.text);
    }
    EndLine();
  }
}

size_t CliHost::PrintCompactLine(int pageId, const Change& added, const Change* next) {
  const size_t start = m_output.size();
  BeginLine();
  m_output.append("\"id\":").append(std::to_string(added.id));
  if (pageId == HexView::kPageId) {
    m_output.append(",\"hex\":\"");
    if (!AppendShownBytes(m_output, added.text)) {
      m_output.resize(start);  // not a line of bytes: the full form says it as it is
      return 0;
    }
    m_output.push_back('"');
  } else {
    m_output.append(",\"add\":");
    AppendCompactJsonString(m_output, added.text);
  }
  // The page selects the line it has just added: said in the same object.
  size_t taken = 1;
  if (next != nullptr && next->kind == ChangeKind::Selection && next->index == added.index) {
    m_output.append(",\"select\":").append(std::to_string(next->value));
    taken = 2;
  }
  EndLine();
  return taken;
}

void CliHost::Flush() {
  if (m_output.empty()) return;
  const bool failedBefore = StandardOutputFailed();
  const bool written = WriteStandardOutput(m_output);
  m_output.clear();
  if (!written && !failedBefore) {
    // A full disk or a closed pipe: what is shown cannot reach anyone, so the run ends.
    m_failed = true;
    Finish(1);
  }
}

void CliHost::ReportError(const std::string& text) {
  Flush();  // what came before the error is printed before it
  WriteError(text);
}

void CliHost::PrintLine(const std::string& body, const std::string& readable) {
  BeginLine();
  m_output.append(m_options.json ? body : readable);
  EndLine();
}

void CliHost::BeginLine() {
  const long long t = m_clock.elapsed();
  if (m_options.json) {
    m_output.append("{\"t\":").append(std::to_string(t)).append(",");
  } else {
    m_output.append(Format("%6lld ms  ", t));
  }
}

void CliHost::EndLine() {
  m_output.append(m_options.json ? "}\n" : "\n");
  if (m_output.size() >= kOutputFlushBytes) Flush();
}

void CliHost::ReadStandardInput() {
  char buffer[4096];
  const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {
    m_stdin->setEnabled(false);
    if (!m_pendingInput.empty()) RunInputLine(std::exchange(m_pendingInput, {}));
    // A replay still running ends the run when it ends.
    const bool replaying = m_dialog.ReplayActive() && !m_dialog.ReplayFinished();
    if (!m_options.seconds && !replaying) Finish(0);
    return;
  }
  // Lines longer than the limit are refused whole: what is left of one after the
  // limit is dropped up to its end, never run as a command of its own.
  std::string_view data(buffer, static_cast<size_t>(n));
  while (!data.empty() && !m_finished) {
    const size_t newline = data.find('\n');
    const std::string_view piece = data.substr(0, newline);
    if (!m_discardingLine) {
      m_pendingInput.append(piece);
      if (m_pendingInput.size() > kMaxInputLine) {
        ReportError("command line too long");
        m_pendingInput.clear();
        m_discardingLine = true;
      }
    }
    if (newline == std::string_view::npos) break;
    data.remove_prefix(newline + 1);
    if (m_discardingLine) {
      m_discardingLine = false;
    } else {
      RunInputLine(std::exchange(m_pendingInput, {}));
    }
  }
}

void CliHost::RunInputLine(const std::string& line) {
  if (m_finished) return;
  if (line.find_first_not_of(" \r\t") == std::string::npos) return;  // blank lines are no command
  std::string error;
  auto command = ParseCommand(line, error);
  if (command && Run(*command, error)) {
    PrintChanges();
    return;
  }
  ReportError(error);  // a bad line at run time: say so and go on
}

void CliHost::Finish(int code) {
  if (m_finished) return;
  Flush();
  m_finished = true;
  if (m_options.stats) {
    m_statsTimer.stop();
    const LinkStats stats = m_dialog.Statistics();
    PrintLine(SummaryJson(stats), "stats summary: " + SummaryLine(stats));
  }
  m_dialog.StopReplay();  // a replay cut short says how far it came
  Flush();
  m_dialog.StopRecording();  // says how many records the file holds
  if (m_stream) {
    m_dialog.RemoveRecordObserver(m_stream.get());
    FlushExports();
    if (m_stream->failed > 0) {
      ReportError(Format("--stream %s: %llu records sent, %llu not sent", m_options.streamTo.c_str(),
                         static_cast<unsigned long long>(m_stream->sent),
                         static_cast<unsigned long long>(m_stream->failed)));
    }
  }
  if (m_csv) {
    m_dialog.RemoveRecordObserver(m_csv.get());
    if (const std::optional<std::string> failure = m_csv->writer.Close()) {
      m_failed = true;
      ReportError(*failure);
    }
  }
  if (m_stdin) m_stdin->setEnabled(false);
  // A failure met on the way (a recording or the output ended by a write) is the code.
  QCoreApplication::exit(m_failed && code == 0 ? 1 : code);
}

}  // namespace ondrel::cli
