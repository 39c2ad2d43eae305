#include "pages/osc/osc_view.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/format.h"
#include "osc/osc_codec.h"
#include "page_fixture.h"
#include "recording_host.h"

namespace ondrel {
namespace {

using namespace std::string_literals;

// Builds one message with the codec's writer.
template <typename... Args>
std::string Message(const char* address, const char* tags, Args... args) {
  std::array<char, 1024> buffer{};
  const int length = OscWriteMessage(buffer.data(), buffer.size(), address, tags, args...);
  EXPECT_GE(length, 0) << address;
  return std::string(buffer.data(), static_cast<size_t>(length < 0 ? 0 : length));
}

std::string Bundle(const std::vector<std::string>& elements) {
  std::string bytes = "#bundle\0\0\0\0\0\0\0\0\x01"s;
  for (const std::string& element : elements) {
    const auto n = static_cast<uint32_t>(element.size());
    bytes += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
    bytes += element;
  }
  return bytes;
}

class OscViewTest : public test::PageTest<OscView> {
 protected:
  std::array<std::string, 3> Row(int row) const {
    const Window& win = *page.window();
    return {win.Text(row), win.Text(row + OscView::kFirstTypeId), win.Text(row + OscView::kFirstValueId)};
  }
};

TEST_F(OscViewTest, CreatesTwoColumnsOfFifteenRowsFromTheTemplateCells) {
  const Window& win = *page.window();
  const Rect first[3] = {win.GetRect(OscView::kIdAddressTemplate), win.GetRect(OscView::kIdTypeTemplate),
                         win.GetRect(OscView::kIdValueTemplate)};
  for (int id : {OscView::kIdAddressTemplate, OscView::kIdTypeTemplate, OscView::kIdValueTemplate}) {
    EXPECT_FALSE(win.Find(id)->visible);
  }
  const int h = first[0].height;
  for (int row = 0; row < OscView::kRows; ++row) {
    SCOPED_TRACE(row);
    const int column = row / OscView::kRowsPerColumn;
    const int line = row % OscView::kRowsPerColumn;
    const int ids[3] = {row, row + 30, row + 60};
    for (int cell = 0; cell < 3; ++cell) {
      const Control* field = win.Find(ids[cell]);
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(field->kind, ControlKind::Edit);
      EXPECT_TRUE(field->visible);
      EXPECT_EQ(field->style & (kCentred | kNoBorder), kCentred | kNoBorder);
      EXPECT_EQ(field->text, "");
      const Rect expected{first[cell].x + column * (win.Width() / 2), first[cell].y + line * (h + 10),
                          first[cell].width, h};
      EXPECT_EQ(field->rect, expected);
      EXPECT_LE(field->rect.x + field->rect.width, win.Width());
      EXPECT_LE(field->rect.y + field->rect.height, win.Height());
    }
  }
  const Rect clear = win.GetRect(OscView::kIdClear);
  const Rect lastRow = win.GetRect(14);
  EXPECT_GE(clear.y, lastRow.y + lastRow.height);  // the button sits below the table
  EXPECT_LE(clear.y + clear.height, win.Height());
}

struct ShowRow {
  const char* name;
  std::string bytes;
  std::string address, type, value;
};

TEST_F(OscViewTest, ShowsEachTypeWithItsTextAndFormat) {
  const std::string long300(300, 'a');
  const std::string long8bit = std::string(46, 'a') + "\xc3\xa9\xc3\xa9";  // a UTF-8 pair across the cut
  const std::vector<ShowRow> rows = {
      {"true", Message("/hog/hardware/go", "T"), "/hog/hardware/go", "Bool", "True"},
      {"false", Message("/x", "F"), "/x", "Bool", "False"},
      {"int", Message("/x", "i", -5), "/x", "Int", "-5"},
      {"float", Message("/x", "f", 3.1415), "/x", "Float", "3.1415"},
      {"float padded to six", Message("/x", "f", 1.0), "/x", "Float", "1.0000"},
      {"double", Message("/x", "d", 3.1415), "/x", "Double", "3.1415"},
      {"string", Message("/mokra/control/carts", "s", "Locked View"), "/mokra/control/carts", "String", "Locked View"},
      {"triad", Message("/x", "fff", 1.0, 2.0, 3.0), "/x", "Triad", "1.00, 2.00, 3.00"},
      {"two triads show the second", Message("/x", "ffffff", 1.0, 2.0, 3.0, 4.0, 5.0, 6.0), "/x", "Triad",
       "4.00, 5.00, 6.00"},
      {"int then float shows the float", Message("/x", "if", 7, 2.5), "/x", "Float", "2.5000"},
      {"float then int shows the int", Message("/x", "fi", 2.5, 7), "/x", "Int", "7"},
      {"no tags", Message("/x", ""), "/x", "Unknown", "       "},
      {"blob is not read", Message("/x", "b", 2, "ab"), "/x", "b", "Unknown"},
      {"unknown tag consumes nothing", Message("/x", "Ni", 9), "/x", "Int", "9"},
      {"an unknown tag last shows itself", "/x\0\0,iq\0\0\0\0\x01"s, "/x", "q", "Unknown"},
      {"a huge double is cut to 47", Message("/x", "d", 1e300), "/x", "Double", Format("%6.4f", 1e300).substr(0, 47)},
      {"a long string is cut to 47", Message("/x", "s", long300.c_str()), "/x", "String", long300.substr(0, 47)},
      {"a long address is cut to 259", Message(long300.c_str(), "T"), long300.substr(0, 259), "Bool", "True"},
      // Bytes stay bytes, one character each: never decoded, never cut inside a character.
      {"8-bit text keeps its bytes", Message("/caf\xe9", "s", "\xe9t\xe9 \xff"), "/caf\xe9", "String",
       "\xe9t\xe9 \xff"},
      {"8-bit text is cut after 47 bytes", Message("/x", "s", long8bit.c_str()), "/x", "String",
       long8bit.substr(0, 47)},
      // Arguments the tags announce but the message does not hold.
      {"missing int", "/x\0\0,i\0\0"s, "/x", "Int", "Missing"},
      {"missing double", "/x\0\0,d\0\0\0\0\0\x01"s, "/x", "Double", "Missing"},
      {"missing float", "/x\0\0,f\0\0\0\0"s, "/x", "Float", "Missing"},
      {"four floats: the fourth starts a triad", Message("/x", "ffff", 1.0, 2.0, 3.0, 4.0), "/x", "Triad",
       "4.00, Missing, Missing"},
      {"unterminated string shows empty", "/x\0\0,s\0\0abcd"s, "/x", "String", ""},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const ShowRow& row = rows[i];
    SCOPED_TRACE(row.name);
    page.OnEvent(host, {OscView::kIdClear, EventKind::Click});
    Feed(row.bytes);
    EXPECT_EQ(Row(0), (std::array<std::string, 3>{row.address, row.type, row.value}));
    EXPECT_EQ(page.RowCounter(), 1);
  }
}

TEST_F(OscViewTest, SingleMessagesCycleThroughThirtyRows) {
  for (int n = 0; n < 31; ++n) Feed(Message(Format("/m%d", n).c_str(), "i", n));
  EXPECT_EQ(Row(29)[0], "/m29");
  EXPECT_EQ(Row(0), (std::array<std::string, 3>{"/m30", "Int", "30"}));  // the 31st is back in row 0
  EXPECT_EQ(Row(1)[0], "/m1");
  EXPECT_EQ(page.RowCounter(), 1);
}

TEST_F(OscViewTest, BundlesFillFromTheTopAndSinglesContinueAfterThem) {
  Feed(Message("/before", "T"));
  Feed(Message("/before2", "T"));
  Feed(Bundle({Message("/b0", "i", 0), Message("/b1", "f", 1.0), Message("/b2", "s", "two")}));
  EXPECT_EQ(Row(0), (std::array<std::string, 3>{"/b0", "Int", "0"}));
  EXPECT_EQ(Row(1), (std::array<std::string, 3>{"/b1", "Float", "1.0000"}));
  EXPECT_EQ(Row(2), (std::array<std::string, 3>{"/b2", "String", "two"}));
  EXPECT_EQ(page.RowCounter(), 3);
  Feed(Message("/after", "T"));
  EXPECT_EQ(Row(3)[0], "/after");

  // Elements that do not parse take no row.
  Feed(Bundle({"/bad\0\0\0\0"s, Message("/good", "T")}));
  EXPECT_EQ(Row(0)[0], "/good");
  EXPECT_EQ(page.RowCounter(), 1);
}

TEST_F(OscViewTest, ABundleOfFortyCountsPastTheTable) {
  std::vector<std::string> elements;
  for (int n = 0; n < 40; ++n) elements.push_back(Message(Format("/e%d", n).c_str(), "i", n));
  Feed(Bundle(elements));
  EXPECT_EQ(Row(0)[0], "/e0");
  EXPECT_EQ(Row(29)[0], "/e29");
  EXPECT_EQ(page.RowCounter(), 40);

  Feed(Message("/row40", "T"));  // row 40 is not shown, and the counter starts over
  EXPECT_EQ(page.RowCounter(), 0);
  for (int row = 0; row < OscView::kRows; ++row) ASSERT_NE(Row(row)[0], "/row40");
  Feed(Message("/next", "T"));
  EXPECT_EQ(Row(0)[0], "/next");
}

TEST_F(OscViewTest, ChunksThatAreNotMessagesChangeNothing) {
  Feed(Message("/first", "T"));
  Win().TakeChanges();
  const std::vector<std::string> chunks = {"/hog/hardware/go\0\0\0\0"s, "/a\0\0,iii"s, "#bundle"s};
  for (const std::string& chunk : chunks) Feed(chunk);
  char spare[2] = {'/', '\0'};
  page.OnData(host, spare, 0);
  page.OnData(host, spare, -4);
  EXPECT_FALSE(Win().HasChanges());
  EXPECT_EQ(page.RowCounter(), 1);
}

TEST_F(OscViewTest, ClearBlanksEveryFieldAndRestartsAtRowZero) {
  for (int n = 0; n < 5; ++n) Feed(Message("/m", "i", n));
  page.OnEvent(host, {OscView::kIdClear, EventKind::Click});
  for (int id = 0; id < 90; ++id) ASSERT_EQ(Win().Text(id), "    ") << id;
  EXPECT_EQ(page.RowCounter(), 0);
  Feed(Message("/again", "T"));
  EXPECT_EQ(Row(0)[0], "/again");
}

TEST_F(OscViewTest, TheRowCounterOutlivesTheWindow) {
  for (int n = 0; n < 4; ++n) Feed(Message("/m", "i", n));
  page.DestroyWindow();
  page.CreateWindow(host);
  EXPECT_EQ(Row(0)[0], "");  // the fields come back empty
  Feed(Message("/later", "T"));
  EXPECT_EQ(Row(4)[0], "/later");
}

}  // namespace
}  // namespace ondrel

namespace ondrel {
namespace {

// Every prefix of real packets, and every byte of them set to 0xFF or ',', goes through
// the page: under the address sanitizer any read past the chunk fails the test.
TEST_F(OscViewTest, DamagedPacketsAreReadWithinTheirBytes) {
  const std::vector<std::string> packets = {
      Message("/hog/hardware/go", "T"),
      Message("/x", "ifdsfff", 1, 2.0, 3.0, "four", 5.0, 6.0, 7.0),
      Bundle({Message("/b0", "i", 0), Message("/b1", "s", "one"), Message("/b2", "fff", 1.0, 2.0, 3.0)}),
  };
  for (const std::string& packet : packets) {
    for (size_t cut = 0; cut <= packet.size(); ++cut) {
      // Exactly the chunk's bytes, so that even a read one past it is caught.
      std::vector<char> exact(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(cut));
      exact.shrink_to_fit();
      page.OnData(host, exact.data(), static_cast<int>(cut));
    }
    for (size_t at = 0; at < packet.size(); ++at) {
      for (const char replacement : {'\xFF', ',', '\0'}) {
        std::string damaged = packet;
        damaged[at] = replacement;
        Feed(damaged);
      }
    }
  }
  EXPECT_GE(page.RowCounter(), 0);
  EXPECT_LT(page.RowCounter(), OscView::kRows);
}

}  // namespace
}  // namespace ondrel
