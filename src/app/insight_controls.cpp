#include "app/insight_controls.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "app/follow_geometry.h"
#include "insight/stats_text.h"
#include "pages/page.h"

namespace ondrel::app {
namespace {

constexpr int kMargin = 1;

QToolButton* StatusButton(QWidget* host, const char* name, const QString& text, const QString& tip) {
  auto* button = new QToolButton(host);
  button->setObjectName(name);
  button->setText(text);
  button->setToolTip(tip);
  button->setFont(QApplication::font());
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

InsightControls::InsightControls(MainDialogModel& dialog, QWidget* statusLine, int rightReserved, QWidget* displayArea,
                                 QObject* parent)
    : QObject(parent),
      m_dialog(dialog),
      m_statusLine(statusLine),
      m_rightReserved(rightReserved),
      m_displayArea(displayArea) {
  m_statsButton = StatusButton(statusLine, "statsButton", tr("Stats"),
                               tr("Show the link statistics of the page on show under the tabs"));
  m_statsButton->setCheckable(true);
  m_csvButton = StatusButton(statusLine, "csvButton", tr("CSV..."),
                             tr("Write the page's records to a CSV file; press again to stop"));
  m_csvButton->setCheckable(true);
  m_statsLine = new QLabel(displayArea);
  m_statsLine->setObjectName("statsLine");
  m_statsLine->setFont(QApplication::font());
  m_statsLine->setAutoFillBackground(true);
  m_statsLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_statsLine->hide();

  m_chooser = [this] {
    const QString name = QDateTime::currentDateTime().toString("'records-'yyyyMMdd-HHmmss'.csv'");
    return QFileDialog::getSaveFileName(m_statusLine != nullptr ? m_statusLine->window() : nullptr,
                                        tr("Write the records to"), QDir::current().filePath(name),
                                        tr("CSV files (*.csv);;All files (*)"));
  };
  connect(m_statsButton, &QToolButton::toggled, this, &InsightControls::SetStatisticsOn);
  connect(m_csvButton, &QToolButton::clicked, this, [this] {
    if (Exporting()) {
      StopCsv();
    } else if (const QString path = m_chooser ? m_chooser() : QString(); !path.isEmpty()) {
      StartCsv(path);
    }
    ShowCsvState();
    emit ModelChanged();
  });
  auto* follower = new GeometryFollower(this, [this] { Place(); });
  if (statusLine != nullptr) statusLine->installEventFilter(follower);
  if (displayArea != nullptr) displayArea->installEventFilter(follower);
  Place();
}

InsightControls::~InsightControls() {
  m_dialog.RemoveRecordObserver(this);
  m_csv.Close();
}

void InsightControls::Place() {
  if (m_statusLine != nullptr) {
    const int height = m_statusLine->height() - 2 * kMargin;
    const int right = m_statusLine->width() - m_rightReserved;
    m_csvButton->setGeometry(right - kButtonWidth, kMargin, kButtonWidth, height);
    m_statsButton->setGeometry(right - 2 * kButtonWidth - kMargin, kMargin, kButtonWidth, height);
  }
  if (m_displayArea != nullptr) {
    // In the bottom right corner, as wide as its text: most pages leave that corner
    // empty, and what it covers there is the least.
    const int height = m_statsLine->fontMetrics().height() + 4;
    const int width =
        std::min(m_displayArea->width() - 4, m_statsLine->fontMetrics().horizontalAdvance(m_statsLine->text()) + 8);
    m_statsLine->setGeometry(m_displayArea->width() - 2 - width, m_displayArea->height() - height - 2, width, height);
    m_statsLine->raise();
  }
}

void InsightControls::SetStatisticsOn(bool on) {
  m_dialog.SetStatisticsOn(on);
  if (m_statsButton->isChecked() != on) m_statsButton->setChecked(on);
  m_shownLine.clear();
  m_statsLine->setVisible(on);
  if (on) {
    Place();
    Refresh();
  }
}

bool InsightControls::StartCsv(const QString& path) {
  StopCsv();
  const Page* page = m_dialog.CurrentPage();
  if (page == nullptr || page->Fields().empty()) {
    Say("CSV: this page has no numeric fields to write");
    ShowCsvState();
    return false;
  }
  const Status opened = m_csv.Open(path.toStdString(), page->Fields());
  if (!opened) {
    Say("CSV: " + opened.message());
    ShowCsvState();
    return false;
  }
  m_csvPage = page;
  m_dialog.AddRecordObserver(this);
  Say("CSV: writing " + path.toStdString());
  ShowCsvState();
  return true;
}

void InsightControls::StopCsv() {
  if (!Exporting()) return;
  m_dialog.RemoveRecordObserver(this);
  const uint64_t rows = m_csv.Rows();
  const std::string path = m_csv.Path();
  if (const std::optional<std::string> failure = m_csv.Close()) {
    Say("CSV: " + *failure);
  } else {
    Say("CSV: " + std::to_string(rows) + " rows written to " + path);
  }
  m_csvPage = nullptr;
  ShowCsvState();
}

void InsightControls::PageChanged() {
  if (Exporting() && m_dialog.CurrentPage() != m_csvPage) {
    StopCsv();
    emit ModelChanged();
  }
}

void InsightControls::OnRecord(const Page& page, uint64_t us, std::span<const double> values) {
  if (&page == m_csvPage) m_csv.Row(us, values);
}

void InsightControls::Refresh() {
  if (Exporting()) {
    if (const std::optional<std::string> failure = m_csv.Flush()) {
      // The writer has given up: said once, and the export ends.
      m_dialog.RemoveRecordObserver(this);
      m_csv.Close();
      m_csvPage = nullptr;
      Say("CSV: " + *failure);
      ShowCsvState();
      emit ModelChanged();
    }
  }
  if (m_dialog.StatisticsOn()) {
    const QString line = QString::fromStdString(ondrel::StatsLine(m_dialog.Statistics()));
    if (line != m_shownLine) {
      m_shownLine = line;
      m_statsLine->setText(line + QStringLiteral("  "));
      Place();
    }
  }
}

void InsightControls::ShowCsvState() {
  const bool on = Exporting();
  m_csvButton->setChecked(on);
  m_csvButton->setText(on ? tr("Stop CSV") : tr("CSV..."));
}

void InsightControls::Say(const std::string& text) { m_dialog.Report().StatusPrintf("%s", text.c_str()); }

}  // namespace ondrel::app
