#pragma once
// A window created from a template: the controls a page writes and a host renders.
//
// Pages address controls by their template ids. Every write that changes a value is
// recorded; a host drains the records with TakeChanges once per display tick, so a
// fast stream costs string updates, not repaints. User input goes in through the
// Input* calls, which do not record a change (the widget already shows it).
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dialog/control.h"
#include "dialog/dialog_template.h"

namespace ondrel {

enum class ChangeKind {
  Created,  // a control created by code; the host builds its widget
  Text,
  Check,
  Pos,
  Range,
  Items,
  Selection,
  Enabled,
  Visible,
  Geometry,
  LinesCleared,  // the list was emptied
  LineAdded,     // one line appended to a list; text holds it
};

struct Change {
  size_t index = 0;  // position of the control in the window (ids may repeat)
  int id = kNoId;
  ChangeKind kind = ChangeKind::Text;
  std::string text;  // Text, LineAdded, Items (joined by '\n' is not used: read the control)
  int value = 0;     // Check, Pos, Selection, Enabled, Visible
  int64_t timeUs = 0;  // LineAdded: when the line was added, microseconds since the epoch
};

class Window {
 public:
  explicit Window(const DialogTemplate& dialogTemplate);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  int TemplateId() const { return m_templateId; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

  // Controls in creation order; code-created ones follow the template's.
  size_t ControlCount() const { return m_controls.size(); }
  const Control& At(size_t index) const { return m_controls[index]; }
  Control* Find(int id);
  const Control* Find(int id) const;
  bool Has(int id) const { return Find(id) != nullptr; }

  // Creates a control at run time; returns its index. Ids may repeat an existing one.
  size_t CreateControl(const ControlTemplate& entry);

  // Page-side writes. A write to an id the window lacks does nothing (as a dialog's
  // own calls do); in strict mode (tests) it throws, so a wrong id cannot hide.
  void SetText(int id, std::string_view text);
  std::string Text(int id) const;
  // Check boxes, radio buttons, and push buttons with kShowsPressed (their pressed look).
  void SetCheck(int id, bool checked);
  // The same from an integer state: non-zero is checked.
  void SetCheckState(int id, int state);
  bool IsChecked(int id) const;
  // Progress bars and sliders clamp the position into their range.
  void SetPos(int id, int pos);
  int Pos(int id) const;
  void SetRange(int id, int rangeMin, int rangeMax);
  void SetItems(int id, std::vector<std::string> items);
  void AddItem(int id, std::string_view item);
  // Combos: selects entry index (-1 for none) and shows its text. Lists: a line index.
  void SetSelection(int id, int index);
  int Selection(int id) const;
  void Enable(int id, bool enabled);
  void Show(int id, bool visible);
  void SetRect(int id, const Rect& rect);
  Rect GetRect(int id) const;

  // Lists: appends a line (dropping the oldest beyond kMaxListLines) and returns its index.
  int AddLine(int id, std::string_view line);
  void ClearLines(int id);
  int LineCount(int id) const;
  std::string Line(int id, int index) const;
  // When the line was added (the wall clock, microseconds since the epoch), 0 for none.
  int64_t LineTimeUs(int id, int index) const;

  // Host-side input: the user typed, checked, chose or moved something.
  void InputText(int id, std::string_view text);
  void InputCheck(int id, bool checked);
  void InputSelection(int id, int index);
  void InputPos(int id, int pos);
  // A click on a check box flips it; on a radio button checks it and clears its group.
  // A push button keeps its state: a kShowsPressed button's look is the page's.
  void InputClick(int id);

  // The window as a whole: a page whose dialog ended (its default button) hides all
  // of it, captions included, while it stays the page on show. Hosts read the state.
  void SetWindowVisible(bool visible) { m_visible = visible; }
  bool IsWindowVisible() const { return m_visible; }

  // Drains the changes recorded since the last call, in the order controls first changed.
  // A control's changes within one call are merged into its latest state, unless the
  // window keeps every change.
  std::vector<Change> TakeChanges();
  // From here on TakeChanges gives every change, in the order made, each with the
  // value it set (a text set and overwritten before the host looked comes out twice).
  // For a host that prints a log; a window on screen wants only the latest state.
  void KeepEveryChange();
  bool HasChanges() const { return !m_dirtyOrder.empty() || !m_journal.empty(); }

  // The owner hears when the window first has something to show since it last
  // looked (TakeChanges or ReArmNotice): a control changed, or the page wants a
  // display tick (WantTick). ListBacklog: a list holds kListBacklogLines lines the
  // host has not taken yet, and should be drained soon rather than at the next tick.
  enum class Notice { FirstChange, ListBacklog };
  void SetNotice(std::function<void(Notice)> notice) { m_notice = std::move(notice); }
  void ReArmNotice() { m_noticeSent = false; }
  // A page has values to write at the next display tick; records no change.
  void WantTick() {
    if (!m_noticeSent) SendNotice();
  }
  static constexpr size_t kListBacklogLines = 1024;

  static void SetStrictIds(bool strict);

 private:
  Control* Require(int id, unsigned kindMask);
  Control* RequireCheckable(int id);
  const Control* Require(int id, unsigned kindMask) const;
  void Mark(Control& control, uint32_t bit);
  // The changes named by bits, with the control's values now; takes its pending lines.
  static void AppendChanges(Control& control, uint32_t bits, std::vector<Change>& out);
  void SendNotice();
  size_t Append(const ControlTemplate& entry);

  int m_templateId = 0;
  int m_width = 0;
  int m_height = 0;
  bool m_visible = true;
  std::deque<Control> m_controls;  // deque keeps references stable as controls are created
  std::vector<size_t> m_dirtyOrder;
  std::unordered_map<int, size_t> m_firstById;  // pages address controls by id on every chunk
  std::function<void(Notice)> m_notice;
  bool m_noticeSent = false;
  bool m_everyChange = false;
  std::vector<Change> m_journal;  // every change since the last TakeChanges, with m_everyChange
};

}  // namespace ondrel
