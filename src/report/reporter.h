#pragma once
// Every message the program gives its user goes through a Reporter: the one-line
// status line, modal message boxes, socket errors with their descriptions, the
// system's text for an error code, and traces that never reach the user interface.
#include <string>

#include "core/format.h"

namespace ondrel {

enum class BoxIcon { Warning, Information };

constexpr const char* kAppName = "Ondrel";
constexpr size_t kMaxMessageChars = 1023;
constexpr size_t kMaxTraceChars = 255;

// Provided by the host: the window, the headless host, or a test.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void ShowStatus(const std::string& text) = 0;
  // Modal: returns when the user has closed the box.
  virtual void ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon) = 0;
};

class Reporter {
 public:
  Reporter() = default;
  explicit Reporter(ReportSink* sink) : m_sink(sink) {}

  // Until a sink is set, status and box texts are dropped (the status line is not known yet).
  void SetSink(ReportSink* sink) { m_sink = sink; }

  int StatusPrintf(const char* format, ...) ONDREL_PRINTF(2, 3);
  int MessageBoxPrintf(const char* format, ...) ONDREL_PRINTF(2, 3);
  // errnoCode is the errno captured right after the failing call.
  void ReportSocketError(int errnoCode, const char* format, ...) ONDREL_PRINTF(3, 4);
  // A failed serial write: the caller's text followed by the system's text for the
  // error and a line feed, on the status line. Never a socket description: a full
  // serial buffer is not a socket "marked as nonblocking".
  void ReportSerialError(int errnoCode, const char* format, ...) ONDREL_PRINTF(3, 4);
  // Shows the system's text for errnoCode under caption; returns the code.
  int ShowLastError(const char* caption, int errnoCode);
  // Written to the debug log named by ONDREL_TRACE (a path, or "-" for standard
  // error) and nowhere else; dropped when it is unset.
  int TracePrintf(const char* format, ...) ONDREL_PRINTF(2, 3);

 private:
  ReportSink* m_sink = nullptr;
};

}  // namespace ondrel
