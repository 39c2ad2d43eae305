#include "app/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "app/app_icon.h"
#include "app/window_binder.h"
#include "dialog/template_builders.h"
#include "ondrel_version.h"

namespace ondrel::app {

const DialogTemplate& CAboutDlg::Template() {
  using namespace tpl;
  static const DialogTemplate kTemplate = Dialog(100,
                                                 {
                                                     Label(kIdVersion, "", {84, 16, 300, 22}),
                                                     Label(kIdHistory, "", {84, 44, 300, 150}),
                                                     Button(kIdOk, "OK", {294, 204, 90, 30}),
                                                 },
                                                 400, 246, "About Ondrel");
  return kTemplate;
}

const char* CAboutDlg::VersionHistory() {
  // The first two entries end in a line feed and a carriage return, as they always have.
  return "v1.8 Added OSC reader.\n\rv1.9 Added Doggicam protocol reader.\n\rv2.0 Tracker & SpaceMouse protocol "
         "reader\nv2.1 Display 2 local IP addresses\nv2.2 Show FreeD user bits\nv2.3 Add Atem Page\nv2.4 OSC "
         "Output\nv2.5 OSC RunSections\n";
}

const char* CAboutDlg::Keys() {
  return "Keys: Ctrl+1 to Ctrl+9 show tab 1 to 9; Ctrl+PgDn, Ctrl+PgUp the next and previous tab;\n"
         "Ctrl+R starts and stops recording; Ctrl+L clears the page's list; F1 shows this box;\n"
         "Esc or Cancel quits (asking first while recording).";
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_window(Template()) {
  setObjectName("aboutDialog");
  setWindowTitle(QString::fromStdString(Template().caption));
  // The keys go in a band under the template's controls.
  constexpr int kKeysHeight = 64;
  setFixedSize(m_window.Width(), m_window.Height() + kKeysHeight);
  setModal(true);
  auto* icon = new QLabel(this);
  icon->setPixmap(AppIcon().pixmap(48, 48));
  icon->setGeometry(20, 16, 48, 48);
  auto* keys = new QLabel(QString::fromLatin1(Keys()), this);
  keys->setObjectName("aboutKeys");
  keys->setWordWrap(true);
  keys->setGeometry(20, m_window.Height() - 4, m_window.Width() - 36, kKeysHeight);
  m_window.SetText(kIdVersion, "Ondrel v" ONDREL_VERSION);
  m_window.SetText(kIdHistory, VersionHistory());
  m_binder = std::make_unique<WindowBinder>(m_window, this, QPoint(0, 0), [this](const ControlEvent& event) {
    if (event.id == kIdOk && event.kind == EventKind::Click) accept();
  });
  if (auto* version = qobject_cast<QLabel*>(m_binder->WidgetFor(kIdVersion))) {
    QFont font = version->font();
    font.setBold(true);
    version->setFont(font);
  }
  // Unlike the main dialog, here Enter closes the box, as OK is its only button.
  if (auto* ok = qobject_cast<QPushButton*>(m_binder->WidgetFor(kIdOk))) {
    ok->setDefault(true);
    ok->setFocus();
  }
}

CAboutDlg::~CAboutDlg() = default;

}  // namespace ondrel::app
