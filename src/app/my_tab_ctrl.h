#pragma once
// The page host (control 1013): the sixteen tab labels above a display area on which
// the page on show is built. Only the page on show has widgets.
#include <QTabBar>
#include <QWidget>

namespace ondrel::app {

class MyTabCtrl : public QWidget {
  Q_OBJECT

 public:
  explicit MyTabCtrl(QWidget* parent = nullptr);

  QTabBar* Bar() const { return m_bar; }
  // Where the page window goes: the area under the tabs.
  QWidget* DisplayArea() const { return m_display; }
  int CurrentTab() const { return m_bar->currentIndex(); }
  // Shows tab as selected without reporting a selection change (the model chose it).
  void ShowTab(int tab);

 signals:
  // The user chose another tab.
  void SelectionChanged(int tab);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTabBar* m_bar;
  QWidget* m_display;
  bool m_showing = false;
};

}  // namespace ondrel::app
