#pragma once
// The link light in the status line: names the open link and lights when data
// arrived. At each display tick that saw new chunks it turns green, and it goes dark
// kDarkAfterMs after the last of them: a steady stream shows a steady light, a slow
// one blinks, a dead link stays dark. It rides on the display tick, which only data
// or a change arms, so an idle link wakes nobody; the one timer it has fires once,
// kDarkAfterMs after the data stops.
#include <QLabel>
#include <QTimer>
#include <cstdint>

#include "shell/main_dialog.h"

namespace ondrel::app {

class LinkLight : public QLabel {
  Q_OBJECT

 public:
  static constexpr int kDarkAfterMs = 250;
  static constexpr int kWidth = 170;

  // A child of host (the status line), left of the record and replay buttons.
  LinkLight(MainDialogModel& dialog, QWidget* host, int rightReserved);

  // After each display tick and each user event.
  void Refresh();
  bool Lit() const { return m_lit; }
  // The dark timer, for tests: armed only while the light is on.
  const QTimer& DarkTimer() const { return m_dark; }

 private:
  void Show();
  void Place();

  MainDialogModel& m_dialog;
  int m_rightReserved;
  QTimer m_dark;
  uint64_t m_seen = 0;
  bool m_lit = false;
  QString m_link;
};

}  // namespace ondrel::app
