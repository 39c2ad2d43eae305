// The OSC output page end to end: the real main dialog's UDP sender sends to
// receivers bound on 127.0.0.1 at the fixed ports the page aims at.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/format.h"
#include "link_test_support.h"
#include "osc/osc_codec.h"
#include "pages/osc/osc_out_view.h"

namespace ondrel {
namespace {

using Out = OscOutView;
constexpr int kOscOutTab = 14;
constexpr int kAsciiTab = 0;

// A UDP socket on 127.0.0.1 at a fixed port; the port may be taken by someone else.
class FixedPortReceiver {
 public:
  explicit FixedPortReceiver(uint16_t port) : m_port(port), m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    const sockaddr_in address = test::Loopback(port);
    if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      m_bound = true;
    } else {
      m_error = errno;
    }
  }
  ~FixedPortReceiver() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FixedPortReceiver(const FixedPortReceiver&) = delete;
  FixedPortReceiver& operator=(const FixedPortReceiver&) = delete;

  bool Bound() const { return m_bound; }
  std::string Why() const { return Format("port %u on 127.0.0.1 is not free (%s)", m_port, std::strerror(m_error)); }
  // The next datagram, waiting at most timeoutMs; false when none came.
  bool Receive(std::string& bytes, int timeoutMs = 3000) const { return test::ReceiveWithin(m_fd, bytes, timeoutMs); }

 private:
  uint16_t m_port;
  int m_fd;
  bool m_bound = false;
  int m_error = 0;
};

// A received message as text, read with the codec.
struct Got {
  std::string address, tags, value;
  bool operator==(const Got&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Got& got) {
  return out << got.address << " ," << got.tags << " [" << got.value << "]";
}

Got Read(std::string bytes) {
  Got got;
  OscMessage message;
  if (OscParseMessage(message, bytes.data(), static_cast<int>(bytes.size())) != 0) return got;
  got.address = OscAddress(message);
  got.tags = message.tags;
  for (const char tag : got.tags) {
    if (tag == 'i') got.value = Format("%d", OscNextInt32(message).value_or(-999));
    if (tag == 'f') got.value = Format("%g", static_cast<double>(OscNextFloat(message).value_or(-999.0f)));
    if (tag == 's') {
      const char* text = OscNextString(message);
      got.value = text != nullptr ? text : "?";
    }
  }
  return got;
}

class OscOutOverUdp : public ::testing::Test {
 protected:
  void SetUp() override {
    fx.dialog.Net().remoteIp = kLoopbackIp;
    fx.dialog.ShowSelectedPage(kOscOutTab);
    ASSERT_EQ(fx.dialog.CurrentPageId(), OscOutView::kPageId);
  }
  // Binds the receiver for port, or says why the case cannot run.
  FixedPortReceiver& Listen(uint16_t port) {
    auto& slot = m_receivers[port];
    if (!slot) slot = std::make_unique<FixedPortReceiver>(port);
    return *slot;
  }
  Window& Page() { return *fx.dialog.CurrentPage()->window(); }
  void Choose(int id, int index) {
    Page().InputSelection(id, index);
    fx.dialog.OnPageEvent({id, EventKind::SelectionChanged});
  }

  test::DialogFixture fx;
  std::map<uint16_t, std::unique_ptr<FixedPortReceiver>> m_receivers;
};

#define LISTEN_OR_SKIP(var, port)        \
  FixedPortReceiver& var = Listen(port); \
  if (!var.Bound()) GTEST_SKIP() << var.Why()

TEST_F(OscOutOverUdp, SendRightAfterTheTabIsShownSendsTheHogGoToPort7002) {
  LISTEN_OR_SKIP(port7002, 7002);
  fx.ClickPage(Out::kIdSend);
  std::string bytes;
  ASSERT_TRUE(port7002.Receive(bytes));
  EXPECT_EQ(bytes, std::string("/hog/hardware/go\0\0\0\0,T\0\0", 24));
  EXPECT_EQ(Page().Text(Out::kIdResult), "Osc Message Sent");
}

TEST_F(OscOutOverUdp, ToggleSendsTrueFalseTrue) {
  LISTEN_OR_SKIP(port7002, 7002);
  fx.ClickPage(Out::kIdToggle);
  std::string tags;
  for (int n = 0; n < 3; ++n) {
    fx.ClickPage(Out::kIdSend);
    std::string bytes;
    ASSERT_TRUE(port7002.Receive(bytes));
    tags += Read(bytes).tags;
  }
  EXPECT_EQ(tags, "TFT");
  EXPECT_EQ(Page().Text(Out::kIdBoolean), "False");
}

struct CommandRow {
  const char* name;
  std::function<void(OscOutOverUdp&, test::DialogFixture&)> act;
  Got expected;
};

TEST_F(OscOutOverUdp, CommandsReachPort7003) {
  LISTEN_OR_SKIP(port7003, 7003);
  auto section = [](const char* text, int id) {
    return [text, id](OscOutOverUdp&, test::DialogFixture& f) {
      f.dialog.CurrentPage()->window()->InputText(Out::kIdSectionNumber, text);
      f.ClickPage(id);
    };
  };
  const std::vector<CommandRow> rows = {
      {"pan +", [](OscOutOverUdp&, test::DialogFixture& f) { f.ClickPage(1314); }, {"/mokra/move/pan", "f", "1"}},
      {"forward run",
       [](OscOutOverUdp&, test::DialogFixture& f) { f.ClickPage(Out::kIdForwardRun); },
       {"/mokra/command/fwdrun", "T", ""}},
      {"locked view",
       [](OscOutOverUdp&, test::DialogFixture& f) {
         f.dialog.CurrentPage()->window()->InputSelection(Out::kIdCartModes, 4);
         f.dialog.OnPageEvent({Out::kIdCartModes, EventKind::SelectionChanged});
       },
       {"/mokra/control/carts", "s", "Locked View"}},
      {"browse start",
       [](OscOutOverUdp&, test::DialogFixture& f) { f.ClickPage(Out::kIdBrowseStart); },
       {"/mokra/command/browsestart", "F", ""}},
      {"browse start with auto browse",
       [](OscOutOverUdp&, test::DialogFixture& f) {
         f.ClickPage(Out::kIdAutoBrowse);
         f.ClickPage(Out::kIdBrowseStart);
       },
       {"/mokra/command/browsestart", "T", ""}},
      {"run part section 12", section("12", Out::kIdRunPartSection), {"/mokra/command/runpartsection", "i", "12"}},
      {"run part section abc", section("abc", Out::kIdRunPartSection), {"/mokra/command/runpartsection", "i", "0"}},
      {"HHB speed 55",
       [](OscOutOverUdp&, test::DialogFixture& f) {
         f.dialog.CurrentPage()->window()->InputPos(Out::kIdHhbSpeed, 55);
         f.dialog.OnPageEvent({Out::kIdHhbSpeed, EventKind::SliderReleased});
       },
       {"/mokra/move/hhb", "i", "55"}},
      {"stop all",
       [](OscOutOverUdp&, test::DialogFixture& f) { f.dialog.StopAllIfOscOut(); },
       {"/mokra/move/all", "f", "0"}},
  };
  for (const CommandRow& row : rows) {
    SCOPED_TRACE(row.name);
    fx.dialog.ShowSelectedPage(kOscOutTab);  // fresh fields for each command
    row.act(*this, fx);
    std::string bytes;
    ASSERT_TRUE(port7003.Receive(bytes));
    EXPECT_EQ(Read(bytes), row.expected);
    EXPECT_EQ(Page().Text(Out::kIdResult), "Osc Message Sent");
  }
}

TEST_F(OscOutOverUdp, ToPortFallsBackTo7003AndKeepsTheLow16Bits) {
  LISTEN_OR_SKIP(port7003, 7003);
  LISTEN_OR_SKIP(port4464, 4464);
  const std::vector<std::pair<const char*, FixedPortReceiver*>> rows = {
      {"0", &port7003}, {"x", &port7003}, {"70000", &port4464}};
  for (const auto& [text, receiver] : rows) {
    SCOPED_TRACE(text);
    Page().InputText(Out::kIdToPort, text);
    fx.ClickPage(Out::kIdSend);
    std::string bytes;
    ASSERT_TRUE(receiver->Receive(bytes));
    EXPECT_EQ(Read(bytes).address, "/hog/hardware/go");
  }
}

TEST_F(OscOutOverUdp, TheEstopExampleSendsMinusTwoToPort7002) {
  LISTEN_OR_SKIP(port7002, 7002);
  Choose(Out::kIdExamples, 3);
  fx.ClickPage(Out::kIdSend);
  std::string bytes;
  ASSERT_TRUE(port7002.Receive(bytes));
  EXPECT_EQ(Read(bytes), (Got{"/mokra/command/stop", "i", "-2"}));
}

TEST_F(OscOutOverUdp, ACommandTooLongToBuildIsRefused) {
  LISTEN_OR_SKIP(port7002, 7002);
  Page().InputText(Out::kIdCommand, std::string(259, 'c'));
  fx.ClickPage(Out::kIdSend);
  EXPECT_EQ(Page().Text(Out::kIdResult), "Osc Message Failed");
  EXPECT_EQ(fx.LastStatus(), "Osc Failed to send");

  // Nothing went out: the next datagram to arrive is the one sent after it.
  Page().InputText(Out::kIdCommand, "/after");
  fx.ClickPage(Out::kIdSend);
  std::string bytes;
  ASSERT_TRUE(port7002.Receive(bytes));
  EXPECT_EQ(Read(bytes).address, "/after");
}

TEST_F(OscOutOverUdp, StopAllActsOnlyWhileThePageIsOnShowAndTheSenderIsRenewed) {
  LISTEN_OR_SKIP(port7003, 7003);
  fx.dialog.ShowSelectedPage(kAsciiTab);
  fx.dialog.StopAllIfOscOut();  // another page on show: nothing is sent
  fx.dialog.ShowSelectedPage(kOscOutTab);
  fx.ClickPage(1315);  // pan -
  std::string bytes;
  ASSERT_TRUE(port7003.Receive(bytes));
  EXPECT_EQ(Read(bytes), (Got{"/mokra/move/pan", "f", "-1"}));
}

}  // namespace
}  // namespace ondrel
