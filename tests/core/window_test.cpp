#include "dialog/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/template_builders.h"

namespace ondrel {
namespace {

DialogTemplate SampleTemplate() {
  return tpl::Dialog(900, {
                              tpl::Value(10, "0.0", {}),
                              tpl::Progress(11, 0, 100, {}),
                              tpl::List(12, {}),
                              tpl::Combo(13, {"One", "Two"}, 0, {}, kEditableCombo),
                              tpl::CheckBox(14, "Box", {}),
                              tpl::Radio(20, "A", {}, kGroupStart),
                              tpl::Radio(21, "B", {}),
                          });
}

TEST(Window, StartsWithTemplateValuesAndNoChanges) {
  Window win(SampleTemplate());
  EXPECT_EQ(win.Text(10), "0.0");
  EXPECT_EQ(win.Text(13), "One");
  EXPECT_EQ(win.Selection(13), 0);
  EXPECT_FALSE(win.HasChanges());
}

TEST(Window, RecordsOnlyRealChangesInFirstChangeOrder) {
  Window win(SampleTemplate());
  win.SetPos(11, 5);
  win.SetText(10, "0.0");  // same text: no change
  win.SetText(10, "  1.000");
  win.SetPos(11, 7);
  const auto changes = win.TakeChanges();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].id, 11);
  EXPECT_EQ(changes[0].kind, ChangeKind::Pos);
  EXPECT_EQ(changes[0].value, 7);  // coalesced: the latest value
  EXPECT_EQ(changes[1].id, 10);
  EXPECT_EQ(changes[1].text, "  1.000");
  EXPECT_TRUE(win.TakeChanges().empty());
}

// A log host keeps every change, in the order made, each with the value it set;
// what changed before it asked stays merged as it was.
TEST(Window, KeepsEveryChangeInOrderWhenAsked) {
  Window win(SampleTemplate());
  win.SetText(10, "before");
  win.SetText(10, "before, merged");
  win.KeepEveryChange();
  EXPECT_TRUE(win.HasChanges());
  win.SetText(10, "Cue to point 12,03,02,01");
  win.SetPos(11, 5);
  win.AddLine(12, "a line");
  win.SetText(10, "Play");
  win.SetPos(11, 7);
  win.InputClick(21);  // user input records nothing
  const auto changes = win.TakeChanges();
  struct Seen {
    int id;
    ChangeKind kind;
    std::string text;
    int value;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  for (const Change& change : changes) seen.push_back({change.id, change.kind, change.text, change.value});
  const std::vector<Seen> expected = {
      {10, ChangeKind::Text, "before, merged", 0},
      {10, ChangeKind::Text, "Cue to point 12,03,02,01", 0},
      {11, ChangeKind::Pos, "", 5},
      {12, ChangeKind::LineAdded, "a line", 0},
      {10, ChangeKind::Text, "Play", 0},
      {11, ChangeKind::Pos, "", 7},
  };
  EXPECT_TRUE(seen == expected);
  EXPECT_FALSE(win.HasChanges());
  EXPECT_TRUE(win.TakeChanges().empty());
}

TEST(Window, ProgressClampsIntoItsRange) {
  struct Case {
    int pos;
    int shown;
  } cases[] = {{-5, 0}, {0, 0}, {50, 50}, {100, 100}, {150, 100}};
  Window win(SampleTemplate());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    win.SetPos(11, c.pos);
    EXPECT_EQ(win.Pos(11), c.shown);
  }
  win.SetRange(11, 0, 2000);
  win.SetPos(11, 1200);
  EXPECT_EQ(win.Pos(11), 1200);
}

TEST(Window, ListKeepsTheNewestLinesWithinItsBound) {
  Window win(SampleTemplate());
  for (size_t i = 0; i < kMaxListLines + 10; ++i) win.AddLine(12, std::to_string(i));
  EXPECT_EQ(win.LineCount(12), static_cast<int>(kMaxListLines));
  EXPECT_EQ(win.Line(12, 0), "10");
  EXPECT_EQ(win.Line(12, static_cast<int>(kMaxListLines) - 1), std::to_string(kMaxListLines + 9));
  // A host that missed more lines than the list keeps is told to rebuild.
  const auto changes = win.TakeChanges();
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.front().kind, ChangeKind::LinesCleared);
  EXPECT_EQ(changes.size(), kMaxListLines + 1);
  EXPECT_EQ(changes.back().text, std::to_string(kMaxListLines + 9));
}

TEST(Window, OwnerHearsTheFirstChangeOnceAndAListBacklogAtItsMark) {
  Window win(SampleTemplate());
  std::vector<Window::Notice> notices;
  win.SetNotice([&](Window::Notice notice) { notices.push_back(notice); });
  using N = Window::Notice;

  win.SetText(10, "0.0");  // no change: nothing to show
  EXPECT_TRUE(notices.empty());
  win.SetText(10, "1");
  win.SetPos(11, 5);
  win.WantTick();
  EXPECT_EQ(notices, (std::vector<N>{N::FirstChange}));

  // Drained: the next change is a first one again; so is one after a re-arm.
  win.TakeChanges();
  win.WantTick();
  EXPECT_EQ(notices, (std::vector<N>{N::FirstChange, N::FirstChange}));
  win.ReArmNotice();
  win.SetPos(11, 6);
  EXPECT_EQ(notices, (std::vector<N>{N::FirstChange, N::FirstChange, N::FirstChange}));

  // Input from the user is in the widget already: the owner hears nothing.
  win.TakeChanges();
  notices.clear();
  win.InputText(10, "typed");
  win.InputClick(14);
  EXPECT_TRUE(notices.empty());

  // Lines the host has not taken: one backlog notice at the mark, none before or after.
  for (size_t i = 0; i < Window::kListBacklogLines + 10; ++i) win.AddLine(12, "line");
  EXPECT_EQ(notices, (std::vector<N>{N::FirstChange, N::ListBacklog}));
  EXPECT_EQ(win.TakeChanges().size(), Window::kListBacklogLines + 10);
  for (size_t i = 0; i < Window::kListBacklogLines - 1; ++i) win.AddLine(12, "line");
  EXPECT_EQ(notices.size(), 3u);
}

TEST(Window, ClickFlipsCheckBoxesAndRadioGroups) {
  Window win(SampleTemplate());
  win.InputClick(14);
  EXPECT_TRUE(win.IsChecked(14));
  win.InputClick(14);
  EXPECT_FALSE(win.IsChecked(14));
  win.InputClick(20);
  win.InputClick(21);
  EXPECT_FALSE(win.IsChecked(20));
  EXPECT_TRUE(win.IsChecked(21));
}

TEST(Window, TypingIntoAComboLeavesNoEntryChosen) {
  Window win(SampleTemplate());
  win.InputText(13, "9");
  EXPECT_EQ(win.Selection(13), -1);
  win.InputSelection(13, 1);
  EXPECT_EQ(win.Text(13), "Two");
}

TEST(Window, PressedButtonsShowThePagesStateAndClicksLeaveIt) {
  Window win(tpl::Dialog(
      901, {tpl::Button(1, "Key", {}, kShowsPressed), tpl::Button(2, "Plain", {}), tpl::CheckBox(3, "Input", {})}));
  EXPECT_FALSE(win.IsChecked(1));
  win.InputClick(1);  // the user's click is an event, not a state
  EXPECT_FALSE(win.IsChecked(1));
  win.SetCheck(1, true);
  win.InputClick(1);
  EXPECT_TRUE(win.IsChecked(1));
  const auto changes = win.TakeChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, ChangeKind::Check);
  EXPECT_EQ(changes[0].value, 1);
  // A state from an integer: non-zero is checked, on pressed buttons and check boxes alike.
  struct Row {
    int id;
    int state;
    bool checked;
  };
  for (const Row& row : std::vector<Row>{{1, 0, false}, {1, -1, true}, {3, 256, true}, {3, 0, false}, {3, 1, true}}) {
    SCOPED_TRACE(row.state);
    win.SetCheckState(row.id, row.state);
    EXPECT_EQ(win.IsChecked(row.id), row.checked);
  }
  // A plain push button has no state to set, and the user cannot set a pressed one.
  Window::SetStrictIds(true);
  EXPECT_THROW(win.SetCheck(2, true), std::logic_error);
  EXPECT_THROW(win.IsChecked(2), std::logic_error);
  EXPECT_THROW(win.InputCheck(1, false), std::logic_error);
  Window::SetStrictIds(false);
  EXPECT_FALSE(win.IsChecked(2));
}

TEST(Window, CaptionsComeFromTheTemplateAndCodeCreatedControls) {
  Window win(
      tpl::Dialog(902, {tpl::Captioned("Pan Vel", tpl::Progress(1, 0, 100, {}, kVertical)), tpl::Value(2, "", {})}));
  EXPECT_EQ(win.Find(1)->caption, "Pan Vel");
  EXPECT_EQ(win.Find(2)->caption, "");
  const size_t index = win.CreateControl(tpl::Captioned("Value", tpl::Edit(3, "", {})));
  EXPECT_EQ(win.At(index).caption, "Value");
}

TEST(Window, TheWholeWindowHidesWithoutTouchingItsControls) {
  Window win(SampleTemplate());
  EXPECT_TRUE(win.IsWindowVisible());
  win.SetWindowVisible(false);
  EXPECT_FALSE(win.IsWindowVisible());
  EXPECT_TRUE(win.Find(10)->visible);
  EXPECT_FALSE(win.HasChanges());  // hosts read the window's state, not a control change
}

TEST(Window, StrictModeRejectsUnknownIdsAndWrongKinds) {
  Window win(SampleTemplate());
  win.SetText(999, "ignored");  // a dialog ignores a write to a missing control
  Window::SetStrictIds(true);
  EXPECT_THROW(win.SetText(999, "x"), std::logic_error);
  EXPECT_THROW(win.SetPos(10, 1), std::logic_error);
  Window::SetStrictIds(false);
}

TEST(Window, ControlsCreatedByCodeAreReportedAndMayRepeatAnId) {
  Window win(SampleTemplate());
  const size_t index = win.CreateControl(tpl::Button(14, "Again", {}));
  const auto changes = win.TakeChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, ChangeKind::Created);
  EXPECT_EQ(changes[0].index, index);
  EXPECT_EQ(win.Find(14)->kind, ControlKind::CheckBox);  // the first of an id wins
}

}  // namespace
}  // namespace ondrel
