#include "app/app_window.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QToolButton>
#include <algorithm>

#include "app/about_dlg.h"
#include "app/app_icon.h"
#include "app/capture_controls.h"
#include "app/display_text.h"
#include "app/frozen_list.h"
#include "app/insight_controls.h"
#include "app/link_light.h"
#include "app/list_tools.h"
#include "app/my_tab_ctrl.h"
#include "app/plot/plot_panel.h"
#include "app/plot/strip_chart.h"
#include "app/window_binder.h"
#include "generate/generator.h"
#include "pages/basic/ascii_view.h"
#include "pages/basic/hex_view.h"
#include "pages/rig/freed_view.h"

namespace ondrel::app {
namespace {

// The page sits this far inside the frame of the tab's display area.
constexpr QPoint kPageOrigin(3, 3);

bool IsStopAllKey(int key) {
  // Esc, Space and the key left of 1 on a US keyboard (grave accent, tilde with
  // Shift, or a dead grave on layouts that compose accents).
  return key == Qt::Key_Escape || key == Qt::Key_Space || key == Qt::Key_QuoteLeft || key == Qt::Key_AsciiTilde ||
         key == Qt::Key_Dead_Grave;
}

QString FileLabel(const char* label) {
  QString name = QString::fromLatin1(label).toLower();
  name.replace(QChar(' '), QChar('-'));
  return name;
}

// Writes the picture beside path and renames it into place only when whole, so that a
// full disk leaves no empty or cut-off picture behind. The PNG is made in memory and
// flushed before the rename: QSaveFile buffers small writes, and a picture that fits
// its buffer fails only at the flush inside commit(), which commit() does not report.
bool SavePng(const QPixmap& picture, const QString& path) {
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) return false;
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.flush() && file.commit();
}

// Hands the records of the page on show to the plot, stamped on the page clock (the
// plot's time axis) or at a time given for a rendering.
class PlotFeed : public MainDialogModel::RecordObserver {
 public:
  PlotFeed(MainDialogModel& dialog, plot::PlotPanel& panel) : m_dialog(dialog), m_panel(panel) {}
  void SetTime(std::optional<double> t) { m_time = t; }
  void OnRecord(const Page& /*page*/, uint64_t /*us*/, std::span<const double> values) override {
    m_panel.OnRecord(m_time ? *m_time : static_cast<double>(m_dialog.MonotonicUs()) * 1e-6, values);
  }

 private:
  MainDialogModel& m_dialog;
  plot::PlotPanel& m_panel;
  std::optional<double> m_time;
};

}  // namespace

AppWindow::AppWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("termDialog");
  const DialogTemplate& tmpl = MainDialogModel::Template();
  setWindowTitle(QString::fromStdString(tmpl.caption));
  setWindowIcon(AppIcon());
  // Today's size is the smallest: every control has its room there.
  setMinimumSize(tmpl.width, tmpl.height);
  resize(tmpl.width, tmpl.height);
  setSizeGripEnabled(false);

  m_mainBinder = std::make_unique<WindowBinder>(m_dialog.MainWindow(), this, QPoint(0, 0),
                                                [this](const ControlEvent& event) { OnMainInput(event); });
  m_tabs = qobject_cast<MyTabCtrl*>(m_mainBinder->WidgetFor(MainDialogModel::kIdTab));
  if (m_tabs != nullptr) connect(m_tabs, &MyTabCtrl::SelectionChanged, this, &AppWindow::OnTabSelected);

  // No system menu to put it in: the About command sits beside Cancel, and on F1.
  m_aboutButton = new QPushButton(tr("&About Ondrel..."), this);
  m_aboutButton->setObjectName("aboutButton");
  m_aboutButton->setAutoDefault(false);
  PlaceAboutButton();
  connect(m_aboutButton, &QPushButton::clicked, this, &AppWindow::ShowAbout);
  m_capture = new CaptureControls(m_dialog, m_mainBinder->WidgetFor(MainDialogModel::kIdStatus), this);
  connect(m_capture, &CaptureControls::ModelChanged, this, &AppWindow::ApplyChanges);
  // Left of the record and replay buttons: the plot button, then the link light.
  QWidget* status = m_mainBinder->WidgetFor(MainDialogModel::kIdStatus);
  constexpr int kPlotButtonWidth = 56;
  constexpr int kCaptureWidth = 282;
  m_insight = new InsightControls(m_dialog, status, kCaptureWidth + kPlotButtonWidth + 1,
                                  m_tabs != nullptr ? m_tabs->DisplayArea() : nullptr, this);
  connect(m_insight, &InsightControls::ModelChanged, this, &AppWindow::ApplyChanges);
  m_light = new LinkLight(m_dialog, status, kCaptureWidth + kPlotButtonWidth + 2 * InsightControls::kButtonWidth + 3);
  m_plotButton = new QToolButton(status);
  m_plotButton->setObjectName("plotButton");
  m_plotButton->setText(tr("Plot..."));
  m_plotButton->setToolTip(tr("Plot the page's numeric fields against time"));
  m_plotButton->setFont(QApplication::font());
  m_plotButton->setFocusPolicy(Qt::NoFocus);
  if (status != nullptr) {
    m_plotButton->setGeometry(status->width() - kCaptureWidth - kPlotButtonWidth, 1, kPlotButtonWidth,
                              status->height() - 2);
  }
  connect(m_plotButton, &QToolButton::clicked, this, &AppWindow::ShowPlot);
  m_plot = new plot::PlotPanel(this);
  m_plotFeed = std::make_unique<PlotFeed>(m_dialog, *m_plot);
  AddShortcuts();

  m_dialog.SetUi(this);
  connect(&m_dialog, &MainDialogModel::RefreshDue, this, &AppWindow::ApplyChanges);
  connect(&m_dialog, &MainDialogModel::PageChanged, this, &AppWindow::RebuildPage);
  // "Cancel" has run OnCancel already.
  connect(&m_dialog, &MainDialogModel::CloseRequested, this, [this] {
    m_closing = true;
    QDialog::reject();
  });
  connect(&m_dialog, &MainDialogModel::StatusReported, this, [this](const QString& text) {
    // The line may be too long for its field: the whole text is one hover away.
    if (QWidget* line = m_mainBinder->WidgetFor(MainDialogModel::kIdStatus)) line->setToolTip(text.trimmed());
  });
  qApp->installEventFilter(this);
}

AppWindow::~AppWindow() {
  qApp->removeEventFilter(this);
  m_dialog.SetUi(nullptr);
  FeedPlot(false);
  delete m_insight;  // it leaves the dialog's observers before the dialog goes
  m_insight = nullptr;
  DropPage();
  m_mainBinder.reset();
}

void AppWindow::OnInitDialog() {
  m_dialog.OnInitDialog();
  if (m_tabs != nullptr) m_tabs->ShowTab(m_dialog.CurrentTab());
  // The page on show at start may have been created before this window listened.
  Page* page = m_dialog.CurrentPage();
  if (page != nullptr && (!m_pageBinder || &m_pageBinder->Model() != page->window())) RebuildPage();
  ApplyChanges();
}

void AppWindow::ApplyChanges() {
  m_mainBinder->ApplyChanges();
  if (m_pageBinder) m_pageBinder->ApplyChanges();
  if (m_light != nullptr) m_light->Refresh();
  if (m_listTools) m_listTools->Refresh();
  if (m_insight != nullptr) m_insight->Refresh();
  // A plot the user closed stops hearing records at the next tick.
  FeedPlot(m_plot->isVisible());
  if (m_plot->isVisible()) m_plot->Advance(static_cast<double>(m_dialog.MonotonicUs()) * 1e-6);
}

void AppWindow::FeedPlot(bool on, std::optional<double> t) {
  static_cast<PlotFeed&>(*m_plotFeed).SetTime(t);
  if (on == m_plotFed) return;
  m_plotFed = on;
  if (on) {
    m_dialog.AddRecordObserver(m_plotFeed.get());
  } else {
    m_dialog.RemoveRecordObserver(m_plotFeed.get());
  }
}

void AppWindow::ShowPlot() {
  FeedPlot(true);
  m_plot->show();
  m_plot->raise();
  m_plot->Advance(static_cast<double>(m_dialog.MonotonicUs()) * 1e-6);
}

void AppWindow::SetListStamps(bool on) {
  m_listStamps = on;
  if (m_listTools) m_listTools->SetStamps(on);
}

void AppWindow::DropPage() {
  // The tools hold the list's binder: they go first.
  m_listTools.reset();
  m_pageBinder.reset();
}

void AppWindow::OnMainInput(const ControlEvent& event) {
  if (event.id == MainDialogModel::kIdCancel && event.kind == EventKind::Click && !ConfirmQuit()) return;
  m_dialog.OnMainEvent(event);
  ApplyChanges();
}

void AppWindow::OnPageInput(const ControlEvent& event) {
  m_dialog.OnPageEvent(event);
  ApplyChanges();
}

void AppWindow::OnTabSelected(int tab) {
  // The old page's widgets go first: its window is destroyed before the new page's
  // initialisation runs, and that may already report (and show a box).
  DropPage();
  m_dialog.ShowSelectedPage(tab);
  // A model that reports no page change still gets its page shown.
  if (!m_pageBinder || m_dialog.CurrentPage() == nullptr ||
      &m_pageBinder->Model() != m_dialog.CurrentPage()->window()) {
    RebuildPage();
  }
  ApplyChanges();
}

void AppWindow::RebuildPage() {
  DropPage();
  if (m_tabs != nullptr) m_tabs->ShowTab(m_dialog.CurrentTab());
  Page* page = m_dialog.CurrentPage();
  if (m_insight != nullptr) m_insight->PageChanged();
  // The plot follows the page on show.
  if (page != nullptr && m_plot != nullptr) {
    const int tab = m_dialog.CurrentTab();
    m_plot->SetFields(page->Fields(), tab >= 0 && tab < static_cast<int>(kPageTable.size())
                                          ? QString::fromLatin1(kPageTable[static_cast<size_t>(tab)].label)
                                          : QString());
  }
  if (page == nullptr || page->window() == nullptr || m_tabs == nullptr) return;
  m_pageBinder = std::make_unique<WindowBinder>(*page->window(), m_tabs->DisplayArea(), kPageOrigin,
                                                [this](const ControlEvent& event) { OnPageInput(event); });
  m_pageBinder->Resize(ExtraSize());
  m_pageBinder->Container()->show();
  // The two pages that show raw lines get the stamp and freeze switches.
  const int listId = page->Id() == AsciiView::kPageId ? AsciiView::kIdList
                     : page->Id() == HexView::kPageId ? HexView::kIdList
                                                      : kNoId;
  if (auto* list = dynamic_cast<FreezableList*>(m_pageBinder->ControlFor(listId))) {
    m_listTools = std::make_unique<ListTools>(*list, m_listStamps);
    connect(m_listTools.get(), &ListTools::StampsChanged, this, [this](bool on) {
      m_listStamps = on;
      emit ListStampsChanged(on);
    });
  }
}

void AppWindow::ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon) {
  // What led to the box (a status line, a list line) is on screen while it is up.
  ApplyChanges();
  // Messages end in a line feed, which would only add an empty line under the text.
  QString shown = ModelText(text);
  while (shown.endsWith('\n') || shown.endsWith('\r')) shown.chop(1);
  QMessageBox box(icon == BoxIcon::Information ? QMessageBox::Information : QMessageBox::Warning, ModelText(caption),
                  shown, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

QSize AppWindow::ExtraSize() const {
  const DialogTemplate& tmpl = MainDialogModel::Template();
  return QSize(std::max(0, width() - tmpl.width), std::max(0, height() - tmpl.height));
}

void AppWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const QSize extra = ExtraSize();
  m_mainBinder->Resize(extra);
  if (m_pageBinder) m_pageBinder->Resize(extra);
  PlaceAboutButton();
}

void AppWindow::PlaceAboutButton() {
  // Left of Cancel, wherever Cancel is.
  if (QWidget* cancel = m_mainBinder->WidgetFor(MainDialogModel::kIdCancel)) {
    const QRect r = cancel->geometry();
    m_aboutButton->setGeometry(r.x() - 128, r.y(), 120, r.height());
  }
}

void AppWindow::AddShortcuts() {
  auto add = [this](const QKeySequence& keys, auto action) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  add(QKeySequence::HelpContents, [this] { ShowAbout(); });
  for (int tab = 0; tab < 9; ++tab) {
    add(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + tab)), [this, tab] { ShowTabByKey(tab); });
  }
  add(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { ShowNextTab(1); });
  add(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { ShowNextTab(-1); });
  add(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { m_capture->ToggleRecording(); });
  add(QKeySequence(Qt::CTRL | Qt::Key_L), [this] { ClearPageList(); });
}

void AppWindow::ShowTabByKey(int tab) {
  if (m_tabs != nullptr && tab >= 0 && tab < m_tabs->Bar()->count()) m_tabs->Bar()->setCurrentIndex(tab);
}

void AppWindow::ShowNextTab(int step) {
  if (m_tabs == nullptr || m_tabs->Bar()->count() == 0) return;
  const int count = m_tabs->Bar()->count();
  m_tabs->Bar()->setCurrentIndex(((m_tabs->Bar()->currentIndex() + step) % count + count) % count);
}

void AppWindow::ClearPageList() {
  Page* page = m_dialog.CurrentPage();
  Window* window = page != nullptr ? page->window() : nullptr;
  if (window == nullptr) return;
  // The page's own Clear button does what the page means by clearing.
  for (size_t i = 0; i < window->ControlCount(); ++i) {
    const Control& control = window->At(i);
    if (control.kind == ControlKind::Button && control.text == "Clear" && control.enabled && control.visible) {
      window->InputClick(control.id);
      OnPageInput({control.id, EventKind::Click});
      return;
    }
  }
  for (size_t i = 0; i < window->ControlCount(); ++i) {
    if (window->At(i).kind == ControlKind::List) window->ClearLines(window->At(i).id);
  }
  ApplyChanges();
}

bool AppWindow::ConfirmQuit() {
  const MainDialogModel::RecordingStatus recording = m_dialog.Recording();
  if (!recording.on) return true;
  QMessageBox box(QMessageBox::Question, tr("Quit Ondrel"),
                  tr("Recording to %1 is on (%2 records). Quitting stops the recording. Quit?")
                      .arg(QString::fromStdString(recording.path))
                      .arg(recording.records),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName("quitWhileRecording");
  box.setDefaultButton(QMessageBox::No);
  box.setTextFormat(Qt::PlainText);
  if (box.exec() != QMessageBox::Yes) return false;
  // Closed here, so that its last records and its end are written before the window goes.
  m_dialog.StopRecording();
  return true;
}

void AppWindow::ShowAbout() {
  CAboutDlg about(this);
  about.exec();
}

void AppWindow::reject() {
  if (m_closing || !ConfirmQuit()) return;
  m_closing = true;
  m_dialog.OnCancel();
  QDialog::reject();
}

bool AppWindow::IsStopAllInput(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this || !isActiveWindow()) return false;
  if (event->type() == QEvent::KeyPress) {
    // A key goes to the focus widget first, then up to its parents if ignored.
    QWidget* focus = QApplication::focusWidget();
    if (watched != focus && !(focus == nullptr && watched == this)) return false;
    return IsStopAllKey(static_cast<QKeyEvent*>(event)->key());
  }
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::MiddleButton) return false;
    if (mouse->timestamp() == m_lastStopTimestamp && mouse->globalPosition() == m_lastStopPosition) return false;
    m_lastStopTimestamp = mouse->timestamp();
    m_lastStopPosition = mouse->globalPosition();
    return true;
  }
  return false;
}

bool AppWindow::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) &&
      IsStopAllInput(watched, event)) {
    m_dialog.StopAllIfOscOut();
    ApplyChanges();
  }
  // The input goes on as usual: Esc still closes the program.
  return false;
}

int AppWindow::RenderScreenshots(const QString& directory, QString* error) {
  if (!QDir().mkpath(directory)) {
    if (error != nullptr) *error = tr("cannot create directory %1").arg(directory);
    return 0;
  }
  const int shownTab = m_dialog.CurrentTab();
  int written = 0;
  for (const PageTableEntry& entry : kPageTable) {
    if (m_tabs != nullptr) m_tabs->ShowTab(entry.tab);
    OnTabSelected(entry.tab);
    QApplication::processEvents();
    const QString path =
        QDir(directory).filePath(QString::asprintf("%02d-", entry.tab + 1) + FileLabel(entry.label) + ".png");
    if (!SavePng(grab(), path)) {
      if (error != nullptr && error->isEmpty()) *error = tr("cannot write %1").arg(path);
      continue;
    }
    ++written;
  }
  if (m_tabs != nullptr) m_tabs->ShowTab(shownTab);
  OnTabSelected(shownTab);
  const QString plotPath =
      QDir(directory).filePath(QString::asprintf("%02d-freed-plot.png", static_cast<int>(kPageCount) + 1));
  if (RenderFreedPlot(plotPath)) {
    ++written;
  } else if (error != nullptr && error->isEmpty()) {
    *error = tr("cannot write %1").arg(plotPath);
  }
  return written;
}

bool AppWindow::RenderFreedPlot(const QString& path) {
  const int shownTab = m_dialog.CurrentTab();
  int freedTab = -1;
  for (const PageTableEntry& entry : kPageTable) {
    if (entry.pageId == FreedView::kPageId) freedTab = entry.tab;
  }
  if (freedTab < 0) return false;
  if (m_tabs != nullptr) m_tabs->ShowTab(freedTab);
  OnTabSelected(freedTab);
  // Ten seconds of the generator's camera moves at 50 records a second, each handed
  // to the page as a datagram would be, stamped as if it had come at its time.
  std::string problem;
  const auto values = ResolveGeneratorValues("freed", {}, 50, problem);
  const std::unique_ptr<Generator> generator = values ? MakeGenerator("freed", *values) : nullptr;
  bool saved = false;
  if (generator != nullptr && m_dialog.CurrentPage() != nullptr) {
    constexpr int kRecords = 500;
    double t = 0;
    m_plot->Chart()->SetPaused(false);
    for (int n = 0; n < kRecords; ++n) {
      t = n / 50.0;
      FeedPlot(true, t);
      std::string message = generator->Message(static_cast<uint64_t>(n));
      std::vector<char> bytes(message.begin(), message.end());
      bytes.push_back('\0');  // pages may end the chunk with a zero
      m_dialog.CurrentPage()->OnData(m_dialog, bytes.data(), static_cast<int>(message.size()));
    }
    m_plot->show();
    m_plot->Chart()->Advance(t);
    QApplication::processEvents();
    saved = SavePng(m_plot->grab(), path);
    m_plot->hide();
    FeedPlot(false);
  }
  if (m_tabs != nullptr) m_tabs->ShowTab(shownTab);
  OnTabSelected(shownTab);
  return saved;
}

}  // namespace ondrel::app
