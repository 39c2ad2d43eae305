/*
 * Hosts the page tabs: a tab bar with one label per kPageTable entry above a framed display area.
 * User tab changes come out as SelectionChanged. ShowTab sets m_showing around its own change so
 * that the model's choice is not echoed back.
 */
#include "app/my_tab_ctrl.h"

#include <QFrame>
#include <QResizeEvent>

#include "pages/page_table.h"

namespace ondrel::app {

MyTabCtrl::MyTabCtrl(QWidget* parent) : QWidget(parent), m_bar(new QTabBar(this)), m_display(new QFrame(this)) {
  m_bar->setObjectName("pageTabs");
  m_bar->setExpanding(false);
  m_bar->setDrawBase(false);
  // All sixteen labels stay visible: scrolling tabs would hide pages from view.
  m_bar->setUsesScrollButtons(false);
  m_bar->setElideMode(Qt::ElideNone);
  m_bar->setFocusPolicy(Qt::TabFocus);
  for (const PageTableEntry& entry : kPageTable) m_bar->addTab(QString::fromLatin1(entry.label));
  auto* frame = static_cast<QFrame*>(m_display);
  frame->setObjectName("pageArea");
  frame->setFrameShape(QFrame::StyledPanel);
  connect(m_bar, &QTabBar::currentChanged, this, [this](int tab) {
    // currentChanged reports -1 when no tab is current, which is not a selection.
    if (!m_showing && tab >= 0) emit SelectionChanged(tab);
  });
}

void MyTabCtrl::ShowTab(int tab) {
  if (tab < 0 || tab >= m_bar->count() || tab == m_bar->currentIndex()) return;
  m_showing = true;
  m_bar->setCurrentIndex(tab);
  m_showing = false;
}

void MyTabCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The bar takes its preferred height across the full width, and the display area gets the rest.
  const int barHeight = m_bar->sizeHint().height();
  m_bar->setGeometry(0, 0, width(), barHeight);
  m_display->setGeometry(0, barHeight, width(), height() - barHeight);
}

}  // namespace ondrel::app
