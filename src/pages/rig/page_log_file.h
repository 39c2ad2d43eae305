#pragma once
// A page's log file, switched by its "File Log All Values" box, and the page's
// "View File" operation.
//
// The file is named relative to the process's current directory. Each check of the
// box starts it afresh (truncated); clearing the box closes it. Every line is pushed
// to the operating system as it is written, so a crash or a kill of the program loses
// no logged line. A log that cannot be opened, or a line that cannot be written (full
// disk, a line cut off), is said on the status line once per opening; the page goes on
// decoding either way.
#include <cstdio>
#include <string>

#include "core/format.h"
#include "pages/page_host.h"

namespace ondrel {

class PageLogFile {
 public:
  explicit PageLogFile(std::string fileName);
  ~PageLogFile();
  PageLogFile(const PageLogFile&) = delete;
  PageLogFile& operator=(const PageLogFile&) = delete;

  const std::string& FileName() const { return m_fileName; }
  bool IsOpen() const { return m_file != nullptr; }

  // The box was clicked and is now checked (reopen, truncated) or clear (close).
  void OnCheck(bool checked, Reporter& report);
  // Appends one formatted line when the file is open; does nothing otherwise.
  void Printf(Reporter& report, const char* format, ...) ONDREL_PRINTF(3, 4);
  void Close();

 private:
  std::string m_fileName;
  std::FILE* m_file = nullptr;
  bool m_writeFailed = false;  // said once per opening, not once per line
};

// "View File": shows the log in the desktop's viewer for its type, else a text editor.
void ViewLogFile(PageHost& host, const std::string& fileName);

}  // namespace ondrel
