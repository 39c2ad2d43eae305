#include "app/capture_controls.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "app/follow_geometry.h"

namespace ondrel::app {
namespace {

constexpr int kRecordWidth = 190;  // room for a name and a count; longer names are elided
constexpr int kReplayWidth = 88;   // room for "Replay...", or a replay's "1234/5678"
constexpr int kReplayProgressMs = 200;
constexpr int kMargin = 1;

}  // namespace

CaptureControls::CaptureControls(MainDialogModel& dialog, QWidget* host, QObject* parent)
    : QObject(parent),
      m_dialog(dialog),
      m_host(host),
      m_record(new QToolButton(host)),
      m_replay(new QToolButton(host)),
      m_replayProgress(new QTimer(this)) {
  // The status line's fixed-width font is for the status text only.
  m_record->setFont(QApplication::font());
  m_replay->setFont(QApplication::font());
  m_record->setObjectName("recordButton");
  m_record->setToolButtonStyle(Qt::ToolButtonTextOnly);
  m_record->setFocusPolicy(Qt::NoFocus);
  m_replay->setObjectName("replayButton");
  m_replay->setText(tr("Replay..."));
  m_replay->setFocusPolicy(Qt::NoFocus);
  m_replay->setPopupMode(QToolButton::InstantPopup);
  auto* paces = new QMenu(m_replay);
  struct Choice {
    const char* text;
    const char* pace;
  };
  for (const Choice& choice : {Choice{"At the recorded pace...", "1"}, Choice{"Four times as fast...", "4"},
                               Choice{"As fast as possible...", "max"}}) {
    QAction* action = paces->addAction(tr(choice.text));
    const ReplayPace pace = *ParseReplayPace(choice.pace);
    connect(action, &QAction::triggered, this, [this, pace] { Replay(pace); });
    m_paces.push_back(action);
  }
  // While a replay runs the menu offers only Stop.
  m_stopReplay = paces->addAction(tr("Stop the replay"));
  m_stopReplay->setVisible(false);
  connect(m_stopReplay, &QAction::triggered, this, &CaptureControls::StopReplay);
  m_replay->setMenu(paces);
  connect(m_replayProgress, &QTimer::timeout, this, &CaptureControls::RefreshReplay);
  connect(&m_dialog, &MainDialogModel::ReplayChanged, this, [this] {
    RefreshReplay();
    emit ModelChanged();
  });

  m_chooser = [this](bool save) {
    if (save) {
      const QString name = QDateTime::currentDateTime().toString("'capture-'yyyyMMdd-HHmmss'.pcapng'");
      return QFileDialog::getSaveFileName(m_host->window(), tr("Record to"), QDir::current().filePath(name),
                                          tr("Captures (*.pcapng);;All files (*)"));
    }
    return QFileDialog::getOpenFileName(m_host->window(), tr("Replay"), QDir::currentPath(),
                                        tr("Captures (*.pcapng);;All files (*)"));
  };
  connect(m_record, &QToolButton::clicked, this, &CaptureControls::ToggleRecording);
  connect(&m_dialog, &MainDialogModel::RecordingChanged, this, &CaptureControls::Refresh);
  connect(&m_dialog, &MainDialogModel::RefreshDue, this, &CaptureControls::Refresh);
  if (m_host != nullptr) FollowGeometry(m_host, this, [this] { Place(); });
  Place();
  Refresh();
}

void CaptureControls::Place() {
  if (m_host == nullptr) return;
  const int height = m_host->height() - 2 * kMargin;
  const int right = m_host->width() - kMargin;
  m_replay->setGeometry(right - kReplayWidth, kMargin, kReplayWidth, height);
  m_record->setGeometry(right - kReplayWidth - kMargin - kRecordWidth, kMargin, kRecordWidth, height);
}

void CaptureControls::ToggleRecording() {
  if (m_dialog.Recording().on) {
    m_dialog.StopRecording();
  } else {
    const QString path = m_chooser ? m_chooser(true) : QString();
    if (path.isEmpty()) return;
    m_dialog.StartRecording(QDir::toNativeSeparators(path).toStdString());
  }
  Refresh();
  emit ModelChanged();
}

void CaptureControls::Replay(ReplayPace pace) {
  const QString path = m_chooser ? m_chooser(false) : QString();
  if (path.isEmpty()) return;
  m_dialog.OpenReplay(path.toStdString(), pace);
  emit ModelChanged();
}

void CaptureControls::StopReplay() {
  m_dialog.StopReplay();
  RefreshReplay();
  emit ModelChanged();
}

void CaptureControls::RefreshReplay() {
  const bool running = m_dialog.ReplayActive() && !m_dialog.ReplayFinished();
  for (QAction* pace : m_paces) pace->setVisible(!running);
  m_stopReplay->setVisible(running);
  if (running != m_replayProgress->isActive()) {
    if (running) {
      m_replayProgress->start(kReplayProgressMs);
    } else {
      m_replayProgress->stop();
    }
  }
  QString text = tr("Replay...");
  if (running) {
    const MainDialogModel::ReplayProgress progress = m_dialog.ReplayProgressNow();
    text = QString::fromUtf8("\u25B6 %1/%2").arg(progress.replayed).arg(progress.total);
    m_replay->setToolTip(
        tr("Replaying: %1 of %2 records; the menu stops it").arg(progress.replayed).arg(progress.total));
  } else {
    m_replay->setToolTip(tr("Replay a capture file through the page on show, instead of a live link"));
  }
  if (m_replay->text() != text) m_replay->setText(text);
}

void CaptureControls::Refresh() {
  RefreshReplay();
  const MainDialogModel::RecordingStatus status = m_dialog.Recording();
  QString text;
  if (status.on) {
    const QString name = QFileInfo(QString::fromStdString(status.path)).fileName();
    const QString count = QString(" (%1)").arg(status.records);
    const int room =
        kRecordWidth - 16 - m_record->fontMetrics().horizontalAdvance(QString::fromUtf8("\u25A0 ") + count);
    text = QString::fromUtf8("\u25A0 ") + m_record->fontMetrics().elidedText(name, Qt::ElideMiddle, room) + count;
    m_record->setToolTip(
        tr("Recording to %1: %2 records; click to stop").arg(QString::fromStdString(status.path)).arg(status.records));
  } else {
    text = QString::fromUtf8("\u25CF ") + tr("Record...");
    m_record->setToolTip(tr("Record what arrives and what pages send to a capture file (pcapng)"));
  }
  if (text != m_shown) {
    m_shown = text;
    m_record->setText(text);
  }
}

}  // namespace ondrel::app
