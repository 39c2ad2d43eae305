#pragma once
// The in-memory state of one control. Pages change it through Window, which records
// what changed so that a host can apply only those changes once per display tick.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "dialog/dialog_template.h"

namespace ondrel {

// What changed on a control since the host last looked.
enum ChangeBit : uint32_t {
  kChangedText = 1u << 0,
  kChangedCheck = 1u << 1,
  kChangedPos = 1u << 2,
  kChangedRange = 1u << 3,
  kChangedItems = 1u << 4,
  kChangedSelection = 1u << 5,
  kChangedEnabled = 1u << 6,
  kChangedVisible = 1u << 7,
  kChangedLines = 1u << 8,
  kChangedGeometry = 1u << 9,
  kChangedCreated = 1u << 10,
};

// Lists keep at most this many lines, dropping the oldest: the tool may run for days.
constexpr size_t kMaxListLines = 5000;

struct Control {
  size_t index = 0;  // position in its window
  int id = kNoId;
  ControlKind kind = ControlKind::Label;
  unsigned style = kStyleNone;
  Rect rect;
  std::string text;
  std::string caption;  // from the template: what names the control beside or beneath it
  bool checked = false;
  int pos = 0;
  int rangeMin = 0, rangeMax = 100;
  std::vector<std::string> items;  // combo entries
  int selected = -1;               // combo entry, or list line, -1 for none
  bool enabled = true;
  bool visible = true;
  std::deque<std::string> lines;  // list entries, oldest first, at most kMaxListLines
  std::deque<int64_t> lineTimesUs;  // each line's arrival, microseconds since the epoch

  // Change tracking, drained by Window::TakeChanges.
  uint32_t changed = 0;
  bool linesCleared = false;
  std::vector<std::string> pendingLines;  // lines added since the last TakeChanges
  std::vector<int64_t> pendingTimesUs;    // their arrival times
};

}  // namespace ondrel
