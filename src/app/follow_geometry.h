#pragma once
// Controls laid over another widget (the status line's buttons, the link light, the
// strip under a list) are placed by hand, so they must be placed again whenever the
// widget they sit on is shown, resized or moved.
#include <QEvent>
#include <QObject>
#include <functional>
#include <utility>

namespace ondrel::app {

class GeometryFollower : public QObject {
 public:
  GeometryFollower(QObject* owner, std::function<void()> place) : QObject(owner), m_place(std::move(place)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show) m_place();
    return false;
  }

 private:
  std::function<void()> m_place;
};

// Runs place each time watched is shown, resized or moved, for as long as owner lives.
inline GeometryFollower* FollowGeometry(QObject* watched, QObject* owner, std::function<void()> place) {
  auto* follower = new GeometryFollower(owner, std::move(place));
  watched->installEventFilter(follower);
  return follower;
}

}  // namespace ondrel::app
