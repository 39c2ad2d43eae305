#include "app/window_growth.h"

namespace ondrel::app {
namespace {

int Right(const Rect& r) { return r.x + r.width; }
int Bottom(const Rect& r) { return r.y + r.height; }
bool RowsOverlap(const Rect& a, const Rect& b) { return a.y < Bottom(b) && b.y < Bottom(a); }
bool ColumnsOverlap(const Rect& a, const Rect& b) { return a.x < Right(b) && b.x < Right(a); }
bool Contains(const Rect& outer, const Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && Right(inner) <= Right(outer) && Bottom(inner) <= Bottom(outer);
}
bool RightOf(const Rect& r, const Rect& of) { return r.x >= Right(of) && RowsOverlap(r, of); }
bool Below(const Rect& r, const Rect& of) { return r.y >= Bottom(of) && ColumnsOverlap(r, of); }

// A value row: a text across much of the window, which long values fill.
bool IsLongRow(const Control& control, int windowWidth) {
  return (control.kind == ControlKind::Label || control.kind == ControlKind::Edit) &&
         control.rect.width * 5 >= windowWidth * 2;
}

bool IsArea(const Control& control) { return control.kind == ControlKind::List || control.kind == ControlKind::Tab; }

}  // namespace

std::vector<Growth> ComputeGrowth(const Window& window) {
  const size_t count = window.ControlCount();
  std::vector<Growth> growth(count);
  // Lists and the page host grow both ways, but only to the right when nothing sits
  // there; long rows grow to the right.
  for (size_t i = 0; i < count; ++i) {
    const Control& control = window.At(i);
    if (control.kind == ControlKind::GroupBox) continue;
    if (IsArea(control)) {
      growth[i].growDown = true;
      growth[i].growRight = true;
      for (size_t j = 0; j < count; ++j) {
        const Control& other = window.At(j);
        if (j != i && other.kind != ControlKind::GroupBox && RightOf(other.rect, control.rect)) {
          growth[i].growRight = false;
        }
      }
    } else if (IsLongRow(control, window.Width())) {
      growth[i].growRight = true;
    }
  }
  // A long row beside another one moves with it instead of growing as well.
  for (size_t i = 0; i < count; ++i) {
    if (!growth[i].growRight || IsArea(window.At(i))) continue;
    for (size_t j = 0; j < count; ++j) {
      if (j != i && growth[j].growRight && RightOf(window.At(i).rect, window.At(j).rect)) growth[i].growRight = false;
    }
  }
  // Whatever lies beyond a growing control moves with the edge; a group box grows
  // with the growing controls it frames.
  std::vector<Growth> result = growth;
  for (size_t i = 0; i < count; ++i) {
    const Rect& rect = window.At(i).rect;
    for (size_t j = 0; j < count; ++j) {
      if (j == i) continue;
      const Rect& grower = window.At(j).rect;
      if (window.At(i).kind == ControlKind::GroupBox && Contains(rect, grower)) {
        result[i].growRight |= growth[j].growRight;
        result[i].growDown |= growth[j].growDown;
        continue;
      }
      if (growth[j].growRight && RightOf(rect, grower)) result[i].moveRight = true;
      if (growth[j].growDown && Below(rect, grower)) result[i].moveDown = true;
    }
    // Moving with the edge and growing to it are one and the same.
    if (result[i].moveRight) result[i].growRight = false;
    if (result[i].moveDown) result[i].growDown = false;
  }
  return result;
}

Rect Grown(const Rect& rect, const Growth& growth, int extraWidth, int extraHeight) {
  Rect out = rect;
  if (growth.moveRight) out.x += extraWidth;
  if (growth.moveDown) out.y += extraHeight;
  if (growth.growRight) out.width += extraWidth;
  if (growth.growDown) out.height += extraHeight;
  return out;
}

}  // namespace ondrel::app
