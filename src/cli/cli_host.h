#pragma once
// The headless host: runs one MainDialogModel, opens the link as the window's buttons
// do, and prints every change of the page's controls, every status text and every
// message box text, one line each.
#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "insight/csv_writer.h"
#include "link/link_target.h"
#include "shell/main_dialog.h"

namespace ondrel::cli {

class CliHost : public QObject {
  Q_OBJECT

 public:
  explicit CliHost(Options options, QObject* parent = nullptr);

  // Runs inside the event loop; ends it with the exit code when done.
  void Start();

 private:
  // Runs one command; returns false (with a reason) when it cannot.
  bool Run(const Command& command, std::string& error);
  bool Input(int id, EventKind kind, const std::function<void(Window&)>& write, std::string& error,
             bool mainDialog = false);
  void PrintChanges();
  void KeepEveryChangeUnlessLatestOnly();
  // Lines wait in m_output until Flush: after each display tick, each command, each
  // status or box text, before an error and at the end.
  void PrintLine(const std::string& body, const std::string& readable);
  void PrintPageChanges();
  // With --lines compact: a list line of the Hexadecimal or Ascii page, and the
  // selection of it that follows, in one object; how many changes that took (0: the
  // line is not of the compact kind and goes the full way).
  size_t PrintCompactLine(int pageId, const Change& added, const Change* next);
  void PrintReplayWrites();
  void BeginLine();  // the time
  void EndLine();
  void Flush();
  void ReportError(const std::string& text);
  static std::string CaptionOf(const Window& window, size_t index);
  void ReadStandardInput();
  void WatchEndSignals();
  void RunInputLine(const std::string& line);
  void Finish(int code);
  // --stats: one object a second while anything arrives (one more when it stops),
  // armed by the display tick, so an idle link wakes nobody.
  void ArmStats();
  void PrintStats();
  // --csv and --stream: opened once the page and link are chosen; false (said why) when not.
  bool OpenExports();
  void FlushExports();

  // The rows of the page on show (the page the export began on; another page's records
  // have other fields and are left out).
  class CsvExport : public MainDialogModel::RecordObserver {
   public:
    void OnRecord(const Page& page, uint64_t us, std::span<const double> values) override {
      if (&page == shownPage) writer.Row(us, values);
    }
    CsvWriter writer;
    const Page* shownPage = nullptr;
  };
  // One datagram per record of the page on show, to the user's udp:HOST:PORT.
  class StreamExport : public MainDialogModel::RecordObserver {
   public:
    void OnRecord(const Page& page, uint64_t us, std::span<const double> values) override;
    std::unique_ptr<OutboundLink> link;
    const Page* shownPage = nullptr;
    std::string label;  // the page's tab label
    std::string datagram;
    uint64_t sent = 0, failed = 0;
    std::string firstFailure;  // said once, at the next display tick
    bool failureSaid = false;
  };

  Options m_options;
  MainDialogModel m_dialog;
  QElapsedTimer m_clock;
  std::unique_ptr<QSocketNotifier> m_stdin;
  std::unique_ptr<QSocketNotifier> m_signals;  // an end signal arrived
  std::string m_pendingInput;
  bool m_discardingLine = false;        // the rest of a line that was too long
  std::vector<std::string> m_reported;  // status and box texts since the link was asked for
  size_t m_replayWritesShown = 0;       // of the replay's kept writes
  bool m_pageWindowVisible = true;      // of the page on show, as last printed
  bool m_finished = false;
  bool m_failed = false;        // a write failed: the run ends with a non-zero code
  std::string m_output;
  QTimer m_statsTimer;
  std::unique_ptr<CsvExport> m_csv;
  std::unique_ptr<StreamExport> m_stream;
  uint64_t m_statsBytesShown = 0;  // the byte count the last object showed
};

}  // namespace ondrel::cli
