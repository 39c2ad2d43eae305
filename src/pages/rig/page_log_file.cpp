#include "pages/rig/page_log_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <utility>

namespace ondrel {

PageLogFile::PageLogFile(std::string fileName) : m_fileName(std::move(fileName)) {}

PageLogFile::~PageLogFile() { Close(); }

void PageLogFile::Close() {
  if (m_file == nullptr) return;
  std::fclose(m_file);
  m_file = nullptr;
}

void PageLogFile::OnCheck(bool checked, Reporter& report) {
  Close();
  if (!checked) return;
  m_file = std::fopen(m_fileName.c_str(), "w");
  m_writeFailed = false;
  if (m_file == nullptr) {
    const int error = errno;
    report.StatusPrintf("Log file %s cannot be written: %s", m_fileName.c_str(), std::strerror(error));
  }
}

void PageLogFile::Printf(Reporter& report, const char* format, ...) {
  if (m_file == nullptr) return;
  va_list args;
  va_start(args, format);
  const std::string line = FormatV(format, args);
  va_end(args);
  // Flushed per line: the stdio buffer would otherwise hold up to a few kilobytes of
  // lines that a crash or a kill throws away.
  errno = 0;
  const bool written = std::fwrite(line.data(), 1, line.size(), m_file) == line.size() && std::fflush(m_file) == 0;
  if (written) return;
  const int error = errno;
  std::clearerr(m_file);
  if (m_writeFailed) return;  // said once per opening
  m_writeFailed = true;
  report.StatusPrintf("Log file %s: a line could not be written (%s); later lines may be lost", m_fileName.c_str(),
                      std::strerror(error));
}

void ViewLogFile(PageHost& host, const std::string& fileName) { host.ViewFile(fileName); }

}  // namespace ondrel
