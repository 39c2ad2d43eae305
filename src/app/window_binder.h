#pragma once
// A Window shown as Qt widgets: one binder per control, all on one container widget
// the size of the window's client area. The model stays the truth: the binder shows
// its recorded changes when asked (once per display tick, and after each user event)
// and writes user input into it before the handler hears of it.
#include <QWidget>
#include <memory>
#include <vector>

#include "app/bound_control.h"
#include "app/window_growth.h"
#include "dialog/window.h"

namespace ondrel::app {

class WindowBinder {
 public:
  // Builds widgets for every control the window has now, on a new container at
  // origin inside parent. Changes recorded before this are already shown.
  WindowBinder(Window& window, QWidget* parent, QPoint origin, EventSink sink);
  ~WindowBinder();
  WindowBinder(const WindowBinder&) = delete;
  WindowBinder& operator=(const WindowBinder&) = delete;

  // Shows the changes recorded since the last call; returns how many there were.
  size_t ApplyChanges();
  // The window shown larger than its template by extra: the container takes the
  // new size and the controls follow it (window_growth.h). Zero shows the template.
  void Resize(QSize extra);

  Window& Model() const { return m_window; }
  QWidget* Container() const { return m_container; }
  // The widget of the first control with that id, or nullptr.
  QWidget* WidgetFor(int id) const;
  // The widget of the control at that position in the window.
  QWidget* WidgetAt(size_t index) const;
  // The binder of the first control with that id, or nullptr.
  BoundControl* ControlFor(int id) const;

 private:
  void Bind(size_t index);
  // Puts the control's widget where its rectangle and the extra room say.
  void Place(size_t index);

  Window& m_window;
  QWidget* m_container;
  EventSink m_sink;
  std::vector<std::unique_ptr<BoundControl>> m_controls;  // by position in the window
  std::vector<Growth> m_growth;                           // by position, from the rectangles when bound
  QSize m_extra{0, 0};
};

}  // namespace ondrel::app
