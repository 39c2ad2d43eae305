#pragma once
// The window's record and replay controls: two compact buttons at the right end of
// the status line, inside it, so that no control of the main dialog moves. The record
// button shows the capture file's name and its record count while it records; the
// replay button offers the paces and then a file.
#include <QObject>
#include <QString>
#include <functional>

#include "shell/main_dialog.h"

class QToolButton;
class QWidget;

namespace ondrel::app {

class CaptureControls : public QObject {
  Q_OBJECT

 public:
  // The buttons become children of host (the status line), aligned to its right end.
  CaptureControls(MainDialog& dialog, QWidget* host, QObject* parent = nullptr);

  QToolButton* RecordButton() const { return m_record; }
  QToolButton* ReplayButton() const { return m_replay; }

  // Asks for a file: to write (save) or to read. Empty when the user cancels.
  // A file dialog by default; tests put their own.
  using FileChooser = std::function<QString(bool save)>;
  void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

  // The button's actions, after the file is known.
  void ToggleRecording();
  void Replay(ReplayPace pace);
  // Shows the recording state and count (after each display tick).
  void Refresh();

 signals:
  // The dialog's model changed (a status text, a link): the window shows it.
  void ModelChanged();

 private:
  void Place();

  MainDialog& m_dialog;
  QWidget* m_host;
  QToolButton* m_record;
  QToolButton* m_replay;
  FileChooser m_chooser;
  QString m_shown;
};

}  // namespace ondrel::app
