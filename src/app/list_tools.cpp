/*
 * Puts a strip of controls under a freezable list: a held-lines label, a stamps switch, a freeze
 * switch and a save button. The strip is a child of the list view's parent. ListTools owns it,
 * deletes it, and keeps it placed under the view through FollowGeometry. The switches drive
 * FreezableList directly. Refresh reports held lines only while frozen, and Save writes what the
 * frozen view shows to a path from a replaceable file chooser.
 */
#include "app/list_tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>

#include "app/follow_geometry.h"
#include "app/frozen_list.h"
#include "app/line_list.h"

namespace ondrel::app {
namespace {

constexpr int kStripWidth = 470;
constexpr int kStripHeight = 30;
constexpr int kGapUnderList = 12;

}  // namespace

ListTools::ListTools(FreezableList& list, bool stamps, QObject* parent)
    : QObject(parent), m_list(list), m_strip(new QWidget(list.View()->parentWidget())) {
  m_strip->setObjectName("listTools");
  auto* layout = new QHBoxLayout(m_strip);
  layout->setContentsMargins(0, 0, 0, 0);
  m_held = new QLabel(m_strip);
  m_held->setObjectName("heldLines");
  m_held->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_stamps = new QCheckBox(tr("Time stamps"), m_strip);
  m_stamps->setObjectName("stampsBox");
  m_stamps->setToolTip(tr("Each line's arrival time and the time since the line before"));
  m_freeze = new QCheckBox(tr("Freeze"), m_strip);
  m_freeze->setObjectName("freezeBox");
  m_freeze->setToolTip(tr("Stop following new lines: scroll, select (Shift, Ctrl+A), copy (Ctrl+C) and save"));
  m_save = new QPushButton(tr("Save..."), m_strip);
  m_save->setObjectName("saveLines");
  m_save->setAutoDefault(false);
  // Saving is offered only while frozen; SetFrozen turns the button on and off.
  m_save->setEnabled(false);
  layout->addWidget(m_held, 1);
  layout->addWidget(m_stamps);
  layout->addWidget(m_freeze);
  layout->addWidget(m_save);

  m_stamps->setChecked(stamps);
  // Set before the toggled connection is made, so the starting choice reaches the list without
  // emitting StampsChanged.
  m_list.SetStamps(stamps);
  connect(m_stamps, &QCheckBox::toggled, this, [this](bool on) {
    m_list.SetStamps(on);
    emit StampsChanged(on);
  });
  connect(m_freeze, &QCheckBox::toggled, this, [this](bool frozen) { SetFrozen(frozen); });
  connect(m_save, &QPushButton::clicked, this, &ListTools::Save);
  FollowGeometry(list.View(), this, [this] { Place(); });
  // The default chooser proposes a file named from the current local time in the current
  // directory; a cancelled dialog gives an empty path, which Save takes as no save.
  m_chooser = [this] {
    const QString name = QDateTime::currentDateTime().toString("'lines-'yyyyMMdd-HHmmss'.txt'");
    return QFileDialog::getSaveFileName(m_strip->window(), tr("Save the lines to"), QDir::current().filePath(name),
                                        tr("Text files (*.txt);;All files (*)"));
  };
  Place();
  m_strip->show();
  Refresh();
}

// The strip's Qt parent is the list's parent, not this object, so it is deleted here to go with
// the tools.
ListTools::~ListTools() { delete m_strip; }

void ListTools::Place() {
  const QRect list = m_list.View()->geometry();
  // Aligns the strip's right edge with the list's: geometry().right() is the last pixel column, so
  // right()+1-kStripWidth is the strip's left edge, and the strip sits kGapUnderList below the
  // list's last row.
  m_strip->setGeometry(list.right() + 1 - kStripWidth, list.bottom() + 1 + kGapUnderList, kStripWidth, kStripHeight);
}

void ListTools::SetStamps(bool on) { m_stamps->setChecked(on); }

void ListTools::SetFrozen(bool frozen) {
  // A call from code moves the box first, and its toggled signal calls back here with the states
  // equal, so the work below runs once whether the code or the user switched.
  if (m_freeze->isChecked() != frozen) {
    m_freeze->setChecked(frozen);  // comes back here through toggled
    return;
  }
  m_list.SetFrozen(frozen);
  m_save->setEnabled(frozen);
  // A frozen list keeps the lines as stamped when it froze.
  m_stamps->setEnabled(!frozen);
  if (frozen) m_list.View()->setFocus();
  Refresh();
}

void ListTools::Refresh() {
  if (!m_list.Frozen()) {
    m_held->clear();
    return;
  }
  const long long held = m_list.HeldLines();
  m_held->setText(held == 1 ? tr("Frozen: 1 new line") : tr("Frozen: %1 new lines").arg(held));
}

QString ListTools::SaveTo(const QString& path) const {
  // Written beside the target and renamed into place only when whole.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
    return tr("Cannot write %1: %2").arg(path, file.errorString());
  const QByteArray bytes = m_list.View()->AllText().toUtf8();
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    return tr("Cannot write %1: %2").arg(path, file.errorString());
  }
  return {};
}

void ListTools::Save() {
  const QString path = m_chooser ? m_chooser() : QString();
  if (path.isEmpty()) return;
  const QString error = SaveTo(path);
  if (error.isEmpty()) return;
  QMessageBox box(QMessageBox::Warning, tr("Save the lines"), error, QMessageBox::Ok, m_strip->window());
  box.setObjectName("saveLinesFailed");
  // Plain text, so a path holding markup characters shows as typed.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace ondrel::app
