#pragma once
// The link statistics line and the CSV export of the page on show, in the window.
//
// "Stats" in the status line switches the statistics on and shows their line at the
// bottom right corner of the tabs' display area; "CSV..." starts an export of the page's records to
// a file and, pressed again, stops it. Both are read and written at the display tick
// (Refresh), which only data or a change arms: an idle link wakes nobody. The export
// ends when another page is shown (its columns would no longer match the header) and
// when a write fails, which the status line says once.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "insight/csv_writer.h"
#include "shell/main_dialog.h"

class QLabel;
class QToolButton;
class QWidget;

namespace ondrel::app {

class InsightControls : public QObject, private MainDialogModel::RecordObserver {
  Q_OBJECT

 public:
  static constexpr int kButtonWidth = 48;

  // The buttons become children of statusLine, rightReserved from its right end; the
  // statistics line a child of displayArea, in its bottom right corner.
  InsightControls(MainDialogModel& dialog, QWidget* statusLine, int rightReserved, QWidget* displayArea,
                  QObject* parent = nullptr);
  ~InsightControls() override;

  QToolButton* StatsButton() const { return m_statsButton; }
  QToolButton* CsvButton() const { return m_csvButton; }
  QLabel* StatsLine() const { return m_statsLine; }

  // Asks for the CSV file to write; empty when the user cancels. A file dialog by
  // default; tests put their own.
  using FileChooser = std::function<QString()>;
  void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

  void SetStatisticsOn(bool on);
  // Starts the export to path (true when it began), or stops the one running.
  bool StartCsv(const QString& path);
  void StopCsv();
  bool Exporting() const { return m_csv.IsOpen(); }

  // The display tick (and each user event): the statistics line is read, the rows
  // that wait are written.
  void Refresh();
  // Another page is shown: an export of the old one ends.
  void PageChanged();

 signals:
  // The dialog's model changed (a status text): the window shows it.
  void ModelChanged();

 private:
  void OnRecord(const Page& page, uint64_t us, std::span<const double> values) override;
  void Place();
  void ShowCsvState();
  void Say(const std::string& text);

  MainDialogModel& m_dialog;
  QWidget* m_statusLine;
  int m_rightReserved;
  QWidget* m_displayArea;
  QToolButton* m_statsButton;
  QToolButton* m_csvButton;
  QLabel* m_statsLine;
  FileChooser m_chooser;
  CsvWriter m_csv;
  const Page* m_csvPage = nullptr;
  QString m_shownLine;
};

}  // namespace ondrel::app
