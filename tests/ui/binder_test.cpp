// The widget binder against plain Window models: what the page writes is what the
// widgets show, and what the user does is in the model before the handler runs.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/line_list.h"
#include "app/my_tab_ctrl.h"
#include "app/window_binder.h"
#include "dialog/template_builders.h"
#include "pages/page_table.h"
#include "pages/rig/rt_output_view.h"

using namespace ondrel;
using ondrel::app::LineListView;
using ondrel::app::WindowBinder;

namespace {

enum : int {
  kLabel = 10,
  kValue,
  kEdit,
  kButton,
  kCheck,
  kRadioA,
  kRadioB,
  kRadioC,
  kCombo,
  kEditCombo,
  kList,
  kEnabledList,
  kBar,
  kSlider,
  kIp,
  kTab,
  kPressed,
  kCreated,
};

DialogTemplate TestTemplate() {
  using namespace tpl;
  return Dialog(900,
                {
                    Group("Frame", {0, 0, 600, 400}),
                    Label(kLabel, "caption", {10, 10, 200, 20}),
                    Value(kValue, "0.000", {10, 40, 120, 22}),
                    Edit(kEdit, "text", {10, 70, 120, 24}),
                    Button(kButton, "Press", {10, 100, 90, 28}),
                    Button(kPressed, "Key", {110, 100, 90, 28}, kShowsPressed),
                    CheckBox(kCheck, "Log", {10, 130, 90, 22}),
                    Radio(kRadioA, "A", {10, 160, 50, 22}, kGroupStart),
                    Radio(kRadioB, "B", {60, 160, 50, 22}),
                    Radio(kRadioC, "C", {110, 160, 50, 22}, kGroupStart),
                    Combo(kCombo, {"No", "Odd", "Even"}, 0, {10, 190, 100, 26}),
                    Combo(kEditCombo, {"4", "5", "6", "7", "8"}, 4, {120, 190, 60, 26}, kEditableCombo),
                    List(kList, {220, 10, 300, 200}, kDisabled),
                    List(kEnabledList, {220, 220, 300, 100}),
                    Progress(kBar, 0, 100, {10, 230, 150, 16}),
                    Slider(kSlider, -50, 50, {10, 260, 150, 24}),
                    IpAddress(kIp, {10, 300, 140, 26}),
                },
                600, 400);
}

// One window and its widgets on a shown host; records what the handler saw.
struct Bound {
  explicit Bound(const DialogTemplate& dialogTemplate = TestTemplate()) : window(dialogTemplate) {
    host.resize(window.Width(), window.Height());
    binder = std::make_unique<WindowBinder>(window, &host, QPoint(0, 0), [this](const ControlEvent& event) {
      events.push_back(event);
      if (onEvent) onEvent(event);
    });
    host.show();
  }
  template <typename T>
  T* Get(int id) const {
    return qobject_cast<T*>(binder->WidgetFor(id));
  }

  QWidget host;
  Window window;
  std::unique_ptr<WindowBinder> binder;
  std::vector<ControlEvent> events;
  std::function<void(const ControlEvent&)> onEvent;
};

QStringList Lines(const LineListView* list) {
  QStringList lines;
  for (int i = 0; list != nullptr && i < list->count(); ++i) lines << list->LineText(i);
  return lines;
}

bool SameWithin(const QImage& a, const QImage& b, int tolerance) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
          std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance) {
        return false;
      }
    }
  }
  return true;
}

QStringList ModelLines(const Window& window, int id) {
  QStringList lines;
  for (int i = 0; i < window.LineCount(id); ++i) lines << QString::fromStdString(window.Line(id, i));
  return lines;
}

}  // namespace

class BinderTest : public QObject {
  Q_OBJECT

 private slots:
  void buildsEachKindWhereTheTemplatePlacesIt();
  void appliesWhatThePageWrote();
  void appliesOnlyTheControlsThatChanged();
  void modelWritesNeverComeBackAsInput();
  void listKeepsTheNewestLinesLikeTheModel();
  void listShowsEachChunkOnOneReadableLine();
  void listChoiceStaysOnItsLineAsLinesArrive();
  void listOnScreenMatchesAWholeRepaint();
  void controlsCreatedByCodeGetTheirOwnWidgets();
  void linesWrittenBeforeBindingShowOnce();
  void userInputIsInTheModelBeforeTheHandlerRuns();
  void editableComboTypingChangesTextOnly();
  void radioGroupsFollowTheModel();
  void sliderReportsDragsAndItsRelease();
  void pressedButtonShowsThePagesStateOnly();
  void buttonTextFollowsTheTemplatesAlignment();
  void textsShowEachByteAsItsOwnCharacter();
  void editableComboTypingAnEntryIsNoChoice();
  void hiddenWindowHidesItsWholeContainer();
  void valueLabelsKeepAFixedSize();
  void applyingChangesPaintsNothingUntilTheNextPaint();
  void groupBoxesLookAsTheStyleDrawsThem();
  void noButtonIsDefault();
  void tabHostListsTheSixteenPages();
  void rtOutputRowsShowEveryAxis();
};

void BinderTest::buildsEachKindWhereTheTemplatePlacesIt() {
  Bound b;
  struct Row {
    int id;
    const char* className;
  };
  const std::vector<Row> rows = {
      {kLabel, "QLabel"},     {kValue, "QLabel"},        {kEdit, "QLineEdit"},  {kButton, "QPushButton"},
      {kCheck, "QCheckBox"},  {kRadioA, "QRadioButton"}, {kCombo, "QComboBox"}, {kList, "ondrel::app::LineListView"},
      {kBar, "QProgressBar"}, {kSlider, "QSlider"},      {kIp, "QLineEdit"},
  };
  for (const Row& row : rows) {
    QWidget* widget = b.binder->WidgetFor(row.id);
    QVERIFY2(widget != nullptr, qPrintable(QString::number(row.id)));
    QCOMPARE(QString(widget->metaObject()->className()), QString(row.className));
    const Rect r = b.window.GetRect(row.id);
    QCOMPARE(widget->geometry(), QRect(r.x, r.y, r.width, r.height));
  }
  QVERIFY(!b.binder->WidgetFor(kList)->isEnabled());
  QCOMPARE(b.Get<QComboBox>(kEditCombo)->currentText(), QString("8"));
  QVERIFY(b.Get<QComboBox>(kEditCombo)->isEditable());
  QVERIFY(!b.Get<QComboBox>(kCombo)->isEditable());
  QCOMPARE(b.Get<QSlider>(kSlider)->value(), 0);
}

void BinderTest::appliesWhatThePageWrote() {
  struct Row {
    const char* name;
    std::function<void(Window&)> write;
    std::function<bool(const Bound&)> shown;
  };
  const std::vector<Row> rows = {
      {"label text", [](Window& w) { w.SetText(kLabel, "new caption"); },
       [](const Bound& b) { return b.Get<QLabel>(kLabel)->text() == "new caption"; }},
      {"label text is never markup", [](Window& w) { w.SetText(kValue, "<b>1</b>"); },
       [](const Bound& b) {
         return b.Get<QLabel>(kValue)->text() == "<b>1</b>" && b.Get<QLabel>(kValue)->textFormat() == Qt::PlainText;
       }},
      {"one-line label drops the message's line feed", [](Window& w) { w.SetText(kValue, "OK\n"); },
       [](const Bound& b) { return b.Get<QLabel>(kValue)->text() == "OK"; }},
      {"edit text", [](Window& w) { w.SetText(kEdit, "55535"); },
       [](const Bound& b) { return b.Get<QLineEdit>(kEdit)->text() == "55535"; }},
      {"button caption", [](Window& w) { w.SetText(kButton, "Stop"); },
       [](const Bound& b) { return b.Get<QPushButton>(kButton)->text() == "Stop"; }},
      {"check", [](Window& w) { w.SetCheck(kCheck, true); },
       [](const Bound& b) { return b.Get<QCheckBox>(kCheck)->isChecked(); }},
      {"progress clamps", [](Window& w) { w.SetPos(kBar, 250); },
       [](const Bound& b) { return b.Get<QProgressBar>(kBar)->value() == 100; }},
      {"progress range",
       [](Window& w) {
         w.SetRange(kBar, -10, 10);
         w.SetPos(kBar, -40);
       },
       [](const Bound& b) {
         const auto* bar = b.Get<QProgressBar>(kBar);
         return bar->minimum() == -10 && bar->maximum() == 10 && bar->value() == -10;
       }},
      {"slider position", [](Window& w) { w.SetPos(kSlider, -20); },
       [](const Bound& b) { return b.Get<QSlider>(kSlider)->value() == -20; }},
      {"combo selection", [](Window& w) { w.SetSelection(kCombo, 2); },
       [](const Bound& b) { return b.Get<QComboBox>(kCombo)->currentText() == "Even"; }},
      {"combo items replaced",
       [](Window& w) {
         w.SetItems(kCombo, {"Com3", "Com7"});
         w.SetSelection(kCombo, 1);
       },
       [](const Bound& b) {
         const auto* combo = b.Get<QComboBox>(kCombo);
         return combo->count() == 2 && combo->currentText() == "Com7";
       }},
      {"combo without a choice", [](Window& w) { w.SetSelection(kCombo, -1); },
       [](const Bound& b) { return b.Get<QComboBox>(kCombo)->currentIndex() == -1; }},
      {"ip address", [](Window& w) { w.SetText(kIp, "10.0.0.5"); },
       [](const Bound& b) { return b.Get<QLineEdit>(kIp)->text() == "10.0.0.5"; }},
      {"disable", [](Window& w) { w.Enable(kButton, false); },
       [](const Bound& b) { return !b.binder->WidgetFor(kButton)->isEnabled(); }},
      {"hide", [](Window& w) { w.Show(kCheck, false); },
       [](const Bound& b) { return !b.binder->WidgetFor(kCheck)->isVisible(); }},
      {"move",
       [](Window& w) {
         w.SetRect(kEdit, {300, 350, 80, 24});
       },
       [](const Bound& b) { return b.binder->WidgetFor(kEdit)->geometry() == QRect(300, 350, 80, 24); }},
  };
  for (const Row& row : rows) {
    Bound b;
    row.write(b.window);
    QVERIFY2(!row.shown(b), row.name);  // nothing shows before the tick
    b.binder->ApplyChanges();
    QVERIFY2(row.shown(b), row.name);
  }
}

void BinderTest::appliesOnlyTheControlsThatChanged() {
  Bound b;
  // Something outside the model touched the edit: only a change of the edit may undo it.
  b.Get<QLineEdit>(kEdit)->setText("left alone");
  b.window.SetText(kValue, "1.000");
  b.window.SetText(kValue, "2.000");
  QCOMPARE(b.binder->ApplyChanges(), size_t{1});  // two writes, one change shown
  QCOMPARE(b.Get<QLabel>(kValue)->text(), QString("2.000"));
  QCOMPARE(b.Get<QLineEdit>(kEdit)->text(), QString("left alone"));
  QCOMPARE(b.binder->ApplyChanges(), size_t{0});
}

void BinderTest::modelWritesNeverComeBackAsInput() {
  Bound b;
  b.window.SetText(kEdit, "x");
  b.window.SetText(kIp, "1.2.3.4");
  b.window.SetSelection(kCombo, 1);
  b.window.SetSelection(kEditCombo, 0);
  b.window.SetCheck(kCheck, true);
  b.window.SetPos(kSlider, 30);
  b.window.SetRange(kSlider, 0, 10);
  b.window.AddLine(kEnabledList, "one");
  b.window.SetSelection(kEnabledList, 0);
  b.binder->ApplyChanges();
  QCOMPARE(b.events.size(), size_t{0});
  QCOMPARE(b.window.Pos(kSlider), 10);
}

void BinderTest::listKeepsTheNewestLinesLikeTheModel() {
  struct Row {
    const char* name;
    size_t total;    // lines written
    size_t perTick;  // lines written between two ticks
  };
  const std::vector<Row> rows = {
      {"a few lines", 3, 3},
      {"past the limit tick by tick", kMaxListLines + 25, 10},
      {"past the limit in one tick", kMaxListLines + 25, kMaxListLines + 25},
      {"a burst of more than a list keeps", 2 * kMaxListLines + 7, 2 * kMaxListLines + 7},
  };
  for (const Row& row : rows) {
    Bound b;
    for (size_t i = 0; i < row.total; ++i) {
      const int index = b.window.AddLine(kList, "line " + std::to_string(i));
      b.window.SetSelection(kList, index);
      if ((i + 1) % row.perTick == 0) b.binder->ApplyChanges();
    }
    b.binder->ApplyChanges();
    auto* list = b.Get<LineListView>(kList);
    const int expected = static_cast<int>(std::min(row.total, kMaxListLines));
    QVERIFY2(list->count() == expected, row.name);
    QCOMPARE(b.window.LineCount(kList), expected);
    // Exactly the model's lines, in order, ending with the last one written.
    QCOMPARE(Lines(list), ModelLines(b.window, kList));
    QCOMPARE(list->LineText(expected - 1), QString("line %1").arg(row.total - 1));
    QCOMPARE(list->currentRow(), expected - 1);
    // The user cannot scroll a disabled list: the newest line is in view.
    QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
  }
}

void BinderTest::listShowsEachChunkOnOneReadableLine() {
  Bound b;
  struct Row {
    const char* name;
    std::string bytes;
    QString shown;
  };
  const std::vector<Row> rows = {
      {"line ends inside a chunk", std::string("AB\r\nCD\n", 7), "ABCD"},
      {"hex page separators", std::string("41 \n\r a \n\r", 10), "41  a "},
      {"tab", "a\tb", "a b"},
      {"other control characters", std::string("\x01\x1b[0m\x7f", 6), "\\x01\\x1b[0m\\x7f"},
      {"8-bit characters", "\xff\xe9", QString::fromUtf8("\u00FF\u00E9")},
  };
  for (const Row& row : rows) b.window.AddLine(kList, row.bytes);
  b.binder->ApplyChanges();
  auto* list = b.Get<LineListView>(kList);
  QCOMPARE(list->count(), static_cast<int>(rows.size()));  // one chunk, one line
  for (size_t i = 0; i < rows.size(); ++i) QVERIFY2(list->LineText(static_cast<int>(i)) == rows[i].shown, rows[i].name);
}

void BinderTest::listChoiceStaysOnItsLineAsLinesArrive() {
  // The user picks a line; lines arriving afterwards, and older ones dropped from the
  // top, leave the same line chosen and in view until it is dropped itself.
  // 40 lines are in the list when the user picks the third one.
  struct Row {
    const char* name;
    size_t added;  // lines written after the choice
    size_t perTick;
    bool stays;  // the chosen line is still in the list
  };
  const std::vector<Row> rows = {
      {"a few lines", 30, 7, true},
      {"the two lines above it dropped", kMaxListLines - 40 + 2, 100, true},
      {"the chosen line dropped", kMaxListLines - 40 + 3, 250, false},
      {"a burst past the limit in one tick", kMaxListLines + 9, kMaxListLines + 9, false},
  };
  for (const Row& row : rows) {
    Bound b;
    for (int i = 0; i < 40; ++i) b.window.AddLine(kEnabledList, "line " + std::to_string(i));
    b.binder->ApplyChanges();
    auto* list = b.Get<LineListView>(kEnabledList);
    QVERIFY2(list != nullptr && list->isEnabled(), row.name);
    // A click on the third line.
    QCOMPARE(list->TopRow(), 0);
    const int chosen = 2;
    const QString chosenText = list->LineText(chosen);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 2 * list->RowHeight() + list->RowHeight() / 2));
    QVERIFY2(list->currentRow() == chosen, row.name);
    QCOMPARE(b.window.Selection(kEnabledList), chosen);
    QVERIFY2(
        !b.events.empty() && b.events.back().id == kEnabledList && b.events.back().kind == EventKind::SelectionChanged,
        row.name);

    for (size_t i = 0; i < row.added; ++i) {
      b.window.AddLine(kEnabledList, "more " + std::to_string(i));
      if ((i + 1) % row.perTick == 0) b.binder->ApplyChanges();
    }
    b.binder->ApplyChanges();
    QVERIFY2(Lines(list) == ModelLines(b.window, kEnabledList), row.name);
    QVERIFY2(list->currentRow() == b.window.Selection(kEnabledList), row.name);
    if (!row.stays) {
      QVERIFY2(list->currentRow() == -1, row.name);
      continue;
    }
    QVERIFY2(list->LineText(list->currentRow()) == chosenText, row.name);
    QVERIFY2(list->currentRow() >= list->TopRow() &&
                 list->currentRow() < list->TopRow() + list->viewport()->height() / list->RowHeight(),
             row.name);

    // Copy takes the chosen line; the arrow keys choose the next one, as in any list.
    list->setFocus();
    QTest::keySequence(list, QKeySequence::Copy);
    QVERIFY2(QGuiApplication::clipboard()->text() == chosenText, row.name);
    const int before = list->currentRow();
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY2(list->currentRow() == before + 1, row.name);
    QVERIFY2(b.window.Selection(kEnabledList) == before + 1, row.name);
  }
}

void BinderTest::listOnScreenMatchesAWholeRepaint() {
  // A list moves the pixels of the lines still in view when lines arrive or older ones
  // go, and draws only what is new to it: what is on screen must be what a whole
  // repaint draws. A disabled list follows the newest line; in an enabled one the
  // user's chosen line stays chosen while the lines above it are dropped.
  struct Row {
    const char* name;
    int id;
    std::vector<size_t> ticks;  // lines written before each tick
    int chosen;                 // the line chosen after the first tick, -1: the newest each time
  };
  const std::vector<Row> rows = {
      {"one line a tick, past a screenful", kList, std::vector<size_t>(14, 1), -1},
      {"a few lines a tick", kList, {3, 5, 2, 7}, -1},
      {"more than a screenful", kList, {40, 3, 60}, -1},
      {"past the limit", kList, {kMaxListLines - 2, 5, 1, kMaxListLines + 9, 4}, -1},
      {"chosen line, lines above it dropped", kEnabledList, {kMaxListLines, 1, 2, 1, 3}, 9},
      {"chosen line dropped itself", kEnabledList, {kMaxListLines, 1, 2, 1, 3}, 5},
  };
  for (const Row& row : rows) {
    Bound b;
    QVERIFY(QTest::qWaitForWindowExposed(&b.host));
    auto* list = b.Get<LineListView>(row.id);
    const auto onScreen = [&] {
      const QPoint at = list->viewport()->mapTo(&b.host, QPoint(0, 0));
      return QGuiApplication::primaryScreen()
          ->grabWindow(b.host.winId(), at.x(), at.y(), list->viewport()->width(), list->viewport()->height())
          .toImage()
          .convertToFormat(QImage::Format_RGB32);
    };
    size_t written = 0;
    QString chosenText;
    for (size_t tick = 0; tick < row.ticks.size(); ++tick) {
      for (size_t i = 0; i < row.ticks[tick]; ++i, ++written) {
        const int index = b.window.AddLine(row.id, "line " + std::to_string(written) + std::string(written % 13, '#'));
        if (row.chosen < 0) b.window.SetSelection(row.id, index);
      }
      if (tick == 0 && row.chosen >= 0) b.window.SetSelection(row.id, row.chosen);
      b.binder->ApplyChanges();
      if (tick == 0 && row.chosen >= 0) chosenText = list->LineText(row.chosen);
      QApplication::processEvents();
      const QImage shown = onScreen();
      list->viewport()->repaint();
      const QImage repainted = onScreen();
      const QByteArray where = QByteArray(row.name) + ", tick " + QByteArray::number(static_cast<int>(tick));
      QVERIFY2(!shown.isNull() && shown.size() == list->viewport()->size(), where.constData());
      QVERIFY2(shown == repainted, where.constData());
    }
    if (row.chosen < 0) {
      QCOMPARE(list->currentRow(), list->count() - 1);
      QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    } else if (written - kMaxListLines <= static_cast<size_t>(row.chosen)) {
      QCOMPARE(list->LineText(list->currentRow()), chosenText);
    } else {
      QCOMPARE(list->currentRow(), -1);
    }
  }
}

void BinderTest::controlsCreatedByCodeGetTheirOwnWidgets() {
  Bound b;
  const size_t first = b.window.CreateControl(tpl::Value(kCreated, "a", {300, 330, 80, 20}));
  const size_t second = b.window.CreateControl(tpl::Value(kCreated, "b", {390, 330, 80, 20}));  // the same id
  const size_t list = b.window.CreateControl(tpl::List(kCreated + 1, {300, 360, 200, 40}));
  b.window.AddLine(kCreated + 1, "only once");
  b.window.SetText(kCreated, "first");  // an id write reaches the first control with that id
  b.binder->ApplyChanges();

  auto* firstLabel = qobject_cast<QLabel*>(b.binder->WidgetAt(first));
  auto* secondLabel = qobject_cast<QLabel*>(b.binder->WidgetAt(second));
  auto* listWidget = qobject_cast<LineListView*>(b.binder->WidgetAt(list));
  QVERIFY(firstLabel != nullptr && secondLabel != nullptr && listWidget != nullptr);
  QVERIFY(firstLabel != secondLabel);
  QCOMPARE(firstLabel->text(), QString("first"));
  QCOMPARE(secondLabel->text(), QString("b"));
  QCOMPARE(secondLabel->geometry(), QRect(390, 330, 80, 20));
  QVERIFY(secondLabel->isVisible());
  QCOMPARE(listWidget->count(), 1);

  b.window.AddLine(kCreated + 1, "next");
  b.binder->ApplyChanges();
  QCOMPARE(listWidget->count(), 2);
}

void BinderTest::linesWrittenBeforeBindingShowOnce() {
  // A page's OnInitDialog may write and create controls before its widgets exist.
  Window window(TestTemplate());
  window.AddLine(kList, "early");
  window.CreateControl(tpl::Label(kCreated, "made early", {300, 330, 80, 20}));
  QWidget host;
  WindowBinder binder(window, &host, QPoint(0, 0), [](const ControlEvent&) {});
  binder.ApplyChanges();
  QCOMPARE(qobject_cast<LineListView*>(binder.WidgetFor(kList))->count(), 1);
  QCOMPARE(qobject_cast<QLabel*>(binder.WidgetFor(kCreated))->text(), QString("made early"));
}

void BinderTest::userInputIsInTheModelBeforeTheHandlerRuns() {
  Bound b;
  std::vector<std::string> seen;
  b.onEvent = [&](const ControlEvent& event) {
    switch (event.id) {
      case kEdit: seen.push_back("edit " + b.window.Text(kEdit)); break;
      case kIp: seen.push_back("ip " + b.window.Text(kIp)); break;
      case kCheck: seen.push_back(std::string("check ") + (b.window.IsChecked(kCheck) ? "on" : "off")); break;
      case kCombo:
        seen.push_back("combo " + std::to_string(b.window.Selection(kCombo)) + " " + b.window.Text(kCombo));
        break;
      case kButton: seen.push_back("button"); break;
      default: break;
    }
  };
  auto* edit = b.Get<QLineEdit>(kEdit);
  edit->clear();
  QTest::keyClicks(edit, "42");
  QTest::keyClicks(b.Get<QLineEdit>(kIp), "10.0.0.300");                           // the last digit is refused
  QTest::mouseClick(b.Get<QCheckBox>(kCheck), Qt::LeftButton, {}, QPoint(8, 11));  // on the box itself
  QTest::mouseClick(b.Get<QPushButton>(kButton), Qt::LeftButton);
  auto* combo = b.Get<QComboBox>(kCombo);
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);  // a keyboard choice is a user choice

  const std::vector<std::string> expected = {
      "edit 4",    "edit 42",    "ip 1",        "ip 10",        "ip 10.",   "ip 10.0", "ip 10.0.",
      "ip 10.0.0", "ip 10.0.0.", "ip 10.0.0.3", "ip 10.0.0.30", "check on", "button",  "combo 1 Odd",
  };
  QString all;
  for (const std::string& entry : seen) all += QString::fromStdString(entry) + "|";
  QVERIFY2(seen.size() == expected.size(), qPrintable(all));
  for (size_t i = 0; i < expected.size(); ++i)
    QCOMPARE(QString::fromStdString(seen[i]), QString::fromStdString(expected[i]));
  QCOMPARE(b.events.back().kind, EventKind::SelectionChanged);
  QCOMPARE(b.events.front().kind, EventKind::TextChanged);
}

void BinderTest::editableComboTypingChangesTextOnly() {
  Bound b;
  auto* combo = b.Get<QComboBox>(kEditCombo);
  combo->lineEdit()->clear();
  QTest::keyClicks(combo->lineEdit(), "9");
  QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
  QCOMPARE(b.window.Text(kEditCombo), std::string("9"));
  QCOMPARE(b.window.Selection(kEditCombo), -1);
  QCOMPARE(combo->count(), 5);  // typing never adds an entry
  for (const ControlEvent& event : b.events)
    QVERIFY(event.id != kEditCombo || event.kind != EventKind::SelectionChanged);
}

void BinderTest::radioGroupsFollowTheModel() {
  Bound b;
  b.window.SetCheck(kRadioA, true);
  b.window.SetCheck(kRadioC, true);
  b.binder->ApplyChanges();
  auto* radioA = b.Get<QRadioButton>(kRadioA);
  auto* radioB = b.Get<QRadioButton>(kRadioB);
  auto* radioC = b.Get<QRadioButton>(kRadioC);

  QTest::mouseClick(radioB, Qt::LeftButton);
  b.binder->ApplyChanges();  // as the host does after every event
  QVERIFY(!radioA->isChecked());
  QVERIFY(radioB->isChecked());
  QVERIFY(radioC->isChecked());  // another group
  QVERIFY(b.window.IsChecked(kRadioB) && !b.window.IsChecked(kRadioA) && b.window.IsChecked(kRadioC));

  QTest::mouseClick(radioB, Qt::LeftButton);  // a click on a checked radio keeps it checked
  b.binder->ApplyChanges();
  QVERIFY(radioB->isChecked());
  QVERIFY(b.window.IsChecked(kRadioB));
}

void BinderTest::sliderReportsDragsAndItsRelease() {
  Bound b;
  auto* slider = b.Get<QSlider>(kSlider);
  std::vector<std::pair<EventKind, int>> seen;  // kind and the model's position then
  b.onEvent = [&](const ControlEvent& event) {
    if (event.id == kSlider) seen.emplace_back(event.kind, b.window.Pos(kSlider));
  };
  using Seen = std::vector<std::pair<EventKind, int>>;
  // A drag: the handler hears each move with the model already there, then the release.
  slider->setSliderDown(true);
  slider->setSliderPosition(10);
  slider->setSliderPosition(20);
  QCOMPARE(seen, (Seen{{EventKind::SliderMoved, 10}, {EventKind::SliderMoved, 20}}));
  slider->setSliderDown(false);
  QCOMPARE(seen.back(), std::make_pair(EventKind::SliderReleased, 20));
  // A key moves it at once: a move and its release.
  seen.clear();
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Right);
  QCOMPARE(seen, (Seen{{EventKind::SliderMoved, 21}, {EventKind::SliderReleased, 21}}));
  // The page's own moves and range changes raise nothing: a redraw sends nothing.
  seen.clear();
  b.window.SetPos(kSlider, 40);
  b.window.SetRange(kSlider, 0, 30);
  b.binder->ApplyChanges();
  QCOMPARE(slider->value(), 30);
  QVERIFY(seen.empty());
  // The page does not move a handle the user holds.
  slider->setSliderDown(true);
  b.window.SetPos(kSlider, 0);
  b.binder->ApplyChanges();
  QCOMPARE(slider->value(), 30);
  slider->setSliderDown(false);
}

void BinderTest::pressedButtonShowsThePagesStateOnly() {
  Bound b;
  auto* key = b.Get<QPushButton>(kPressed);
  QVERIFY(!key->isChecked());
  b.window.SetCheck(kPressed, true);
  b.binder->ApplyChanges();
  QVERIFY(key->isChecked());
  // A click is reported and changes nothing: the page decides the look.
  for (bool pressed : {true, false}) {
    b.window.SetCheckState(kPressed, pressed ? 7 : 0);
    b.binder->ApplyChanges();
    b.events.clear();
    QTest::mouseClick(key, Qt::LeftButton);
    QCOMPARE(b.events.size(), size_t{1});
    QCOMPARE(b.events[0].id, static_cast<int>(kPressed));
    QCOMPARE(b.events[0].kind, EventKind::Click);
    QCOMPARE(key->isChecked(), pressed);
    QCOMPARE(b.window.IsChecked(kPressed), pressed);
  }
  QVERIFY(!b.Get<QPushButton>(kButton)->isCheckable());  // a plain button shows no state
}

namespace {

// Columns of a rendered button that hold text: pixels far darker than its face.
std::pair<int, int> TextColumns(QPushButton* button) {
  const QImage image = button->grab().toImage();
  const int faceGray = qGray(image.pixel(image.width() / 2, 3));
  int first = image.width(), last = -1;
  for (int y = 4; y < image.height() - 4; ++y) {
    for (int x = 4; x < image.width() - 4; ++x) {
      if (faceGray - qGray(image.pixel(x, y)) > 96) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return {first, image.width() - 1 - last};  // margins left and right of the text
}

}  // namespace

void BinderTest::buttonTextFollowsTheTemplatesAlignment() {
  Bound b(tpl::Dialog(
      903, {tpl::Button(1, "Send Osc", {0, 0, 200, 30}, kRightAligned),
            tpl::Button(2, "Send Osc", {0, 40, 200, 30}, kCentred), tpl::Button(3, "Send Osc", {0, 80, 200, 30})}));
  const auto right = TextColumns(b.Get<QPushButton>(1));
  const auto centred = TextColumns(b.Get<QPushButton>(2));
  const auto plain = TextColumns(b.Get<QPushButton>(3));
  QVERIFY2(right.second >= 0 && right.first < 200, "no text drawn");
  QVERIFY2(right.first > right.second + 40, qPrintable(QString("%1 %2").arg(right.first).arg(right.second)));
  QVERIFY(std::abs(centred.first - centred.second) <= 4);
  QVERIFY(std::abs(plain.first - plain.second) <= 4);  // push buttons centre by default
}

void BinderTest::textsShowEachByteAsItsOwnCharacter() {
  Bound b;
  const std::string bytes = "caf\xe9 \xc3\xa9 \xff";  // Latin-1, then a UTF-8 pair: two characters
  const QString shown = QString::fromUtf8("caf\u00e9 \u00c3\u00a9 \u00ff");
  b.window.SetText(kLabel, bytes);
  b.window.SetText(kEdit, bytes);
  b.window.SetText(kButton, bytes);
  b.binder->ApplyChanges();
  QCOMPARE(b.Get<QLabel>(kLabel)->text(), shown);
  QCOMPARE(b.Get<QLineEdit>(kEdit)->text(), shown);
  QCOMPARE(b.Get<QPushButton>(kButton)->text(), shown);
  // What the user types goes back byte for byte; a character beyond U+00FF has no byte.
  auto* edit = b.Get<QLineEdit>(kEdit);
  edit->clear();
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u00e9\u20ac"));
  QApplication::sendEvent(edit, &typed);
  QCOMPARE(b.window.Text(kEdit), std::string("\xe9?"));
}

void BinderTest::editableComboTypingAnEntryIsNoChoice() {
  Bound b;
  auto* combo = b.Get<QComboBox>(kEditCombo);
  b.window.SetSelection(kEditCombo, 0);
  b.binder->ApplyChanges();
  // Typing an entry's text, with Enter, is typing: no choice is reported.
  combo->setFocus();
  combo->lineEdit()->selectAll();
  QTest::keyClicks(combo->lineEdit(), "7");
  QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
  QTest::keyClick(combo->lineEdit(), Qt::Key_Enter);
  for (const ControlEvent& event : b.events) {
    QVERIFY2(event.id != kEditCombo || event.kind != EventKind::SelectionChanged, "typing counted as a choice");
  }
  QCOMPARE(b.window.Text(kEditCombo), std::string("7"));
  // A choice from the list still is one.
  b.events.clear();
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  view->setCurrentIndex(view->model()->index(3, 0));
  QTest::keyClick(view, Qt::Key_Return);
  QCOMPARE(b.window.Selection(kEditCombo), 3);
  QCOMPARE(b.window.Text(kEditCombo), std::string("7"));
  QCOMPARE(b.events.size(), size_t{1});
  QCOMPARE(b.events[0].kind, EventKind::SelectionChanged);
}

void BinderTest::hiddenWindowHidesItsWholeContainer() {
  Bound b;
  QVERIFY(b.binder->Container()->isVisible());
  b.window.SetWindowVisible(false);
  b.binder->ApplyChanges();  // nothing else changed
  QVERIFY(!b.binder->Container()->isVisible());
  QVERIFY(!b.Get<QLabel>(kLabel)->isVisible());
  b.window.SetWindowVisible(true);
  b.binder->ApplyChanges();
  QVERIFY(b.binder->Container()->isVisible());
}

void BinderTest::valueLabelsKeepAFixedSize() {
  Bound b;
  auto* value = b.Get<QLabel>(kValue);
  QCOMPARE(value->minimumSize(), value->maximumSize());
  QVERIFY(value->font().fixedPitch() || QFontInfo(value->font()).fixedPitch());
  b.window.SetText(kValue, "-123456.789 a much longer value than the field");
  b.binder->ApplyChanges();
  QCOMPARE(value->size(), QSize(120, 22));
  b.window.SetRect(kValue, {10, 40, 200, 22});
  b.binder->ApplyChanges();
  QCOMPARE(value->size(), QSize(200, 22));
  QCOMPARE(value->minimumSize(), value->maximumSize());
}

void BinderTest::applyingChangesPaintsNothingUntilTheNextPaint() {
  // A tick shows its changes with one repaint after it, not one per control while it
  // runs (a progress bar repaints at once, with what lies behind it, when asked).
  Bound b;
  QVERIFY(QTest::qWaitForWindowExposed(&b.host));
  QApplication::processEvents();
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  auto* bar = b.Get<QProgressBar>(kBar);
  auto* list = b.Get<LineListView>(kList);
  for (QWidget* widget : {static_cast<QWidget*>(bar), b.Get<QWidget>(kValue), list->viewport()}) {
    widget->installEventFilter(&counter);
  }
  for (int pos : {10, 90, 50}) {
    b.window.SetPos(kBar, pos);
    b.window.SetText(kValue, std::to_string(pos));
    b.window.AddLine(kList, "line " + std::to_string(pos));
    b.binder->ApplyChanges();
    QCOMPARE(counter.paints, 0);
    QCOMPARE(bar->value(), pos);
    QTRY_VERIFY(counter.paints >= 3);
    counter.paints = 0;
  }
}

void BinderTest::groupBoxesLookAsTheStyleDrawsThem() {
  // A group box is drawn once and copied afterwards: it must look like one the style
  // draws anew, also after its title, size or state changed.
  Bound b;
  auto* group = qobject_cast<QGroupBox*>(b.binder->WidgetAt(0));
  QVERIFY(group != nullptr);
  QGroupBox plain(&b.host);
  plain.setFont(group->font());
  plain.setGeometry(group->geometry());
  plain.lower();
  struct Row {
    const char* name;
    std::function<void(QGroupBox&)> change;
  };
  const std::vector<Row> rows = {
      {"as built", [](QGroupBox&) {}},
      {"another title", [](QGroupBox& box) { box.setTitle("Camera Angles (deg)"); }},
      {"another size", [](QGroupBox& box) { box.resize(320, 124); }},
      {"disabled", [](QGroupBox& box) { box.setEnabled(false); }},
  };
  plain.setTitle(group->title());
  for (const Row& row : rows) {
    row.change(*group);
    row.change(plain);
    // Copying a drawing with soft edges may round a channel by one.
    QVERIFY2(SameWithin(group->grab().toImage(), plain.grab().toImage(), 1), row.name);
  }
}

void BinderTest::noButtonIsDefault() {
  Bound b(tpl::Dialog(
      901, {tpl::Button(1, "OK", {0, 0, 80, 28}, kDefaultButton), tpl::Button(2, "Other", {0, 40, 80, 28})}));
  for (int id : {1, 2}) {
    auto* button = b.Get<QPushButton>(id);
    QVERIFY(!button->isDefault());
    QVERIFY(!button->autoDefault());
  }
}

void BinderTest::tabHostListsTheSixteenPages() {
  Bound b(tpl::Dialog(902, {tpl::Tab(kTab, {0, 0, 1048, 556})}));
  auto* tabs = b.Get<app::MyTabCtrl>(kTab);
  QVERIFY(tabs != nullptr);
  QCOMPARE(tabs->Bar()->count(), static_cast<int>(kPageCount));
  for (const PageTableEntry& entry : kPageTable) QCOMPARE(tabs->Bar()->tabText(entry.tab), QString(entry.label));
  // The page area under the tabs holds a whole page.
  QVERIFY(tabs->DisplayArea()->width() >= kPageWidth + 6);
  QVERIFY(tabs->DisplayArea()->height() >= kPageHeight + 6);

  std::vector<int> chosen;
  QObject::connect(tabs, &app::MyTabCtrl::SelectionChanged, [&](int tab) { chosen.push_back(tab); });
  tabs->ShowTab(4);  // the model's own choice is not reported back
  tabs->Bar()->setCurrentIndex(7);
  QCOMPARE(chosen, std::vector<int>{7});
}

// Sixteen axes of values such as -123.456, and velocities of the largest clamped
// step: every piece of both rows is in view, and the rows cover no other control.
void BinderTest::rtOutputRowsShowEveryAxis() {
  RTOutputView page;
  Bound b(page.Template());
  std::string values;
  for (int k = 0; k < 15; ++k) values += " -123.456 ";
  values += " 0000abcd ";
  std::string velocities;
  for (int k = 0; k < 16; ++k) velocities += " +999999900.000 ";
  b.window.SetText(RTOutputView::kIdValueRow, values);
  b.window.SetText(RTOutputView::kIdVelocityRow, velocities);
  b.binder->ApplyChanges();
  for (const int id : {RTOutputView::kIdValueRow, RTOutputView::kIdVelocityRow}) {
    auto* row = b.Get<QLabel>(id);
    QVERIFY(row != nullptr);
    const int margin = row->margin();
    const QRect room = row->contentsRect().adjusted(margin, margin, -margin, -margin);
    const QRect needed =
        row->fontMetrics().boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, row->text());
    QVERIFY2(row->wordWrap() || needed.height() <= row->fontMetrics().height(), "one line that does not fit");
    QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
             qPrintable(QString("row %1 needs %2x%3, has %4x%5")
                            .arg(id)
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(room.width())
                            .arg(room.height())));
    for (size_t i = 0; i < b.window.ControlCount(); ++i) {
      const Control& other = b.window.At(i);
      if (other.id == kNoId || other.id == id || other.kind == ControlKind::GroupBox) continue;
      const QWidget* widget = b.binder->WidgetFor(other.id);
      if (widget != nullptr && widget->geometry().intersects(row->geometry())) {
        QFAIL(qPrintable(QString("row %1 covers control %2").arg(id).arg(other.id)));
      }
    }
  }
}

QTEST_MAIN(BinderTest)
#include "binder_test.moc"
