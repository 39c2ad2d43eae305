#pragma once
// The About box: the program's name and version and its version history.
#include <QDialog>
#include <memory>

#include "dialog/window.h"

namespace ondrel::app {

class WindowBinder;

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kIdOk = 1;
  static constexpr int kIdVersion = 1240;
  static constexpr int kIdHistory = 1239;

  explicit CAboutDlg(QWidget* parent = nullptr);
  ~CAboutDlg() override;

  static const DialogTemplate& Template();
  static const char* VersionHistory();
  // The main window's keys, one per line, shown under the history.
  static const char* Keys();
  Window& Model() { return m_window; }

 private:
  Window m_window;
  std::unique_ptr<WindowBinder> m_binder;
};

}  // namespace ondrel::app
