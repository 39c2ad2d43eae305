// One binder per control kind. Each shows the model's state and reports only what the
// user did: changes applied from the model never come back as input.
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleOptionGroupBox>
#include <algorithm>

#include "app/bound_control.h"
#include "app/display_text.h"
#include "app/frozen_list.h"
#include "app/line_list.h"
#include "app/line_stamp.h"
#include "app/my_tab_ctrl.h"

namespace ondrel::app {
namespace {

Qt::Alignment AlignmentOf(unsigned style) {
  if (style & kCentred) return Qt::AlignHCenter | Qt::AlignVCenter;
  if (style & kRightAligned) return Qt::AlignRight | Qt::AlignVCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

QFont FixedFont(const QWidget* widget) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(widget->font().pointSizeF());
  return font;
}

class LabelBinder : public BoundControl {
 public:
  LabelBinder(Window& window, size_t index, QWidget* parent, EventSink sink)
      : BoundControl(window, index, std::move(sink)), m_label(new QLabel(parent)) {
    const Control& control = window.At(index);
    // Texts come from devices: never read them as markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(AlignmentOf(control.style));
    if (control.style & kValueLabel) {
      m_label->setFont(FixedFont(m_label));
      if ((control.style & kNoBorder) == 0) m_label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
      m_label->setMargin(2);
      // A value that changes width would make every update relayout its neighbours.
      m_label->setFixedSize(control.rect.width, control.rect.height);
    }
    m_multiLine = control.rect.height >= 2 * m_label->fontMetrics().lineSpacing() + 4;
    m_label->setWordWrap(m_multiLine);
    if (m_multiLine) m_label->setAlignment((m_label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    Show(control.text);
    Adopt(m_label, control);
  }

 protected:
  void ApplyOwn(const Control& control, const Change& change) override {
    if (change.kind == ChangeKind::Text) Show(control.text);
  }

 private:
  void Show(const std::string& text) {
    // Messages end in a line feed; on a one-line label it would push the text out of view.
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    QString shown = FromModel(text.substr(0, end));
    shown.remove(QChar('\r'));
    if (!m_multiLine) shown.replace(QChar('\n'), QChar(' '));
    m_label->setText(shown);
  }

  QLabel* m_label;
  bool m_multiLine = false;
};

class EditBinder : public BoundControl {
 public:
  EditBinder(Window& window, size_t index, QWidget* parent, EventSink sink)
      : BoundControl(window, index, std::move(sink)), m_edit(new QLineEdit(parent)) {
    const Control& control = window.At(index);
    m_edit->setReadOnly((control.style & kReadOnly) != 0);
    m_edit->setAlignment(AlignmentOf(control.style));
    m_edit->setFrame((control.style & kNoBorder) == 0);  // borderless edits read as a table of labels
    m_edit->setText(FromModel(control.text));
    Adopt(m_edit, control);
    QObject::connect(m_edit, &QLineEdit::textEdited, m_edit, [this](const QString& text) {
      Model().InputText(Id(), ToModel(text));
      Report(EventKind::TextChanged);
    });
  }

 protected:
  void ApplyOwn(const Control& control, const Change& change) override {
    if (change.kind != ChangeKind::Text) return;
    const QString text = FromModel(control.text);
    if (m_edit->text() != text) m_edit->setText(text);  // keeps the cursor when nothing changed
  }

 private:
  QLineEdit* m_edit;
};

class IpAddressBinder : public BoundControl {
 public:
  IpAddressBinder(Window& window, size_t index, QWidget* parent, EventSink sink)
      : BoundControl(window, index, std::move(sink)), m_edit(new QLineEdit(parent)) {
    const Control& control = window.At(index);
    // Four fields of 0 to 255; a partly typed address is accepted while it is typed.
    static const QRegularExpression kIpv4(
        R"(^((25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\.){0,3}(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)?$)");
    m_edit->setValidator(new QRegularExpressionValidator(kIpv4, m_edit));
    m_edit->setMaxLength(15);
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->setText(FromModel(control.text));
    Adopt(m_edit, control);
    QObject::connect(m_edit, &QLineEdit::textEdited, m_edit, [this](const QString& text) {
      Model().InputText(Id(), ToModel(text));
      Report(EventKind::TextChanged);
    });
  }

 protected:
  void ApplyOwn(const Control& control, const Change& change) override {
    if (change.kind != ChangeKind::Text) return;
    const QString text = FromModel(control.text);
    if (m_edit->text() != text) m_edit->setText(text);
  }

 private:
  QLineEdit* m_edit;
};

class ButtonBinder : public BoundControl {
 public:
  ButtonBinder(Window& window, size_t index, QWidget* parent, EventSink sink)
      : BoundControl(window, index, std::move(sink)), m_button(new QPushButton(parent)) {
    const Control& control = window.At(index);
    // Enter presses no button: the window is a dialog, where Qt would make one default.
    m_button->setAutoDefault(false);
    m_button->setDefault(false);
    // Push buttons centre their text unless the template says otherwise.
    if (control.style & (kRightAligned | kCentred)) {
      m_button->setStyleSheet((control.style & kCentred) ? "text-align: center" : "text-align: right");
    }
    // A button that shows a state shows the page's: Qt's own toggling is undone below.
    m_button->setCheckable((control.style & kShowsPressed) != 0);
    m_button->setChecked(control.checked);
    m_button->setText(FromModel(control.text));
    Adopt(m_button, control);
    QObject::connect(m_button, &QPushButton::clicked, m_button, [this] {
      if (m_button->isCheckable()) {
        const QSignalBlocker blocker(m_button);
        m_button->setChecked(Model().IsChecked(Id()));
      }
      Report(EventKind::Click);
    });
  }

 protected:
  void ApplyOwn(const Control& control, const Change& change) override {
    if (change.kind == ChangeKind::Text) m_button->setText(FromModel(control.text));
    if (change.kind == ChangeKind::Check && m_button->isCheckable()) {
      const QSignalBlocker blocker(m_button);
      m_button->setChecked(control.checked);
    }
  }

 private:
  QPushButton* m_button;
};

class CheckBoxBinder : public BoundControl {
 public:
  CheckBoxBinder(Window& window, size_t index, QWidget* parent, EventSink sink)
      : BoundControl(window, index, std::move(sink)), m_box(new QCheckBox(parent)) {
    const Control& control = window.At(index);
    m_box->setText(FromModel(control.text));
    m_box->setChecked(control.checked);
    Adopt(m_box, control);
    QObject::connect(m_box, &QCheckBox::clicked, m_box, [this](bool checked) {
      Model().InputCheck(Id(), checked);
      Report(EventKind::Click);
    });
  }

 protected:
  void ApplyOwn(const Control& control, const Change& change) override {
    if (change.kind == ChangeKind::Text) m_box->setText(FromModel(control.text));
    if (change.kind == ChangeKind::Check) m_box->setChecked(control.checked);
  }

 private:
  QCheckBox* m_box;
};

class RadioBinder : public BoundControl {
 public:
  RadioBinder(Window& window, size_t index, QWidget* parent, EventSink sink)
      : BoundControl(window, index, std::move(sink)), m_radio(new QRadioButton(parent)) {
    const Control& control = window.At(index);
    // The model knows the groups (they run from one group start to the next) and
    // clears the others; Qt would make every radio of a page one group.
    m_radio->setAutoExclusive(false);
    m_radio->setText(FromModel(control.text));
    m_radio->setChecked(control.checked);
    Adopt(m_radio, control);
    QObject::connect(m_radio, &QRadioButton::clicked, m_radio, [this] {
      if (!m_radio->isChecked()) m_radio->setChecked(true);  // a click never clears a radio
      Model().InputClick(Id());
      Report(EventKind::Click);
    });
  }

 protected:
  void ApplyOwn(const Control& control, const Change& change) override {
    if (change.kind == ChangeKind::Text) m_radio->setText(FromModel(control.text));
    if (change.kind == ChangeKind::Check) m_radio->setChecked(control.checked);
  }

 private:
  QRadioButton* m_radio;
};

class ComboBinder : public BoundControl {
 public:
  ComboBinder(Window& window, size_t index, QWidget* parent, EventSink sink)
      : BoundControl(window, index, std::move(sink)), m_combo(new QComboBox(parent)) {
    const Control& control = window.At(index);
    if (control.style & kEditableCombo) {
      m_combo->setEditable(true);
      m_combo->setInsertPolicy(QComboBox::NoInsert);  // typing never adds entries
      // Typed text is no choice: Qt would take a completion, or Enter on a text that
      // matches an entry, as one and report it activated.
      m_combo->setCompleter(nullptr);
      m_combo->lineEdit()->installEventFilter(&m_enterFilter);
    }
    m_combo->setMaxVisibleItems(12);
    FillItems(control);
    Sync(control);
    Adopt(m_combo, control);
    QObject::connect(m_combo, &QComboBox::activated, m_combo, [this](int entry) {
      Model().InputSelection(Id(), entry);
      Report(EventKind::SelectionChanged);
    });
    if (m_combo->lineEdit() != nullptr) {
      // Typing changes the text only; the stored choice changes with a choice from the list.
      QObject::connect(m_combo->lineEdit(), &QLineEdit::textEdited, m_combo,
                       [this](const QString& text) { Model().InputText(Id(), ToModel(text)); });
    }
  }

 protected:
  void ApplyOwn(const Control& control, const Change& change) override {
    if (change.kind == ChangeKind::Items) FillItems(control);
    if (change.kind == ChangeKind::Items || change.kind == ChangeKind::Text || change.kind == ChangeKind::Selection) {
      Sync(control);
    }
  }

 private:
  void FillItems(const Control& control) {
    const QSignalBlocker blocker(m_combo);
    m_combo->clear();
    for (const std::string& item : control.items) m_combo->addItem(FromModel(item));
  }

  void Sync(const Control& control) {
    const QSignalBlocker blocker(m_combo);
    m_combo->setCurrentIndex(control.selected);
    if (m_combo->isEditable()) {
      const QString text = FromModel(control.text);
      if (m_combo->currentText() != text) m_combo->setEditText(text);
    }
  }

  // Swallows Enter in the text part; the window-wide key handling sees it first.
  class EnterFilter : public QObject {
   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
      }
      return QObject::eventFilter(watched, event);
    }
  };

  EnterFilter m_enterFilter;
  QComboBox* m_combo;
};

class ListBinder : public BoundControl, public FreezableList {
 public:
  ListBinder(Window& window, size_t index, QWidget* parent, EventSink sink)
      : BoundControl(window, index, std::move(sink)), m_list(new LineListView(parent)), m_index(index) {
    const Control& control = window.At(index);
    m_list->setFont(FixedFont(m_list));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A disabled list is a display the user cannot scroll: keep it as readable as an
    // enabled one instead of greying it out.
    QPalette palette = m_list->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::Base, QPalette::Highlight, QPalette::HighlightedText}) {
      palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    }
    m_list->setPalette(palette);
    Adopt(m_list, control);
    // The window binder drops the changes recorded so far: every line is shown now.
    ShowAllLines(control, true);
    ShowSelection(control);
    QObject::connect(m_list, &LineListView::currentRowChanged, m_list, [this](int row) {
      // A frozen list's selection is the user's alone; the page keeps its own.
      if (m_applying || m_frozen) return;
      Model().InputSelection(Id(), row);
      Report(EventKind::SelectionChanged);
    });
  }

  void AfterChanges(const Control& control) override {
    if (!m_pending.isEmpty()) {
      // One insertion for a tick's lines and one removal of as many from the top: the
      // model keeps the newest kMaxListLines lines, and so does the widget.
      m_applying = true;
      m_list->Append(m_pending, static_cast<int>(kMaxListLines), !control.enabled);
      m_pending.clear();
      m_applying = false;
    }
    if (m_frozen) {
      // The page's enabling and selection wait for the thaw.
      m_list->setEnabled(true);
      return;
    }
    ShowSelection(control);
  }

  void SetStamps(bool on) override {
    if (on == m_stamps) return;
    m_stamps = on;
    if (!m_frozen) ShowAllLines(Model().At(Index()));
  }

  void SetFrozen(bool frozen) override {
    if (frozen == m_frozen) return;
    m_frozen = frozen;
    m_held = 0;
    const Control& control = Model().At(Index());
    if (frozen) {
      m_list->setEnabled(true);
      return;
    }
    // The lines held meanwhile, as the model keeps them (the newest kMaxListLines).
    ShowAllLines(control);
    m_list->setEnabled(control.enabled);
    ShowSelection(control);
  }

  bool Frozen() const override { return m_frozen; }
  long long HeldLines() const override { return m_held; }
  LineListView* View() const override { return m_list; }

 protected:
  void ApplyOwn(const Control& /*control*/, const Change& change) override {
    if (change.kind == ChangeKind::LinesCleared) {
      // A clear the user asked for empties a frozen list too.
      m_applying = true;
      m_pending.clear();
      m_list->Clear();
      m_previousUs = 0;
      m_held = 0;
      m_applying = false;
    }
    if (change.kind == ChangeKind::LineAdded) {
      if (m_frozen) {
        ++m_held;
      } else {
        m_pending << Shown(change.text, change.timeUs);
      }
      m_previousUs = change.timeUs;
    }
  }

 private:
  size_t Index() const { return m_index; }

  QString Shown(const std::string& line, int64_t timeUs) const {
    return m_stamps ? LineStamp(timeUs, m_previousUs) + DisplayLine(line) : DisplayLine(line);
  }

  // The list built again from every line the model holds but those whose changes are
  // still to come (they are added when they come).
  void ShowAllLines(const Control& control, bool withPending = false) {
    m_applying = true;
    m_pending.clear();
    m_list->Clear();
    m_previousUs = 0;
    const size_t shown =
        withPending ? control.lines.size()
                    : control.lines.size() - std::min(control.lines.size(), control.pendingLines.size());
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(shown));
    for (size_t i = 0; i < shown; ++i) {
      const int64_t timeUs = i < control.lineTimesUs.size() ? control.lineTimesUs[i] : 0;
      lines << Shown(control.lines[i], timeUs);
      m_previousUs = timeUs;
    }
    m_list->Append(lines, static_cast<int>(kMaxListLines), !control.enabled);
    m_applying = false;
  }

  void ShowSelection(const Control& control) {
    m_applying = true;
    m_list->setCurrentRow(control.selected >= 0 && control.selected < m_list->count() ? control.selected : -1);
    // The user cannot scroll a disabled list, so it follows the newest line.
    if (!control.enabled) {
      m_list->scrollToBottom();
    } else {
      m_list->ScrollToRow(m_list->currentRow());
    }
    m_applying = false;
  }

  LineListView* m_list;
  QStringList m_pending;  // lines of this batch, added together after it
  bool m_applying = false;
  bool m_stamps = false;
  bool m_frozen = false;
  long long m_held = 0;
  int64_t m_previousUs = 0;  // the arrival of the line before the next one
  size_t m_index = 0;
};

class ProgressBinder : public BoundControl {
 public:
  ProgressBinder(Window& window, size_t index, QWidget* parent, EventSink sink)
      : BoundControl(window, index, std::move(sink)), m_bar(new QProgressBar(parent)) {
    const Control& control = window.At(index);
    m_bar->setTextVisible(false);
    m_bar->setOrientation((control.style & kVertical) ? Qt::Vertical : Qt::Horizontal);
    ShowRange(control);
    Adopt(m_bar, control);
  }

 protected:
  void ApplyOwn(const Control& control, const Change& change) override {
    if (change.kind == ChangeKind::Range || change.kind == ChangeKind::Pos) ShowRange(control);
  }

 private:
  void ShowRange(const Control& control) {
    const int low = std::min(control.rangeMin, control.rangeMax);
    const int high = std::max(control.rangeMin, control.rangeMax);
    const int value = std::clamp(control.pos, low, high);
    if (m_bar->minimum() == low && m_bar->maximum() == high && m_bar->value() == value) return;
    // A bar repaints at once (with what lies behind it) when its value moves a pixel:
    // at a tick that moves every bar, one repaint of the page instead.
    m_bar->setUpdatesEnabled(false);
    m_bar->setRange(low, high);
    m_bar->setValue(value);
    m_bar->setUpdatesEnabled(true);  // schedules the one repaint
  }

  QProgressBar* m_bar;
};

class SliderBinder : public BoundControl {
 public:
  SliderBinder(Window& window, size_t index, QWidget* parent, EventSink sink)
      : BoundControl(window, index, std::move(sink)), m_slider(new QSlider(parent)) {
    const Control& control = window.At(index);
    m_slider->setOrientation((control.style & kVertical) ? Qt::Vertical : Qt::Horizontal);
    ShowRange(control);
    Adopt(m_slider, control);
    // Dragging moves the model with the handle and reports each move, then the
    // release. Keys and clicks on the groove move without a drag: a move, then its
    // release at once. The model's own positions arrive with signals blocked.
    QObject::connect(m_slider, &QSlider::valueChanged, m_slider, [this](int value) {
      Model().InputPos(Id(), value);
      Report(EventKind::SliderMoved);
      if (!m_slider->isSliderDown()) Report(EventKind::SliderReleased);
    });
    QObject::connect(m_slider, &QSlider::sliderReleased, m_slider, [this] {
      Model().InputPos(Id(), m_slider->value());
      Report(EventKind::SliderReleased);
    });
  }

 protected:
  void ApplyOwn(const Control& control, const Change& change) override {
    if (change.kind != ChangeKind::Range && change.kind != ChangeKind::Pos) return;
    if (change.kind == ChangeKind::Pos && m_slider->isSliderDown()) return;  // the user holds it
    ShowRange(control);
  }

 private:
  void ShowRange(const Control& control) {
    const QSignalBlocker blocker(m_slider);
    const int low = std::min(control.rangeMin, control.rangeMax);
    const int high = std::max(control.rangeMin, control.rangeMax);
    m_slider->setRange(low, high);
    m_slider->setValue(std::clamp(control.pos, low, high));
  }

  QSlider* m_slider;
};

// A group box drawn once into a pixmap and copied from it afterwards. The value
// controls inside a box do not paint their own background, so each repaint of one
// repaints the box behind it, and the style draws the whole frame every time.
class CachedGroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    const Look look{size(),  devicePixelRatioF(), title(),         font(), palette().cacheKey(),
                    style(), isEnabled(),         isActiveWindow()};
    if (m_drawn.isNull() || !(look == m_look)) {
      m_drawn = QPixmap(size() * look.ratio);
      m_drawn.setDevicePixelRatio(look.ratio);
      m_drawn.fill(Qt::transparent);
      QPainter painter(&m_drawn);
      // What a painter on the widget itself starts with.
      painter.setFont(font());
      painter.setPen(palette().color(QPalette::WindowText));
      painter.setBrush(palette().window());
      painter.setLayoutDirection(layoutDirection());
      QStyleOptionGroupBox option;
      initStyleOption(&option);
      style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
      m_look = look;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_drawn);
  }

 private:
  // Everything the drawing depends on.
  struct Look {
    QSize size;
    qreal ratio = 1;
    QString title;
    QFont font;
    qint64 palette = 0;
    const QStyle* style = nullptr;
    bool enabled = true;
    bool active = false;
    bool operator==(const Look&) const = default;
  };
  Look m_look;
  QPixmap m_drawn;
};

class GroupBoxBinder : public BoundControl {
 public:
  GroupBoxBinder(Window& window, size_t index, QWidget* parent, EventSink sink)
      : BoundControl(window, index, std::move(sink)), m_group(new CachedGroupBox(parent)) {
    const Control& control = window.At(index);
    m_group->setTitle(FromModel(control.text));
    // The captions name what the controls inside show: they read first.
    QFont font = m_group->font();
    font.setBold(true);
    m_group->setFont(font);
    // A frame drawn around controls: behind them, and never in the way of a click.
    m_group->setAttribute(Qt::WA_TransparentForMouseEvents);
    Adopt(m_group, control);
    m_group->lower();
  }

 protected:
  void ApplyOwn(const Control& control, const Change& change) override {
    if (change.kind == ChangeKind::Text) m_group->setTitle(FromModel(control.text));
  }

 private:
  QGroupBox* m_group;
};

class TabBinder : public BoundControl {
 public:
  TabBinder(Window& window, size_t index, QWidget* parent, EventSink sink)
      : BoundControl(window, index, std::move(sink)) {
    auto* tabs = new MyTabCtrl(parent);
    tabs->setObjectName("tabHost");
    Adopt(tabs, window.At(index));
  }

 protected:
  void ApplyOwn(const Control&, const Change&) override {}
};

}  // namespace

std::unique_ptr<BoundControl> BindControl(Window& window, size_t index, QWidget* parent, EventSink sink) {
  switch (window.At(index).kind) {
    case ControlKind::Label: return std::make_unique<LabelBinder>(window, index, parent, std::move(sink));
    case ControlKind::Edit: return std::make_unique<EditBinder>(window, index, parent, std::move(sink));
    case ControlKind::Button: return std::make_unique<ButtonBinder>(window, index, parent, std::move(sink));
    case ControlKind::CheckBox: return std::make_unique<CheckBoxBinder>(window, index, parent, std::move(sink));
    case ControlKind::Radio: return std::make_unique<RadioBinder>(window, index, parent, std::move(sink));
    case ControlKind::Combo: return std::make_unique<ComboBinder>(window, index, parent, std::move(sink));
    case ControlKind::List: return std::make_unique<ListBinder>(window, index, parent, std::move(sink));
    case ControlKind::Progress: return std::make_unique<ProgressBinder>(window, index, parent, std::move(sink));
    case ControlKind::Slider: return std::make_unique<SliderBinder>(window, index, parent, std::move(sink));
    case ControlKind::IpAddress: return std::make_unique<IpAddressBinder>(window, index, parent, std::move(sink));
    case ControlKind::GroupBox: return std::make_unique<GroupBoxBinder>(window, index, parent, std::move(sink));
    case ControlKind::Tab: return std::make_unique<TabBinder>(window, index, parent, std::move(sink));
  }
  return nullptr;
}

}  // namespace ondrel::app
