#pragma once
// The window's record and replay controls: two compact buttons at the right end of
// the status line, inside it, so that no control of the main dialog moves. The record
// button shows the capture file's name and its record count while it records; the
// replay button offers the paces and then a file, and while a replay runs shows how
// far it is and offers Stop.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "shell/main_dialog.h"

class QAction;
class QTimer;
class QToolButton;
class QWidget;

namespace ondrel::app {

class CaptureControls : public QObject {
  Q_OBJECT

 public:
  // The buttons become children of host (the status line), aligned to its right end.
  CaptureControls(MainDialogModel& dialog, QWidget* host, QObject* parent = nullptr);

  QToolButton* RecordButton() const { return m_record; }
  QToolButton* ReplayButton() const { return m_replay; }

  // Asks for a file: to write (save) or to read. Empty when the user cancels.
  // A file dialog by default; tests put their own.
  using FileChooser = std::function<QString(bool save)>;
  void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

  // The button's actions, after the file is known.
  void ToggleRecording();
  void Replay(ReplayPace pace);
  void StopReplay();
  // Shows the recording state and count, and the replay's progress (after each
  // display tick, and a few times a second while a replay runs).
  void Refresh();
  QAction* StopReplayAction() const { return m_stopReplay; }
  const QList<QAction*>& PaceActions() const { return m_paces; }

 signals:
  // The dialog's model changed (a status text, a link): the window shows it.
  void ModelChanged();

 private:
  void Place();
  void RefreshReplay();

  MainDialogModel& m_dialog;
  QWidget* m_host;
  QToolButton* m_record;
  QToolButton* m_replay;
  FileChooser m_chooser;
  QString m_shown;
  QList<QAction*> m_paces;
  QAction* m_stopReplay = nullptr;
  QTimer* m_replayProgress;  // runs while a replay does: a quiet page arms no display tick
};

}  // namespace ondrel::app
