#include "dialog/window.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "core/format.h"

namespace ondrel {
namespace {

bool g_strictIds = false;

constexpr unsigned Bit(ControlKind kind) { return 1u << static_cast<unsigned>(kind); }
constexpr unsigned kAnyKind = ~0u;
constexpr unsigned kTextKinds = Bit(ControlKind::Label) | Bit(ControlKind::Edit) | Bit(ControlKind::Button) |
                                Bit(ControlKind::CheckBox) | Bit(ControlKind::Radio) | Bit(ControlKind::Combo) |
                                Bit(ControlKind::IpAddress) | Bit(ControlKind::GroupBox);
constexpr unsigned kCheckKinds = Bit(ControlKind::CheckBox) | Bit(ControlKind::Radio);
constexpr unsigned kPosKinds = Bit(ControlKind::Progress) | Bit(ControlKind::Slider);
constexpr unsigned kItemKinds = Bit(ControlKind::Combo);
constexpr unsigned kSelectKinds = Bit(ControlKind::Combo) | Bit(ControlKind::List);
constexpr unsigned kListKinds = Bit(ControlKind::List);

Control FromTemplate(const ControlTemplate& entry) {
  Control control;
  control.id = entry.id;
  control.kind = entry.kind;
  control.style = entry.style;
  control.rect = entry.rect;
  control.text = entry.text;
  control.caption = entry.caption;
  control.rangeMin = entry.rangeMin;
  control.rangeMax = entry.rangeMax;
  control.items = entry.items;
  control.enabled = (entry.style & kDisabled) == 0;
  control.visible = (entry.style & kHidden) == 0;
  if (entry.kind == ControlKind::Combo && entry.selected >= 0 &&
      entry.selected < static_cast<int>(entry.items.size())) {
    control.selected = entry.selected;
    control.text = entry.items[static_cast<size_t>(entry.selected)];
  }
  if (entry.kind == ControlKind::Progress || entry.kind == ControlKind::Slider) {
    control.pos = std::clamp(0, std::min(entry.rangeMin, entry.rangeMax), std::max(entry.rangeMin, entry.rangeMax));
  }
  return control;
}

int ClampToRange(const Control& control, int pos) {
  const int low = std::min(control.rangeMin, control.rangeMax);
  const int high = std::max(control.rangeMin, control.rangeMax);
  return std::clamp(pos, low, high);
}

}  // namespace

void Window::SetStrictIds(bool strict) { g_strictIds = strict; }

Window::Window(const DialogTemplate& dialogTemplate)
    : m_templateId(dialogTemplate.id), m_width(dialogTemplate.width), m_height(dialogTemplate.height) {
  for (const ControlTemplate& entry : dialogTemplate.controls) Append(entry);
}

size_t Window::Append(const ControlTemplate& entry) {
  const size_t index = m_controls.size();
  m_controls.push_back(FromTemplate(entry));
  m_controls.back().index = index;
  if (entry.id != kNoId) m_firstById.emplace(entry.id, index);  // the first of an id wins
  return index;
}

Control* Window::Find(int id) {
  const auto found = m_firstById.find(id);
  return found == m_firstById.end() ? nullptr : &m_controls[found->second];
}

const Control* Window::Find(int id) const { return const_cast<Window*>(this)->Find(id); }

Control* Window::Require(int id, unsigned kindMask) {
  Control* control = Find(id);
  if (control == nullptr) {
    if (g_strictIds) throw std::logic_error(Format("window %d has no control %d", m_templateId, id));
    return nullptr;
  }
  if ((Bit(control->kind) & kindMask) == 0) {
    if (g_strictIds) throw std::logic_error(Format("control %d of window %d is the wrong kind", id, m_templateId));
    return nullptr;
  }
  return control;
}

const Control* Window::Require(int id, unsigned kindMask) const {
  return const_cast<Window*>(this)->Require(id, kindMask);
}

void Window::Mark(Control& control, uint32_t bit) {
  if (!m_noticeSent) SendNotice();
  if (control.changed == 0) m_dirtyOrder.push_back(control.index);
  control.changed |= bit;
  if (m_everyChange) {
    AppendChanges(control, bit, m_journal);
    // A log that grows faster than the ticks take it is taken soon, as a list's is.
    if (m_journal.size() == kListBacklogLines && m_notice) m_notice(Notice::ListBacklog);
  }
}

void Window::SendNotice() {
  m_noticeSent = true;
  if (m_notice) m_notice(Notice::FirstChange);
}

size_t Window::CreateControl(const ControlTemplate& entry) {
  const size_t index = Append(entry);
  Mark(m_controls[index], kChangedCreated);
  return index;
}

void Window::SetText(int id, std::string_view text) {
  Control* control = Require(id, kTextKinds);
  if (control == nullptr || control->text == text) return;
  control->text.assign(text);
  Mark(*control, kChangedText);
}

std::string Window::Text(int id) const {
  const Control* control = Require(id, kTextKinds);
  return control ? control->text : std::string();
}

Control* Window::RequireCheckable(int id) {
  Control* control = Require(id, kCheckKinds | Bit(ControlKind::Button));
  if (control != nullptr && control->kind == ControlKind::Button && (control->style & kShowsPressed) == 0) {
    if (g_strictIds) throw std::logic_error(Format("button %d of window %d shows no state", id, m_templateId));
    return nullptr;
  }
  return control;
}

void Window::SetCheck(int id, bool checked) {
  Control* control = RequireCheckable(id);
  if (control == nullptr || control->checked == checked) return;
  control->checked = checked;
  Mark(*control, kChangedCheck);
}

void Window::SetCheckState(int id, int state) { SetCheck(id, state != 0); }

bool Window::IsChecked(int id) const {
  const Control* control = const_cast<Window*>(this)->RequireCheckable(id);
  return control != nullptr && control->checked;
}

void Window::SetPos(int id, int pos) {
  Control* control = Require(id, kPosKinds);
  if (control == nullptr) return;
  pos = ClampToRange(*control, pos);
  if (control->pos == pos) return;
  control->pos = pos;
  Mark(*control, kChangedPos);
}

int Window::Pos(int id) const {
  const Control* control = Require(id, kPosKinds);
  return control ? control->pos : 0;
}

void Window::SetRange(int id, int rangeMin, int rangeMax) {
  Control* control = Require(id, kPosKinds);
  if (control == nullptr) return;
  if (control->rangeMin != rangeMin || control->rangeMax != rangeMax) {
    control->rangeMin = rangeMin;
    control->rangeMax = rangeMax;
    Mark(*control, kChangedRange);
  }
  SetPos(id, control->pos);
}

void Window::SetItems(int id, std::vector<std::string> items) {
  Control* control = Require(id, kItemKinds);
  if (control == nullptr) return;
  control->items = std::move(items);
  control->selected = -1;
  Mark(*control, kChangedItems | kChangedSelection);
}

void Window::AddItem(int id, std::string_view item) {
  Control* control = Require(id, kItemKinds);
  if (control == nullptr) return;
  control->items.emplace_back(item);
  Mark(*control, kChangedItems);
}

void Window::SetSelection(int id, int index) {
  Control* control = Require(id, kSelectKinds);
  if (control == nullptr) return;
  const int count = control->kind == ControlKind::Combo ? static_cast<int>(control->items.size())
                                                        : static_cast<int>(control->lines.size());
  if (index < 0 || index >= count) index = -1;
  if (control->kind == ControlKind::Combo) {
    const std::string text = index >= 0 ? control->items[static_cast<size_t>(index)] : std::string();
    if (control->text != text) {
      control->text = text;
      Mark(*control, kChangedText);
    }
  }
  if (control->selected == index) return;
  control->selected = index;
  Mark(*control, kChangedSelection);
}

int Window::Selection(int id) const {
  const Control* control = Require(id, kSelectKinds);
  return control ? control->selected : -1;
}

void Window::Enable(int id, bool enabled) {
  Control* control = Require(id, kAnyKind);
  if (control == nullptr || control->enabled == enabled) return;
  control->enabled = enabled;
  Mark(*control, kChangedEnabled);
}

void Window::Show(int id, bool visible) {
  Control* control = Require(id, kAnyKind);
  if (control == nullptr || control->visible == visible) return;
  control->visible = visible;
  Mark(*control, kChangedVisible);
}

void Window::SetRect(int id, const Rect& rect) {
  Control* control = Require(id, kAnyKind);
  if (control == nullptr || control->rect == rect) return;
  control->rect = rect;
  Mark(*control, kChangedGeometry);
}

Rect Window::GetRect(int id) const {
  const Control* control = Require(id, kAnyKind);
  return control ? control->rect : Rect{};
}

int Window::AddLine(int id, std::string_view line) {
  Control* control = Require(id, kListKinds);
  if (control == nullptr) return -1;
  // The arrival time, for a host that shows it beside the line: read here, as the
  // line comes, since a host sees lines only once per display tick.
  const int64_t nowUs =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  control->lines.emplace_back(line);
  control->lineTimesUs.push_back(nowUs);
  if (control->lines.size() > kMaxListLines) {
    control->lines.pop_front();
    control->lineTimesUs.pop_front();
    if (control->selected >= 0) --control->selected;
  }
  control->pendingLines.emplace_back(line);
  control->pendingTimesUs.push_back(nowUs);
  if (control->pendingLines.size() == kListBacklogLines && m_notice) m_notice(Notice::ListBacklog);
  if (control->pendingLines.size() > kMaxListLines) {
    // The host missed more lines than a list keeps: it rebuilds from the newest ones.
    control->pendingLines.erase(control->pendingLines.begin());
    control->pendingTimesUs.erase(control->pendingTimesUs.begin());
    control->linesCleared = true;
  }
  Mark(*control, kChangedLines);
  return static_cast<int>(control->lines.size()) - 1;
}

void Window::ClearLines(int id) {
  Control* control = Require(id, kListKinds);
  if (control == nullptr) return;
  control->lines.clear();
  control->lineTimesUs.clear();
  control->pendingLines.clear();
  control->pendingTimesUs.clear();
  control->linesCleared = true;
  control->selected = -1;
  Mark(*control, kChangedLines);
}

int Window::LineCount(int id) const {
  const Control* control = Require(id, kListKinds);
  return control ? static_cast<int>(control->lines.size()) : 0;
}

std::string Window::Line(int id, int index) const {
  const Control* control = Require(id, kListKinds);
  if (control == nullptr || index < 0 || index >= static_cast<int>(control->lines.size())) return {};
  return control->lines[static_cast<size_t>(index)];
}

int64_t Window::LineTimeUs(int id, int index) const {
  const Control* control = Require(id, kListKinds);
  if (control == nullptr || index < 0 || index >= static_cast<int>(control->lineTimesUs.size())) return 0;
  return control->lineTimesUs[static_cast<size_t>(index)];
}

void Window::InputText(int id, std::string_view text) {
  Control* control = Require(id, kTextKinds);
  if (control == nullptr) return;
  control->text.assign(text);
  // Typing into a combo's text part leaves no entry chosen.
  if (control->kind == ControlKind::Combo) control->selected = -1;
}

void Window::InputCheck(int id, bool checked) {
  Control* control = Require(id, kCheckKinds);
  if (control != nullptr) control->checked = checked;
}

void Window::InputSelection(int id, int index) {
  Control* control = Require(id, kSelectKinds);
  if (control == nullptr) return;
  if (control->kind == ControlKind::Combo) {
    if (index < 0 || index >= static_cast<int>(control->items.size())) index = -1;
    control->text = index >= 0 ? control->items[static_cast<size_t>(index)] : std::string();
  }
  control->selected = index;
}

void Window::InputPos(int id, int pos) {
  Control* control = Require(id, kPosKinds);
  if (control != nullptr) control->pos = ClampToRange(*control, pos);
}

void Window::InputClick(int id) {
  Control* control = Find(id);
  if (control == nullptr) return;
  if (control->kind == ControlKind::CheckBox) {
    control->checked = !control->checked;
  } else if (control->kind == ControlKind::Radio) {
    // A radio group runs from its kGroupStart button to the next one.
    const size_t index = control->index;
    size_t first = index;
    while (first > 0 && (m_controls[first].style & kGroupStart) == 0 &&
           m_controls[first - 1].kind == ControlKind::Radio) {
      --first;
    }
    for (size_t i = first; i < m_controls.size() && m_controls[i].kind == ControlKind::Radio; ++i) {
      if (i != first && (m_controls[i].style & kGroupStart) != 0) break;
      if (i != index && m_controls[i].checked) {
        m_controls[i].checked = false;
        Mark(m_controls[i], kChangedCheck);
      }
    }
    control->checked = true;
  }
}

void Window::AppendChanges(Control& control, uint32_t bits, std::vector<Change>& out) {
  const size_t index = control.index;
  auto add = [&](ChangeKind kind, std::string text, int value) {
    out.push_back(Change{index, control.id, kind, std::move(text), value});
  };
  if (bits & kChangedCreated) add(ChangeKind::Created, control.text, 0);
  if (bits & kChangedGeometry) add(ChangeKind::Geometry, {}, 0);
  if (bits & kChangedItems) add(ChangeKind::Items, {}, static_cast<int>(control.items.size()));
  if (bits & kChangedRange) add(ChangeKind::Range, {}, control.rangeMax);
  if (bits & kChangedText) add(ChangeKind::Text, control.text, 0);
  if (bits & kChangedCheck) add(ChangeKind::Check, {}, control.checked ? 1 : 0);
  if (bits & kChangedPos) add(ChangeKind::Pos, {}, control.pos);
  if (bits & kChangedLines) {
    if (control.linesCleared) add(ChangeKind::LinesCleared, {}, 0);
    for (size_t i = 0; i < control.pendingLines.size(); ++i) {
      add(ChangeKind::LineAdded, std::move(control.pendingLines[i]), 0);
      out.back().timeUs = i < control.pendingTimesUs.size() ? control.pendingTimesUs[i] : 0;
    }
    control.pendingLines.clear();
    control.pendingTimesUs.clear();
    control.linesCleared = false;
  }
  if (bits & kChangedSelection) add(ChangeKind::Selection, {}, control.selected);
  if (bits & kChangedEnabled) add(ChangeKind::Enabled, {}, control.enabled ? 1 : 0);
  if (bits & kChangedVisible) add(ChangeKind::Visible, {}, control.visible ? 1 : 0);
}

std::vector<Change> Window::TakeChanges() {
  std::vector<Change> changes;
  if (m_everyChange) {
    changes.swap(m_journal);
  } else {
    for (size_t index : m_dirtyOrder) AppendChanges(m_controls[index], m_controls[index].changed, changes);
  }
  for (size_t index : m_dirtyOrder) m_controls[index].changed = 0;
  m_dirtyOrder.clear();
  m_noticeSent = false;
  return changes;
}

void Window::KeepEveryChange() {
  if (m_everyChange) return;
  // What changed before stays merged, as it was recorded; the host has not looked yet.
  const bool noticeSent = m_noticeSent;
  m_journal = TakeChanges();
  m_noticeSent = noticeSent;
  m_everyChange = true;
}

}  // namespace ondrel
