#include "pages/osc/osc_out_view.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/format.h"
#include "osc/osc_codec.h"
#include "recording_host.h"
#include "report/socket_errors.h"

namespace ondrel {
namespace {

using Out = OscOutView;

// One sent message as text, read back with the codec.
struct Sent {
  std::string address;
  std::string tags;
  std::string value;  // the one argument, "" for T and F
  uint16_t port = 0;
  bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& sent) {
  return out << sent.address << " ," << sent.tags << " [" << sent.value << "] :" << sent.port;
}

Sent Decode(const test::SentDatagram& datagram) {
  Sent sent;
  sent.port = datagram.to.port;
  std::vector<char> bytes(datagram.bytes.begin(), datagram.bytes.end());
  OscMessage message;
  if (OscParseMessage(message, bytes.data(), static_cast<int>(bytes.size())) != 0) return sent;
  sent.address = OscAddress(message);
  sent.tags = message.tags;
  for (const char tag : sent.tags) {
    if (tag == 'i') sent.value = Format("%d", OscNextInt32(message).value_or(-999));
    if (tag == 'f') sent.value = Format("%g", static_cast<double>(OscNextFloat(message).value_or(-999.0f)));
    if (tag == 'd') sent.value = Format("%g", OscNextDouble(message).value_or(-999.0));
    if (tag == 's') {
      const char* text = OscNextString(message);
      sent.value = text != nullptr ? text : "?";
    }
  }
  return sent;
}

class OscOutViewTest : public ::testing::Test {
 public:
  void SetUp() override {
    Window::SetStrictIds(true);
    host.captureUdp = true;
    page.CreateWindow(host);
  }
  void TearDown() override { Window::SetStrictIds(false); }

  Window& Win() { return *page.window(); }
  void Click(int id) {
    Win().InputClick(id);
    page.OnEvent(host, {id, EventKind::Click});
  }
  void Choose(int id, int index) {
    Win().InputSelection(id, index);
    page.OnEvent(host, {id, EventKind::SelectionChanged});
  }
  void Release(int id, int pos) {
    Win().InputPos(id, pos);
    page.OnEvent(host, {id, EventKind::SliderReleased});
  }
  Sent Last() const { return host.udpSent.empty() ? Sent{} : Decode(host.udpSent.back()); }

  test::RecordingHost host;
  OscOutView page;
};

TEST_F(OscOutViewTest, LaysOutEveryControlInsideThePageWithoutOverlap) {
  const Window& win = Win();
  struct Expected {
    int id;
    ControlKind kind;
    std::string text;
  };
  const std::vector<Expected> controls = {
      {Out::kIdDataType, ControlKind::Combo, "Boolean"},
      {Out::kIdToggle, ControlKind::CheckBox, "Toggle"},
      {Out::kIdCommand, ControlKind::Edit, "/hog/hardware/go"},
      {Out::kIdInteger, ControlKind::Edit, "10"},
      {Out::kIdFloat, ControlKind::Edit, "3.1415"},
      {Out::kIdString, ControlKind::Edit, "Hello World"},
      {Out::kIdToPort, ControlKind::Edit, "7002"},
      {Out::kIdSend, ControlKind::Button, "Send"},
      {Out::kIdResult, ControlKind::Label, ""},
      {Out::kIdExamples, ControlKind::Combo, "Hog Lighting Desk"},
      {Out::kIdBoolean, ControlKind::Combo, "True"},
      {Out::kIdCartModes, ControlKind::Combo, "Carts Off"},
      {Out::kIdAutoBrowse, ControlKind::CheckBox, "Auto Browse"},
      {Out::kIdSectionNumber, ControlKind::Edit, ""},
      {Out::kIdForwardRun, ControlKind::Button, "Forward Run"},
      {Out::kIdBackwardRun, ControlKind::Button, "Backward Run"},
      {Out::kIdGoto, ControlKind::Button, "Goto"},
      {Out::kIdGotoClosest, ControlKind::Button, "Goto Closest"},
      {Out::kIdShoot, ControlKind::Button, "Shoot"},
      {Out::kIdBrowse, ControlKind::Button, "Browse"},
      {Out::kIdBrowseStart, ControlKind::Button, "Browse Start"},
      {Out::kIdBrowseEnd, ControlKind::Button, "Browse End"},
      {Out::kIdStore, ControlKind::Button, "Store"},
      {Out::kIdAddLine, ControlKind::Button, "Add Line"},
      {Out::kIdDeleteLine, ControlKind::Button, "Delete Line"},
      {Out::kIdStop, ControlKind::Button, "Stop"},
      {Out::kIdPartSection, ControlKind::Button, "Part Section"},
      {Out::kIdRunPartSection, ControlKind::Button, "Run Part Section"},
      {Out::kIdRunToPosition, ControlKind::Button, "Run Move to Position"},
  };
  for (const Expected& expected : controls) {
    SCOPED_TRACE(expected.id);
    const Control* control = win.Find(expected.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->kind, expected.kind);
    EXPECT_EQ(control->text, expected.text);
  }
  EXPECT_EQ(win.Find(Out::kIdDataType)->items,
            (std::vector<std::string>{"Boolean", "Integer", "Floating Point", "Double Float", "String"}));
  EXPECT_EQ(win.Find(Out::kIdBoolean)->items, (std::vector<std::string>{"True", "False"}));
  EXPECT_EQ(win.Find(Out::kIdCartModes)->items.size(), 10u);
  EXPECT_EQ(win.Find(Out::kIdCartModes)->items[4], "Locked View");
  EXPECT_EQ(win.Find(Out::kIdHhbSpeed)->rangeMax, 100);
  for (int id = Out::kIdFirstMove; id <= Out::kIdLastMove; ++id) {
    EXPECT_EQ(win.Text(id), (id - Out::kIdFirstMove) % 2 == 0 ? "+" : "-");
  }

  // Everything an operator reads lies inside the page and no two controls overlap.
  for (size_t i = 0; i < win.ControlCount(); ++i) {
    const Rect& a = win.At(i).rect;
    SCOPED_TRACE(Format("control %d '%s'", win.At(i).id, win.At(i).text.c_str()));
    EXPECT_GE(a.x, 0);
    EXPECT_GE(a.y, 0);
    EXPECT_LE(a.x + a.width, kPageWidth);
    EXPECT_LE(a.y + a.height, kPageHeight);
    for (size_t j = i + 1; j < win.ControlCount(); ++j) {
      const Rect& b = win.At(j).rect;
      const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
      EXPECT_FALSE(overlap) << "overlaps control " << win.At(j).id << " '" << win.At(j).text << "'";
    }
  }
}

TEST_F(OscOutViewTest, EachShowingRecreatesTheSenderAndAddsSendOscAndAnother) {
  EXPECT_EQ(host.udpSenderCreates, 1);
  const Window& win = Win();
  const Rect send = win.GetRect(Out::kIdSend);
  std::vector<const Control*> created;
  for (size_t i = 0; i < win.ControlCount(); ++i) {
    if (win.At(i).text == "Send Osc" || win.At(i).text == "Another") created.push_back(&win.At(i));
  }
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0]->id, Out::kIdSend);
  EXPECT_EQ(created[0]->kind, ControlKind::Button);
  EXPECT_TRUE(created[0]->style & kRightAligned);
  EXPECT_EQ(created[1]->id, Out::kIdAnother);
  EXPECT_GE(created[0]->rect.x, send.x + send.width);
  EXPECT_GE(created[1]->rect.x, created[0]->rect.x + created[0]->rect.width);
  for (const Control* button : created) {
    EXPECT_EQ(button->rect.y, send.y);
    EXPECT_EQ(button->rect.width, send.width);
    EXPECT_EQ(button->rect.height, send.height);
  }

  Win().InputText(Out::kIdCommand, "/typed");
  page.DestroyWindow();
  host.createUdpSenderError = ENOBUFS;
  page.CreateWindow(host);
  EXPECT_EQ(host.udpSenderCloses, 1);
  EXPECT_EQ(host.udpSenderCreates, 2);
  ASSERT_FALSE(host.sink.statuses.empty());
  EXPECT_EQ(host.sink.statuses.back(),
            std::string(" UDP Socket Send socket() failed ") + FindSocketError(ENOBUFS)->description);
  EXPECT_EQ(Win().Text(Out::kIdCommand), "/hog/hardware/go");  // initialised all the same
  Click(Out::kIdSend);
  EXPECT_TRUE(host.udpSent.empty());
  EXPECT_EQ(Win().Text(Out::kIdResult), "Osc Message Failed");
}

TEST_F(OscOutViewTest, SendRightAfterShowingSendsTheHogGo) {
  host.net.udpPeer = {0x7f000001, 55535};  // a receive meanwhile does not change the destination
  host.net.remoteIp = 0x7f000002;
  Click(Out::kIdSend);
  ASSERT_EQ(host.udpSent.size(), 1u);
  const std::string expected("/hog/hardware/go\0\0\0\0,T\0\0", 24);
  EXPECT_EQ(std::string(host.udpSent[0].bytes.begin(), host.udpSent[0].bytes.end()), expected);
  EXPECT_EQ(host.udpSent[0].to, (Ipv4Endpoint{0x7f000002, 7002}));
  EXPECT_EQ(host.net.udpPeer, (Ipv4Endpoint{0x7f000002, 7002}));
  EXPECT_EQ(Win().Text(Out::kIdResult), "Osc Message Sent");
}

TEST_F(OscOutViewTest, ToggleFlipsTheBooleanAfterEachSend) {
  Win().InputCheck(Out::kIdToggle, true);
  std::string tags;
  for (int n = 0; n < 3; ++n) {
    Click(Out::kIdSend);
    tags += Last().tags;
  }
  EXPECT_EQ(tags, "TFT");
  EXPECT_EQ(Win().Text(Out::kIdBoolean), "False");

  Win().InputText(Out::kIdBoolean, "maybe");  // no entry chosen: sends false, then "True"
  Click(Out::kIdSend);
  EXPECT_EQ(Last().tags, "F");
  EXPECT_EQ(Win().Text(Out::kIdBoolean), "True");
}

struct CommandRow {
  const char* name;
  std::function<void(OscOutViewTest&)> act;
  Sent sent;
  std::map<int, std::string> fields;  // texts the command leaves on show
};

TEST_F(OscOutViewTest, CommandsFillTheFieldsAndSendWhatTheyShow) {
  using F = std::map<int, std::string>;
  auto click = [](int id) { return [id](OscOutViewTest& t) { t.Click(id); }; };
  auto withSection = [](const char* text, int id) {
    return [text, id](OscOutViewTest& t) {
      auto& c = t;
      c.Win().InputText(Out::kIdSectionNumber, text);
      c.Click(id);
    };
  };
  auto browse = [](bool autoBrowse, int id) {
    return [autoBrowse, id](OscOutViewTest& t) {
      auto& c = t;
      if (autoBrowse) c.Click(Out::kIdAutoBrowse);
      c.Win().InputSelection(Out::kIdBoolean, autoBrowse ? 1 : 0);  // overridden by Auto Browse
      c.Click(id);
    };
  };
  const std::vector<CommandRow> rows = {
      {"pan +",
       click(1314),
       {"/mokra/move/pan", "f", "1", 7003},
       F{{Out::kIdFloat, " 1.0"},
         {Out::kIdBoolean, "False"},
         {Out::kIdDataType, "Floating Point"},
         {Out::kIdInteger, ""},
         {Out::kIdString, ""},
         {Out::kIdToPort, "7003"}}},
      {"pan -", click(1315), {"/mokra/move/pan", "f", "-1", 7003}, F{{Out::kIdFloat, "-1.0"}}},
      {"browse +", click(1304), {"/mokra/move/browse", "f", "1", 7003}, F{}},
      {"X Cam -", click(1321), {"/mokra/move/XCam", "f", "-1", 7003}, F{}},
      {"Z Cam +", click(1324), {"/mokra/move/ZCam", "f", "1", 7003}, F{}},
      {"cart roll -", click(1331), {"/mokra/move/roll", "f", "-1", 7003}, F{}},
      {"stop all",
       [](OscOutViewTest& t) { t.page.StopAll(t.host); },
       {"/mokra/move/all", "f", "0", 7003},
       F{{Out::kIdFloat, " 0.0"}}},
      {"cart mode Locked View",
       [](OscOutViewTest& t) { t.Choose(Out::kIdCartModes, 4); },
       {"/mokra/control/carts", "s", "Locked View", 7003},
       F{{Out::kIdString, "Locked View"}, {Out::kIdDataType, "String"}, {Out::kIdInteger, ""}}},
      {"browse start, auto browse off",
       browse(false, Out::kIdBrowseStart),
       {"/mokra/command/browsestart", "F", "", 7003},
       F{{Out::kIdBoolean, "False"}, {Out::kIdDataType, "Boolean"}}},
      {"browse start, auto browse on",
       browse(true, Out::kIdBrowseStart),
       {"/mokra/command/browsestart", "T", "", 7003},
       F{{Out::kIdBoolean, "True"}}},
      {"browse end, auto browse on", browse(true, Out::kIdBrowseEnd), {"/mokra/command/browseend", "T", "", 7003}, F{}},
      {"run part section 12",
       withSection("12", Out::kIdRunPartSection),
       {"/mokra/command/runpartsection", "i", "12", 7003},
       F{{Out::kIdInteger, "12"}, {Out::kIdDataType, "Integer"}}},
      {"run part section abc",
       withSection("abc", Out::kIdRunPartSection),
       {"/mokra/command/runpartsection", "i", "0", 7003},
       F{{Out::kIdInteger, "abc"}}},
      {"part section", withSection(" 7", Out::kIdPartSection), {"/mokra/command/partsection", "i", "7", 7003}, F{}},
      {"run to position",
       withSection("-3x", Out::kIdRunToPosition),
       {"/mokra/command/RunToPosition", "i", "-3", 7003},
       F{}},
      {"HHB speed 55",
       [](OscOutViewTest& t) { t.Release(Out::kIdHhbSpeed, 55); },
       {"/mokra/move/hhb", "i", "55", 7003},
       F{{Out::kIdInteger, "55"}}},
      {"forward run",
       click(Out::kIdForwardRun),
       {"/mokra/command/fwdrun", "T", "", 7003},
       F{{Out::kIdInteger, ""}, {Out::kIdFloat, ""}, {Out::kIdString, ""}, {Out::kIdBoolean, "True"}}},
      {"backward run as the combo stands",
       [](OscOutViewTest& t) {
         auto& c = t;
         c.Win().InputSelection(Out::kIdBoolean, 1);
         c.Click(Out::kIdBackwardRun);
       },
       {"/mokra/command/backrun", "F", "", 7003},
       F{}},
      {"goto", click(Out::kIdGoto), {"/mokra/command/goto", "T", "", 7003}, F{}},
      {"goto closest", click(Out::kIdGotoClosest), {"/mokra/command/gotoclosest", "T", "", 7003}, F{}},
      {"shoot", click(Out::kIdShoot), {"/mokra/command/shoot", "T", "", 7003}, F{}},
      {"browse", click(Out::kIdBrowse), {"/mokra/command/browse", "T", "", 7003}, F{}},
      {"store", click(Out::kIdStore), {"/mokra/edit/store", "T", "", 7003}, F{}},
      {"add line", click(Out::kIdAddLine), {"/mokra/edit/addline", "T", "", 7003}, F{}},
      {"delete line", click(Out::kIdDeleteLine), {"/mokra/edit/deleteline", "T", "", 7003}, F{}},
      {"stop", click(Out::kIdStop), {"/mokra/command/stop", "T", "", 7003}, F{}},
      {"toggle is unchecked by a preset",
       [](OscOutViewTest& t) {
         auto& c = t;
         c.Win().InputCheck(Out::kIdToggle, true);
         c.Click(Out::kIdShoot);
       },
       {"/mokra/command/shoot", "T", "", 7003},
       F{{Out::kIdBoolean, "True"}}},
  };
  for (const CommandRow& row : rows) {
    SCOPED_TRACE(row.name);
    page.DestroyWindow();
    page.CreateWindow(host);
    host.udpSent.clear();
    row.act(*this);
    ASSERT_EQ(host.udpSent.size(), 1u);
    EXPECT_EQ(Last(), row.sent);
    EXPECT_EQ(Win().Text(Out::kIdCommand), row.sent.address);
    EXPECT_EQ(Win().Text(Out::kIdResult), "Osc Message Sent");
    EXPECT_FALSE(Win().IsChecked(Out::kIdToggle));
    for (const auto& [id, text] : row.fields) EXPECT_EQ(Win().Text(id), text) << "field " << id;
  }
}

TEST_F(OscOutViewTest, ToPortFallsBackTo7003AndKeepsTheLow16Bits) {
  const std::vector<std::pair<std::string, uint16_t>> rows = {
      {"0", 7003},   {"x", 7003},           {"", 7003}, {"70000", 4464}, {" 7001", 7001}, {"7002abc", 7002},
      {"-1", 65535}, {"99999999999", 65535}};  // beyond int: saturates at INT_MAX, whose low bits are all ones
  for (const auto& [text, port] : rows) {
    SCOPED_TRACE(text);
    Win().InputText(Out::kIdToPort, text);
    Click(Out::kIdSend);
    ASSERT_FALSE(host.udpSent.empty());
    EXPECT_EQ(host.udpSent.back().to.port, port);
    EXPECT_EQ(Win().Text(Out::kIdToPort), text);
  }
}

TEST_F(OscOutViewTest, ExamplesFillTheFieldsWithoutSending) {
  struct Row {
    int item;
    std::string command, port, integer;
    bool toggle;
    std::string dataType;
  };
  const std::vector<Row> rows = {
      {0, "/hog/hardware/go", "7001", "1", true, "Floating Point"},
      {1, "/mokra/command/shoot", "7002", "", false, "Floating Point"},
      {2, "/mokra/command/goto", "7002", "", false, "Floating Point"},
      {3, "/mokra/command/stop", "7002", "-2", false, "Integer"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    page.DestroyWindow();
    page.CreateWindow(host);
    Win().InputSelection(Out::kIdDataType, Out::kFloatingPoint);  // left alone but by the Estop
    Win().InputCheck(Out::kIdToggle, !row.toggle);
    Choose(Out::kIdExamples, row.item);
    EXPECT_EQ(Win().Text(Out::kIdCommand), row.command);
    EXPECT_EQ(Win().Text(Out::kIdToPort), row.port);
    EXPECT_EQ(Win().Text(Out::kIdInteger), row.integer);
    EXPECT_EQ(Win().Text(Out::kIdFloat), "");
    EXPECT_EQ(Win().Text(Out::kIdString), "");
    EXPECT_EQ(Win().IsChecked(Out::kIdToggle), row.toggle);
    EXPECT_EQ(Win().Text(Out::kIdDataType), row.dataType);
  }
  EXPECT_TRUE(host.udpSent.empty());

  Click(Out::kIdSend);  // after the Estop example
  EXPECT_EQ(Last(), (Sent{"/mokra/command/stop", "i", "-2", 7002}));
}

TEST_F(OscOutViewTest, EveryDataTypeSendsItsArgument) {
  const std::vector<std::pair<int, Sent>> rows = {
      {Out::kInteger, {"/hog/hardware/go", "i", "10", 7002}},
      {Out::kFloatingPoint, {"/hog/hardware/go", "f", "3.1415", 7002}},
      {Out::kDoubleFloat, {"/hog/hardware/go", "d", "3.1415", 7002}},
      {Out::kString, {"/hog/hardware/go", "s", "Hello World", 7002}},
  };
  for (const auto& [type, sent] : rows) {
    SCOPED_TRACE(type);
    Win().InputSelection(Out::kIdDataType, type);
    Click(Out::kIdSend);
    EXPECT_EQ(Last(), sent);
  }
  // A float beyond float32's range goes out as infinity, not as undefined behaviour.
  Win().InputSelection(Out::kIdDataType, Out::kFloatingPoint);
  Win().InputText(Out::kIdFloat, "1e300");
  Click(Out::kIdSend);
  EXPECT_EQ(Last().value, "inf");
  // With no data type chosen the datagram is empty, and it is sent.
  Win().InputText(Out::kIdDataType, "typed");
  host.udpSent.clear();
  Click(Out::kIdSend);
  ASSERT_EQ(host.udpSent.size(), 1u);
  EXPECT_TRUE(host.udpSent[0].bytes.empty());
  EXPECT_EQ(Win().Text(Out::kIdResult), "Osc Message Sent");
}

TEST_F(OscOutViewTest, FailuresAreShownAndNothingIsSent) {
  Win().InputText(Out::kIdCommand, std::string(259, 'c'));
  Click(Out::kIdSend);
  EXPECT_TRUE(host.udpSent.empty());
  EXPECT_EQ(Win().Text(Out::kIdResult), "Osc Message Failed");
  ASSERT_FALSE(host.sink.statuses.empty());
  EXPECT_EQ(host.sink.statuses.back(), "Osc Failed to send");

  Win().InputSelection(Out::kIdDataType, Out::kString);
  Win().InputText(Out::kIdCommand, "/a");
  Win().InputText(Out::kIdString, std::string(300, 's'));
  Click(Out::kIdSend);
  EXPECT_TRUE(host.udpSent.empty());
  EXPECT_EQ(Win().Text(Out::kIdResult), "Osc Message Failed");

  // A send that fails reports the socket error.
  host.udpSenderOpen = false;
  Win().InputText(Out::kIdString, "ok");
  Click(Out::kIdSend);
  EXPECT_EQ(host.sink.statuses.back(), std::string("Osc Failed to send") + FindSocketError(EBADF)->description);
  EXPECT_EQ(Win().Text(Out::kIdResult), "Osc Message Failed");
  EXPECT_EQ(Win().Text(Out::kIdString), "ok");
}

}  // namespace
}  // namespace ondrel
