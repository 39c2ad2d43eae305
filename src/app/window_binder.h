#pragma once
// A Window shown as Qt widgets: one binder per control, all on one container widget
// the size of the window's client area. The model stays the truth: the binder shows
// its recorded changes when asked (once per display tick, and after each user event)
// and writes user input into it before the handler hears of it.
#include <QWidget>
#include <memory>
#include <vector>

#include "app/bound_control.h"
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

  Window& Model() const { return m_window; }
  QWidget* Container() const { return m_container; }
  // The widget of the first control with that id, or nullptr.
  QWidget* WidgetFor(int id) const;
  // The widget of the control at that position in the window.
  QWidget* WidgetAt(size_t index) const;

 private:
  void Bind(size_t index);

  Window& m_window;
  QWidget* m_container;
  EventSink m_sink;
  std::vector<std::unique_ptr<BoundControl>> m_controls;  // by position in the window
};

}  // namespace ondrel::app
