#pragma once
// One control of a Window shown as one Qt widget. A binder builds its widget from the
// control's current state, shows the changes the window records, and writes what the
// user does into the window before it reports the event, so a handler always reads
// the value the user sees.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/display_text.h"
#include "dialog/window.h"
#include "pages/page.h"

namespace ondrel::app {

// Receives user input after it is in the model: the page's or main dialog's handler.
using EventSink = std::function<void(const ControlEvent&)>;

class BoundControl {
 public:
  BoundControl(Window& window, size_t index, EventSink sink);
  virtual ~BoundControl();
  BoundControl(const BoundControl&) = delete;
  BoundControl& operator=(const BoundControl&) = delete;

  QWidget* Widget() const { return m_widget; }
  int Id() const { return m_id; }

  // Shows one recorded change; the control itself holds the state to show.
  void Apply(const Control& control, const Change& change);
  // After a batch of changes: work best done once per batch (trimming, scrolling).
  virtual void AfterChanges(const Control& /*control*/) {}

 protected:
  // Called by the constructors of the kinds: places the widget and shows the state
  // that every kind shares (geometry, enabled, visible).
  void Adopt(QWidget* widget, const Control& control);
  virtual void ApplyOwn(const Control& control, const Change& change) = 0;

  Window& Model() const { return m_window; }
  void Report(EventKind kind) const;

  // Texts of the model are bytes, each shown as its own character (display_text.h).
  static QString FromModel(const std::string& text) { return ModelText(text); }
  static std::string ToModel(const QString& text) { return ModelBytes(text); }

 private:
  Window& m_window;
  int m_id;
  EventSink m_sink;
  QPointer<QWidget> m_widget;
};

// Builds the binder for the control's kind, its widget a child of parent.
std::unique_ptr<BoundControl> BindControl(Window& window, size_t index, QWidget* parent, EventSink sink);

}  // namespace ondrel::app
