#include "app/window_binder.h"

#include <cstdint>
#include <utility>

namespace ondrel::app {

WindowBinder::WindowBinder(Window& window, QWidget* parent, QPoint origin, EventSink sink)
    : m_window(window), m_container(new QWidget(parent)), m_sink(std::move(sink)) {
  m_container->setObjectName(QString("window%1").arg(window.TemplateId()));
  m_container->setGeometry(origin.x(), origin.y(), window.Width(), window.Height());
  m_growth = ComputeGrowth(window);
  for (size_t index = 0; index < window.ControlCount(); ++index) Bind(index);
  // The widgets were built from the current state, which includes every change
  // recorded so far (lines added by OnInitDialog are in the list already).
  window.TakeChanges();
}

WindowBinder::~WindowBinder() {
  m_controls.clear();
  delete m_container;
}

void WindowBinder::Bind(size_t index) {
  if (index >= m_controls.size()) m_controls.resize(index + 1);
  m_controls[index] = BindControl(m_window, index, m_container, m_sink);
  if (QWidget* widget = m_controls[index] ? m_controls[index]->Widget() : nullptr) {
    // Group boxes stay behind the controls they frame.
    if (m_window.At(index).kind == ControlKind::GroupBox) widget->lower();
  }
  // A control created later (the OSC page's cells) follows the same rules.
  if (index >= m_growth.size()) m_growth = ComputeGrowth(m_window);
  if (!m_extra.isNull()) Place(index);
}

void WindowBinder::Resize(QSize extra) {
  if (extra == m_extra) return;
  m_extra = extra;
  m_container->resize(m_window.Width() + extra.width(), m_window.Height() + extra.height());
  for (size_t index = 0; index < m_controls.size(); ++index) Place(index);
}

void WindowBinder::Place(size_t index) {
  QWidget* widget = WidgetAt(index);
  if (widget == nullptr || index >= m_growth.size() || index >= m_window.ControlCount()) return;
  const Rect r = Grown(m_window.At(index).rect, m_growth[index], m_extra.width(), m_extra.height());
  // A fixed-size widget keeps its size fixed at the new one.
  if (widget->minimumSize() == widget->maximumSize()) widget->setFixedSize(r.width, r.height);
  widget->setGeometry(r.x, r.y, r.width, r.height);
}

size_t WindowBinder::ApplyChanges() {
  // The page's dialog ended: the whole window hides, not only its controls.
  if (m_container->isHidden() == m_window.IsWindowVisible()) m_container->setVisible(m_window.IsWindowVisible());
  const std::vector<Change> changes = m_window.TakeChanges();
  if (changes.empty()) return 0;
  std::vector<size_t> touched;
  size_t builtNow = SIZE_MAX;  // a control's changes come together, Created first
  for (const Change& change : changes) {
    if (change.index >= m_window.ControlCount()) continue;
    if (change.index >= m_controls.size() || !m_controls[change.index]) {
      // Built from the control's current state, which already holds the rest of its
      // changes in this batch: applying them as well would add its lines twice.
      Bind(change.index);
      builtNow = change.index;
      continue;
    }
    if (change.index == builtNow) continue;
    BoundControl* bound = m_controls[change.index].get();
    if (bound == nullptr) continue;
    bound->Apply(m_window.At(change.index), change);
    if (change.kind == ChangeKind::Geometry && !m_extra.isNull()) Place(change.index);
    if (touched.empty() || touched.back() != change.index) touched.push_back(change.index);
  }
  for (size_t index : touched) m_controls[index]->AfterChanges(m_window.At(index));
  return changes.size();
}

QWidget* WindowBinder::WidgetFor(int id) const {
  if (id == kNoId) return nullptr;
  for (size_t index = 0; index < m_controls.size() && index < m_window.ControlCount(); ++index) {
    if (m_window.At(index).id == id && m_controls[index]) return m_controls[index]->Widget();
  }
  return nullptr;
}

BoundControl* WindowBinder::ControlFor(int id) const {
  if (id == kNoId) return nullptr;
  for (size_t index = 0; index < m_controls.size() && index < m_window.ControlCount(); ++index) {
    if (m_window.At(index).id == id && m_controls[index]) return m_controls[index].get();
  }
  return nullptr;
}

QWidget* WindowBinder::WidgetAt(size_t index) const {
  return index < m_controls.size() && m_controls[index] ? m_controls[index]->Widget() : nullptr;
}

}  // namespace ondrel::app
