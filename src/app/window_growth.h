#pragma once
// How a dialog's controls follow a window that is made larger than its template:
// lists and the page host grow into the new room, long value rows grow wider, and the
// controls beyond a growing one move with the window's edge so that nothing is
// covered. Everything else keeps its place. At the template's size nothing moves.
#include <vector>

#include "dialog/window.h"

namespace ondrel::app {

struct Growth {
  bool growRight = false;  // takes the extra width
  bool growDown = false;   // takes the extra height
  bool moveRight = false;  // keeps its distance to the right edge
  bool moveDown = false;   // keeps its distance to the bottom edge
};

// One entry per control of window, in its order, from the controls' rectangles now.
std::vector<Growth> ComputeGrowth(const Window& window);

// rect moved and grown by the extra width and height as growth says.
Rect Grown(const Rect& rect, const Growth& growth, int extraWidth, int extraHeight);

}  // namespace ondrel::app
