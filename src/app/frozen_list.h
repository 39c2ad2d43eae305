#pragma once
// What the window's list tools (list_tools.h) ask of a list's binder: arrival stamps
// before its lines, and a freeze that stops the list following new lines so that the
// user can scroll, select, copy and save what it shows.
namespace ondrel::app {

class LineListView;

class FreezableList {
 public:
  virtual ~FreezableList() = default;
  // Shows every line again, with or without its stamp.
  virtual void SetStamps(bool on) = 0;
  // Frozen: new lines are held (counted) and the list is enabled for the user. Thawed:
  // the list shows every line the model holds and is as its page made it again.
  virtual void SetFrozen(bool frozen) = 0;
  virtual bool Frozen() const = 0;
  // Lines that came while frozen.
  virtual long long HeldLines() const = 0;
  virtual LineListView* View() const = 0;
};

}  // namespace ondrel::app
