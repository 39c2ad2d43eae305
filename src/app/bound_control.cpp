#include "app/bound_control.h"

#include <utility>

namespace ondrel::app {

BoundControl::BoundControl(Window& window, size_t index, EventSink sink)
    : m_window(window), m_id(window.At(index).id), m_sink(std::move(sink)) {}

BoundControl::~BoundControl() {
  // The widget goes with the binder; its parent may already have taken it.
  delete m_widget.data();
}

void BoundControl::Adopt(QWidget* widget, const Control& control) {
  m_widget = widget;
  const Rect& r = control.rect;
  widget->setGeometry(r.x, r.y, r.width, r.height);
  widget->setEnabled(control.enabled);
  widget->setVisible(control.visible);
}

void BoundControl::Apply(const Control& control, const Change& change) {
  if (m_widget == nullptr) return;
  switch (change.kind) {
    case ChangeKind::Geometry:
      // A fixed-size widget keeps its size fixed at the new one.
      if (m_widget->minimumSize() == m_widget->maximumSize()) {
        m_widget->setFixedSize(control.rect.width, control.rect.height);
      }
      m_widget->setGeometry(control.rect.x, control.rect.y, control.rect.width, control.rect.height);
      break;
    case ChangeKind::Enabled: m_widget->setEnabled(control.enabled); break;
    case ChangeKind::Visible: m_widget->setVisible(control.visible); break;
    default: ApplyOwn(control, change); break;
  }
}

void BoundControl::Report(EventKind kind) const {
  if (m_sink && m_id != kNoId) m_sink(ControlEvent{m_id, kind});
}

}  // namespace ondrel::app
