/*
 * Shows the open link's name beside a dot that turns green when the dialog's chunk count has grown
 * since the last Refresh, and grey again kDarkAfterMs after the last growth. Refresh restarts the
 * single-shot dark timer on each growth, and the timer's timeout clears m_lit and redraws. Show
 * rewrites the text and tooltip, and Refresh calls it only when the link or the light changed.
 */
#include "app/link_light.h"

#include <QApplication>
#include <QEvent>
#include <functional>

#include "app/follow_geometry.h"

namespace ondrel::app {
namespace {

constexpr int kMargin = 1;

}  // namespace

LinkLight::LinkLight(MainDialogModel& dialog, QWidget* host, int rightReserved)
    : QLabel(host), m_dialog(dialog), m_rightReserved(rightReserved) {
  setObjectName("linkLight");
  setFont(QApplication::font());
  setTextFormat(Qt::RichText);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_dark.setSingleShot(true);
  m_dark.setInterval(kDarkAfterMs);
  connect(&m_dark, &QTimer::timeout, this, [this] {
    m_lit = false;
    Show();
  });
  // Starts from the current count so that chunks which came before the light existed do not light
  // it.
  m_seen = m_dialog.ChunksReceived();
  if (host != nullptr) FollowGeometry(host, this, [this] { Place(); });
  Place();
  Show();
}

void LinkLight::Place() {
  QWidget* host = parentWidget();
  if (host == nullptr) return;
  // Sits kWidth wide, m_rightReserved pixels in from the host's right edge: a host 800 wide with
  // 200 reserved puts it at x 430.
  setGeometry(host->width() - m_rightReserved - kWidth, kMargin, kWidth, host->height() - 2 * kMargin);
}

void LinkLight::Refresh() {
  const uint64_t chunks = m_dialog.ChunksReceived();
  const QString link = QString::fromStdString(m_dialog.OpenLinkText());
  bool changed = link != m_link;
  m_link = link;
  if (chunks != m_seen) {
    m_seen = chunks;
    changed = changed || !m_lit;
    m_lit = true;
    // Started again at every tick with data: it fires once, after the last.
    m_dark.start();
  }
  // With no link open the light goes out at once instead of waiting for the timer.
  if (m_link.isEmpty() && m_lit) {
    m_lit = false;
    m_dark.stop();
    changed = true;
  }
  if (changed) Show();
}

void LinkLight::Show() {
  if (m_link.isEmpty()) {
    setText(tr("No link"));
    setToolTip(tr("No link is open"));
    return;
  }
  const char* colour = m_lit ? "#1fb141" : "#8a8a8a";
  // The link name is escaped because the label renders rich text; the tooltip takes it as it is.
  setText(QStringLiteral("<span style=\"color:%1\">&#9679;</span> %2").arg(colour, m_link.toHtmlEscaped()));
  setToolTip(m_lit ? tr("%1: data arrives").arg(m_link) : tr("%1: no data in the last moment").arg(m_link));
}

}  // namespace ondrel::app
