#pragma once
// Short builders for template entries, so a page's template reads as a list of controls.
#include <string>
#include <utility>
#include <vector>

#include "dialog/dialog_template.h"

namespace ondrel::tpl {

inline ControlTemplate Make(int id, ControlKind kind, std::string text, Rect rect, unsigned style) {
  ControlTemplate control;
  control.id = id;
  control.kind = kind;
  control.text = std::move(text);
  control.rect = rect;
  control.style = style;
  return control;
}

inline ControlTemplate Label(int id, std::string text, Rect rect, unsigned style = kStyleNone) {
  return Make(id, ControlKind::Label, std::move(text), rect, style);
}
// A label that shows a changing value: the host gives it a fixed size.
inline ControlTemplate Value(int id, std::string text, Rect rect, unsigned style = kStyleNone) {
  return Make(id, ControlKind::Label, std::move(text), rect, style | kValueLabel);
}
inline ControlTemplate Caption(std::string text, Rect rect, unsigned style = kStyleNone) {
  return Make(kNoId, ControlKind::Label, std::move(text), rect, style);
}
inline ControlTemplate Group(std::string text, Rect rect) {
  return Make(kNoId, ControlKind::GroupBox, std::move(text), rect, kStyleNone);
}
inline ControlTemplate Button(int id, std::string text, Rect rect, unsigned style = kStyleNone) {
  return Make(id, ControlKind::Button, std::move(text), rect, style);
}
inline ControlTemplate CheckBox(int id, std::string text, Rect rect, unsigned style = kStyleNone) {
  return Make(id, ControlKind::CheckBox, std::move(text), rect, style);
}
inline ControlTemplate Radio(int id, std::string text, Rect rect, unsigned style = kStyleNone) {
  return Make(id, ControlKind::Radio, std::move(text), rect, style);
}
inline ControlTemplate Edit(int id, std::string text, Rect rect, unsigned style = kStyleNone) {
  return Make(id, ControlKind::Edit, std::move(text), rect, style);
}
inline ControlTemplate IpAddress(int id, Rect rect, unsigned style = kStyleNone) {
  return Make(id, ControlKind::IpAddress, "", rect, style);
}
inline ControlTemplate List(int id, Rect rect, unsigned style = kStyleNone) {
  return Make(id, ControlKind::List, "", rect, style);
}
inline ControlTemplate Tab(int id, Rect rect) { return Make(id, ControlKind::Tab, "", rect, kStyleNone); }
inline ControlTemplate Combo(int id, std::vector<std::string> items, int selected, Rect rect,
                             unsigned style = kStyleNone) {
  ControlTemplate control = Make(id, ControlKind::Combo, "", rect, style);
  control.items = std::move(items);
  control.selected = selected;
  return control;
}
inline ControlTemplate Progress(int id, int rangeMin, int rangeMax, Rect rect, unsigned style = kStyleNone) {
  ControlTemplate control = Make(id, ControlKind::Progress, "", rect, style);
  control.rangeMin = rangeMin;
  control.rangeMax = rangeMax;
  return control;
}
inline ControlTemplate Slider(int id, int rangeMin, int rangeMax, Rect rect, unsigned style = kStyleNone) {
  ControlTemplate control = Make(id, ControlKind::Slider, "", rect, style);
  control.rangeMin = rangeMin;
  control.rangeMax = rangeMax;
  return control;
}

// Names a value control for hosts that show it apart from the page's layout.
inline ControlTemplate Captioned(std::string caption, ControlTemplate control) {
  control.caption = std::move(caption);
  return control;
}

// How a row of a caption and the value label it names is laid out.
struct ValueRowLayout {
  int captionWidth = 120;
  int valueWidth = 150;
  int gap = 8;  // between the caption and the value
};

// A caption with its right-aligned value label beside it, at row top y of a group
// starting at x. hostCaption names the value where hosts show it apart from the
// caption (the caption itself when empty).
inline void AddValueRow(std::vector<ControlTemplate>& controls, const ValueRowLayout& layout, int x, int y,
                        const std::string& caption, int id, std::string text, std::string hostCaption = {}) {
  controls.push_back(Caption(caption, {x, y, layout.captionWidth, 22}));
  controls.push_back(Captioned(
      hostCaption.empty() ? caption : std::move(hostCaption),
      Value(id, std::move(text), {x + layout.captionWidth + layout.gap, y, layout.valueWidth, 22}, kRightAligned)));
}

inline DialogTemplate Dialog(int id, std::vector<ControlTemplate> controls, int width = kPageWidth,
                             int height = kPageHeight, std::string caption = {}) {
  DialogTemplate dialog;
  dialog.id = id;
  dialog.caption = std::move(caption);
  dialog.width = width;
  dialog.height = height;
  dialog.controls = std::move(controls);
  return dialog;
}

}  // namespace ondrel::tpl
