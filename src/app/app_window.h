#pragma once
// The main window: renders the main dialog's model (template 102) and the page on
// show, feeds user input back to it, and shows its message boxes. Everything the
// window does goes through MainDialogModel, so the window adds no behaviour of its own
// beyond showing, the keyboard filter and shortcuts, the About box and closing.
//
// The window opens at the template's size, which is also its smallest; made larger,
// the lists and long rows grow into the room (window_growth.h).
#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>

#include "shell/main_dialog.h"

class QPushButton;
class QToolButton;

namespace ondrel::app {

namespace plot {
class PlotPanel;
}
class CaptureControls;
class InsightControls;
class LinkLight;
class ListTools;
class MyTabCtrl;
class WindowBinder;

class AppWindow : public QDialog, public DialogUi {
  Q_OBJECT

 public:
  explicit AppWindow(QWidget* parent = nullptr);
  ~AppWindow() override;

  MainDialogModel& Dialog() { return m_dialog; }
  // Runs the main dialog's initialisation and shows its result.
  void OnInitDialog();

  MyTabCtrl* Tabs() const { return m_tabs; }
  WindowBinder& MainBinder() const { return *m_mainBinder; }
  WindowBinder* PageBinder() const { return m_pageBinder.get(); }
  QPushButton* AboutButton() const { return m_aboutButton; }
  CaptureControls* Capture() const { return m_capture; }
  LinkLight* Light() const { return m_light; }
  plot::PlotPanel* Plot() const { return m_plot; }
  InsightControls* Insight() const { return m_insight; }
  QToolButton* PlotButton() const { return m_plotButton; }
  // Shows the plot panel for the page on show.
  void ShowPlot();
  // The time stamp and freeze switches of the ASCII and Hex pages; nullptr elsewhere.
  ListTools* PageListTools() const { return m_listTools.get(); }

  // Whether the ASCII and Hex lists show arrival stamps (a setting the program keeps).
  bool ListStamps() const { return m_listStamps; }
  void SetListStamps(bool on);

  // Shows what changed in the main dialog's and the page's models.
  void ApplyChanges();
  // Runs the About box modally.
  void ShowAbout();
  // Shows every page in turn and saves the window as DIR/NN-label.png; returns the
  // number of files written, reporting the first failure in error.
  int RenderScreenshots(const QString& directory, QString* error);
  // The FreeD page's plot fed seconds of records from the FreeD generator, saved as
  // path; false when it could not be written.
  bool RenderFreedPlot(const QString& path);

  void ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon) override;

 signals:
  // The user switched the list stamps on or off.
  void ListStampsChanged(bool on);

 public:

  // The keyboard's commands (on their shortcuts, listed in the About box).
  void ShowTabByKey(int tab);  // Ctrl+1 to Ctrl+9
  void ShowNextTab(int step);  // Ctrl+PgDn (+1), Ctrl+PgUp (-1), round the end
  void ClearPageList();        // Ctrl+L: the page's Clear, or its lists emptied

  // Asks before a quit that would stop a recording; true to go on and quit.
  // Quitting with only a link open asks nothing.
  bool ConfirmQuit();

 public slots:
  // Cancel, Esc, closing the window: the main dialog's OnCancel, then the end.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnMainInput(const ControlEvent& event);
  void OnPageInput(const ControlEvent& event);
  void OnTabSelected(int tab);
  void RebuildPage();
  void DropPage();
  // The plot hears the records while it shows; at t seconds when given, else at the
  // page clock's time.
  void FeedPlot(bool on, std::optional<double> t = std::nullopt);
  bool IsStopAllInput(QObject* watched, QEvent* event);
  void AddShortcuts();
  void PlaceAboutButton();
  QSize ExtraSize() const;

  MainDialogModel m_dialog;
  std::unique_ptr<WindowBinder> m_mainBinder;
  std::unique_ptr<WindowBinder> m_pageBinder;
  MyTabCtrl* m_tabs = nullptr;
  QPushButton* m_aboutButton = nullptr;
  CaptureControls* m_capture = nullptr;
  LinkLight* m_light = nullptr;
  plot::PlotPanel* m_plot = nullptr;
  std::unique_ptr<MainDialogModel::RecordObserver> m_plotFeed;
  bool m_plotFed = false;
  InsightControls* m_insight = nullptr;
  QToolButton* m_plotButton = nullptr;
  std::unique_ptr<ListTools> m_listTools;
  bool m_listStamps = false;
  bool m_closing = false;
  // A mouse press travels up to the parents when a child ignores it: one press, one stop.
  qulonglong m_lastStopTimestamp = 0;
  QPointF m_lastStopPosition;
};

}  // namespace ondrel::app
