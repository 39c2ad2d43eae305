// Our OSC pages against liblo, an independent OSC 1.0 implementation: everything the
// output page sends must read the same there, and what liblo builds must show on the
// reader page as our own messages do.
#include <gtest/gtest.h>
#include <lo/lo.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/format.h"
#include "feed_chunk.h"
#include "osc/osc_codec.h"
#include "pages/osc/osc_out_view.h"
#include "pages/osc/osc_view.h"
#include "recording_host.h"

namespace ondrel {
namespace {

using Out = OscOutView;

// A message as address, type tags and argument texts.
struct Decoded {
  bool ok = false;
  std::string address;
  std::string types;
  std::vector<std::string> values;
  bool operator==(const Decoded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Decoded& d) {
  out << (d.ok ? "" : "(not parsed) ") << d.address << " ," << d.types;
  for (const std::string& value : d.values) out << " [" << value << "]";
  return out;
}

Decoded WithLiblo(const std::vector<unsigned char>& bytes) {
  Decoded decoded;
  std::vector<char> copy(bytes.begin(), bytes.end());
  int result = 0;
  lo_message message = lo_message_deserialise(copy.data(), copy.size(), &result);
  if (message == nullptr) return decoded;
  decoded.ok = true;
  decoded.address = copy.data();  // deserialise checked that the path is terminated
  decoded.types = lo_message_get_types(message);
  lo_arg** argv = lo_message_get_argv(message);
  for (size_t k = 0; k < decoded.types.size(); ++k) {
    switch (decoded.types[k]) {
      case 'i': decoded.values.push_back(Format("%d", argv[k]->i)); break;
      case 'f': decoded.values.push_back(Format("%.9g", static_cast<double>(argv[k]->f))); break;
      case 'd': decoded.values.push_back(Format("%.17g", argv[k]->d)); break;
      case 's': decoded.values.push_back(&argv[k]->s); break;
      default: break;
    }
  }
  lo_message_free(message);
  return decoded;
}

Decoded WithOurs(const std::vector<unsigned char>& bytes) {
  Decoded decoded;
  std::vector<char> copy(bytes.begin(), bytes.end());
  OscMessage message;
  if (OscParseMessage(message, copy.data(), static_cast<int>(copy.size())) != 0) return decoded;
  decoded.ok = true;
  decoded.address = OscAddress(message);
  decoded.types = message.tags;
  for (const char tag : decoded.types) {
    if (tag == 'i') decoded.values.push_back(Format("%d", OscNextInt32(message).value_or(-1)));
    if (tag == 'f') decoded.values.push_back(Format("%.9g", static_cast<double>(OscNextFloat(message).value_or(-1))));
    if (tag == 'd') decoded.values.push_back(Format("%.17g", OscNextDouble(message).value_or(-1)));
    if (tag == 's') {
      const char* text = OscNextString(message);
      decoded.values.push_back(text != nullptr ? text : "?");
    }
  }
  return decoded;
}

struct Action {
  std::string name;
  std::function<void(Window&, Out&, test::RecordingHost&)> act;
};

std::vector<Action> EverythingTheOutputPageSends() {
  std::vector<Action> actions;
  auto event = [](Out& page, test::RecordingHost& host, int id, EventKind kind) { page.OnEvent(host, {id, kind}); };
  for (const ControlTemplate& control : Out().Template().controls) {
    if (control.kind != ControlKind::Button) continue;
    actions.push_back({Format("click %d %s", control.id, control.text.c_str()),
                       [id = control.id, event](Window& win, Out& page, test::RecordingHost& host) {
                         win.InputText(Out::kIdSectionNumber, "12");
                         win.InputClick(id);
                         event(page, host, id, EventKind::Click);
                       }});
  }
  for (int mode = 0; mode < 10; ++mode) {
    actions.push_back({Format("cart mode %d", mode), [mode, event](Window& win, Out& page, test::RecordingHost& host) {
                         win.InputSelection(Out::kIdCartModes, mode);
                         event(page, host, Out::kIdCartModes, EventKind::SelectionChanged);
                       }});
  }
  for (int pos : {0, 55, 100}) {
    actions.push_back({Format("HHB speed %d", pos), [pos, event](Window& win, Out& page, test::RecordingHost& host) {
                         win.InputPos(Out::kIdHhbSpeed, pos);
                         event(page, host, Out::kIdHhbSpeed, EventKind::SliderReleased);
                       }});
  }
  for (int type = 0; type < 5; ++type) {
    for (bool flipped : {false, true}) {
      actions.push_back({Format("send type %d, boolean %d", type, flipped),
                         [type, flipped, event](Window& win, Out& page, test::RecordingHost& host) {
                           win.InputSelection(Out::kIdDataType, type);
                           win.InputSelection(Out::kIdBoolean, flipped ? 1 : 0);
                           win.InputText(Out::kIdInteger, flipped ? "-2147483648" : "10");
                           win.InputText(Out::kIdFloat, flipped ? "-0.000123" : "3.1415");
                           win.InputText(Out::kIdString, flipped ? "" : "Hello World!");
                           event(page, host, Out::kIdSend, EventKind::Click);
                         }});
    }
  }
  for (int example = 0; example < 4; ++example) {
    actions.push_back(
        {Format("example %d then send", example), [example, event](Window& win, Out& page, test::RecordingHost& host) {
           win.InputSelection(Out::kIdExamples, example);
           event(page, host, Out::kIdExamples, EventKind::SelectionChanged);
           event(page, host, Out::kIdSend, EventKind::Click);
         }});
  }
  actions.push_back({"stop all", [](Window&, Out& page, test::RecordingHost& host) { page.StopAll(host); }});
  return actions;
}

TEST(OscInterop, EveryMessageTheOutputPageSendsReadsTheSameInLiblo) {
  test::RecordingHost host;
  host.captureUdp = true;
  Out page;
  for (const Action& action : EverythingTheOutputPageSends()) {
    SCOPED_TRACE(action.name);
    page.CreateWindow(host);
    host.udpSent.clear();
    action.act(*page.window(), page, host);
    ASSERT_EQ(host.udpSent.size(), 1u);
    const Decoded ours = WithOurs(host.udpSent[0].bytes);
    EXPECT_TRUE(ours.ok);
    EXPECT_EQ(ours.address, page.window()->Text(Out::kIdCommand));
    EXPECT_EQ(ours.types.size(), 1u);
    EXPECT_EQ(WithLiblo(host.udpSent[0].bytes), ours);
  }

  // A few anchors, read by liblo alone.
  const std::vector<std::pair<Action, Decoded>> anchors = {
      {{"pan +",
        [](Window& win, Out& p, test::RecordingHost& h) {
          win.InputClick(1314);
          p.OnEvent(h, {1314});
        }},
       {true, "/mokra/move/pan", "f", {"1"}}},
      {{"locked view",
        [](Window& win, Out& p, test::RecordingHost& h) {
          win.InputSelection(Out::kIdCartModes, 4);
          p.OnEvent(h, {Out::kIdCartModes, EventKind::SelectionChanged});
        }},
       {true, "/mokra/control/carts", "s", {"Locked View"}}},
      {{"double",
        [](Window& win, Out& p, test::RecordingHost& h) {
          win.InputSelection(Out::kIdDataType, Out::kDoubleFloat);
          p.OnEvent(h, {Out::kIdSend});
        }},
       {true, "/hog/hardware/go", "d", {"3.1415000000000002"}}},
      {{"send", [](Window&, Out& p, test::RecordingHost& h) { p.OnEvent(h, {Out::kIdSend}); }},
       {true, "/hog/hardware/go", "T", {}}},
  };
  for (const auto& [action, expected] : anchors) {
    SCOPED_TRACE(action.name);
    page.CreateWindow(host);
    host.udpSent.clear();
    action.act(*page.window(), page, host);
    ASSERT_EQ(host.udpSent.size(), 1u);
    EXPECT_EQ(WithLiblo(host.udpSent[0].bytes), expected);
  }
}

// Serialises a liblo message under path.
std::string LibloMessage(const char* path, const std::function<void(lo_message)>& fill) {
  lo_message message = lo_message_new();
  fill(message);
  size_t size = 0;
  void* bytes = lo_message_serialise(message, path, nullptr, &size);
  std::string out(static_cast<const char*>(bytes), size);
  free(bytes);
  lo_message_free(message);
  return out;
}

std::string LibloBundle(const std::vector<std::pair<std::string, std::function<void(lo_message)>>>& messages) {
  lo_timetag when = {1, 2};
  lo_bundle bundle = lo_bundle_new(when);
  for (const auto& [path, fill] : messages) {
    lo_message message = lo_message_new();
    fill(message);
    lo_bundle_add_message(bundle, path.c_str(), message);
  }
  size_t size = 0;
  void* bytes = lo_bundle_serialise(bundle, nullptr, &size);
  std::string out(static_cast<const char*>(bytes), size);
  free(bytes);
  lo_bundle_free_recursive(bundle);
  return out;
}

class OscInteropReader : public ::testing::Test {
 protected:
  void SetUp() override { page.CreateWindow(host); }
  void Feed(const std::string& bytes) { test::FeedChunk(page, host, bytes); }
  std::array<std::string, 3> Row(int row) const {
    const Window& win = *page.window();
    return {win.Text(row), win.Text(row + 30), win.Text(row + 60)};
  }

  test::RecordingHost host;
  OscView page;
};

struct LibloRow {
  const char* name;
  std::function<void(lo_message)> fill;
  std::string type, value;
};

TEST_F(OscInteropReader, MessagesLibloBuildsShowAsTheirTypes) {
  static const unsigned char kBlob[3] = {1, 2, 3};
  const std::vector<LibloRow> rows = {
      {"true", [](lo_message m) { lo_message_add_true(m); }, "Bool", "True"},
      {"false", [](lo_message m) { lo_message_add_false(m); }, "Bool", "False"},
      {"int", [](lo_message m) { lo_message_add_int32(m, -5); }, "Int", "-5"},
      {"float", [](lo_message m) { lo_message_add_float(m, 3.1415f); }, "Float", "3.1415"},
      {"double", [](lo_message m) { lo_message_add_double(m, 3.1415); }, "Double", "3.1415"},
      {"string", [](lo_message m) { lo_message_add_string(m, "Locked View"); }, "String", "Locked View"},
      {"triad",
       [](lo_message m) {
         lo_message_add_float(m, 1);
         lo_message_add_float(m, 2);
         lo_message_add_float(m, 3);
       },
       "Triad", "1.00, 2.00, 3.00"},
      {"no arguments", [](lo_message) {}, "Unknown", "       "},
      {"int64 is not read", [](lo_message m) { lo_message_add_int64(m, 7); }, "h", "Unknown"},
      {"blob is not read",
       [](lo_message m) {
         lo_blob blob = lo_blob_new(3, kBlob);
         lo_message_add_blob(m, blob);
         lo_blob_free(blob);
       },
       "b", "Unknown"},
      {"string then int shows the int",
       [](lo_message m) {
         lo_message_add_string(m, "abc");
         lo_message_add_int32(m, 42);
       },
       "Int", "42"},
  };
  for (const LibloRow& row : rows) {
    SCOPED_TRACE(row.name);
    page.OnEvent(host, {OscView::kIdClear, EventKind::Click});
    Feed(LibloMessage("/mokra/test", row.fill));
    EXPECT_EQ(Row(0), (std::array<std::string, 3>{"/mokra/test", row.type, row.value}));
  }
}

TEST_F(OscInteropReader, BundlesLibloBuildsFillFromTheTop) {
  Feed(LibloMessage("/single", [](lo_message m) { lo_message_add_true(m); }));
  Feed(LibloBundle({{"/b0", [](lo_message m) { lo_message_add_int32(m, 0); }},
                    {"/b1", [](lo_message m) { lo_message_add_float(m, 1.5f); }},
                    {"/b2", [](lo_message m) { lo_message_add_string(m, "two"); }}}));
  EXPECT_EQ(Row(0), (std::array<std::string, 3>{"/b0", "Int", "0"}));
  EXPECT_EQ(Row(1), (std::array<std::string, 3>{"/b1", "Float", "1.5000"}));
  EXPECT_EQ(Row(2), (std::array<std::string, 3>{"/b2", "String", "two"}));
  EXPECT_EQ(page.RowCounter(), 3);

  std::vector<std::pair<std::string, std::function<void(lo_message)>>> forty;
  for (int n = 0; n < 40; ++n) {
    forty.emplace_back(Format("/e%d", n), [n](lo_message m) { lo_message_add_int32(m, n); });
  }
  Feed(LibloBundle(forty));
  EXPECT_EQ(Row(29), (std::array<std::string, 3>{"/e29", "Int", "29"}));
  EXPECT_EQ(page.RowCounter(), 40);
}

}  // namespace
}  // namespace ondrel
