#pragma once
// A window's template as data: the controls a page or dialog is created with.
// Geometry is in pixels of the window's client area, as a dialog template gives it.
#include <string>
#include <vector>

namespace ondrel {

constexpr int kNoId = -1;  // static texts that nothing addresses

// The client area every page gets inside the tab control.
constexpr int kPageWidth = 1040;
constexpr int kPageHeight = 520;

enum class ControlKind {
  Label,      // static text
  Edit,       // single-line edit
  Button,     // push button
  CheckBox,   // auto check box: a click flips it before the handler runs
  Radio,      // auto radio button: a click checks it and clears its group
  Combo,      // drop-down list or drop-down combo with an editable text part
  List,       // list box, one line per entry
  Progress,   // progress bar
  Slider,     // track bar; reports its release
  IpAddress,  // IPv4 address control; text is the dotted form
  GroupBox,   // frame with a caption
  Tab,        // the tab control that hosts pages
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// Style bits; combine with |. A control's text is aligned by kCentred or kRightAligned,
// else left; push buttons without either bit centre their text, as push buttons do.
enum Style : unsigned {
  kStyleNone = 0,
  kDisabled = 1u << 0,
  kReadOnly = 1u << 1,
  kVertical = 1u << 2,  // progress bars and sliders
  kHidden = 1u << 3,
  kCentred = 1u << 4,
  kRightAligned = 1u << 5,
  kDefaultButton = 1u << 6,
  kEditableCombo = 1u << 7,  // a combo whose text part accepts typing
  kNoBorder = 1u << 8,
  kValueLabel = 1u << 9,     // a label showing a changing value: fixed size, monospace
  kGroupStart = 1u << 10,    // first radio button of a group
  kShowsPressed = 1u << 11,  // push buttons: the page sets the pressed look (SetCheck); a click leaves it
};

struct ControlTemplate {
  int id = kNoId;
  ControlKind kind = ControlKind::Label;
  std::string text;  // initial text, or caption for buttons and boxes
  Rect rect;
  unsigned style = kStyleNone;
  int rangeMin = 0, rangeMax = 100;  // progress bars and sliders
  std::vector<std::string> items;    // combos
  int selected = -1;                 // combos: initial selection
  std::string caption;               // what a host shows beside or beneath a value control; empty for none
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int width = kPageWidth;
  int height = kPageHeight;
  std::vector<ControlTemplate> controls;
};

}  // namespace ondrel
