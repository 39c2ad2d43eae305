#include "report/reporter.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "report/socket_errors.h"
#include "report/terminal_text.h"

namespace ondrel {
namespace {

std::string FormatLimited(size_t limit, const char* format, va_list args) {
  return Truncated(FormatV(format, args), limit);
}

void WriteTrace(const std::string& text) {
  static FILE* log = [] {
    const char* target = std::getenv("ONDREL_TRACE");
    if (target == nullptr || *target == '\0') return static_cast<FILE*>(nullptr);
    if (std::strcmp(target, "-") == 0) return stderr;
    return std::fopen(target, "a");
  }();
  if (log == nullptr) return;
  // A trace may carry a peer's text: one message is one line, its control characters
  // (a line feed in the middle too) escaped, so that a peer can neither drive the
  // terminal nor forge a line.
  std::string_view body = text;
  while (!body.empty() && body.back() == '\n') body.remove_suffix(1);
  const std::string line = TerminalSafe(body) + "\n";
  std::fputs(line.c_str(), log);
  std::fflush(log);
}

}  // namespace

int Reporter::StatusPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatLimited(kMaxMessageChars, format, args);
  va_end(args);
  if (m_sink != nullptr) m_sink->ShowStatus(text);
  return static_cast<int>(text.size());
}

int Reporter::MessageBoxPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatLimited(kMaxMessageChars, format, args);
  va_end(args);
  if (m_sink != nullptr) m_sink->ShowMessageBox(text, kAppName, BoxIcon::Warning);
  return static_cast<int>(text.size());
}

void Reporter::ReportSocketError(int errnoCode, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  if (const SocketErrorText* description = FindSocketError(errnoCode)) text += description->description;
  // The whole text goes out as it is: it is never used as a format again.
  if (m_sink != nullptr) m_sink->ShowStatus(Truncated(std::move(text), kMaxMessageChars));
}

void Reporter::ReportSerialError(int errnoCode, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  text += errnoCode != 0 ? std::string(std::strerror(errnoCode)) : std::string("Unknown error");
  text += '\n';
  if (m_sink != nullptr) m_sink->ShowStatus(Truncated(std::move(text), kMaxMessageChars));
}

int Reporter::ShowLastError(const char* caption, int errnoCode) {
  std::string text = errnoCode != 0 ? std::string(std::strerror(errnoCode)) : std::string("Unknown error");
  text += Format(" (error %d)", errnoCode);
  if (m_sink != nullptr) m_sink->ShowMessageBox(text, caption ? caption : "", BoxIcon::Information);
  return errnoCode;
}

int Reporter::TracePrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatLimited(kMaxTraceChars, format, args);
  va_end(args);
  WriteTrace(text);
  return static_cast<int>(text.size());
}

}  // namespace ondrel
