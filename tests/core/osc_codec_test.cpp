#include "osc/osc_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ondrel {
namespace {

using namespace std::string_literals;

std::string Hex(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// A writer call under test, given the buffer and its capacity.
using WriteCall = std::function<int(char*, size_t)>;

struct WriteRow {
  const char* name;
  WriteCall write;
  std::string expected;  // the whole message
};

TEST(OscWriter, WritesExactBytes) {
  const unsigned char midi[4] = {0x90, 0x3C, 0x7F, 0x01};
  const char blob[5] = {1, 2, 3, 4, 5};
  const std::vector<WriteRow> rows = {
      {"bool true", [](char* b, size_t n) { return OscWriteMessage(b, n, "/hog/hardware/go", "T"); },
       "/hog/hardware/go\0\0\0\0,T\0\0"s},
      {"float 1.0", [](char* b, size_t n) { return OscWriteMessage(b, n, "/hog/hardware/go", "f", 1.0); },
       "/hog/hardware/go\0\0\0\0,f\0\0\x3F\x80\0\0"s},
      {"float 3.1415", [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "f", 3.1415); },
       "/a\0\0,f\0\0\x40\x49\x0E\x56"s},
      {"double 3.1415", [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "d", 3.1415); },
       "/a\0\0,d\0\0\x40\x09\x21\xCA\xC0\x83\x12\x6F"s},
      {"int -2", [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "i", -2); },
       "/a\0\0,i\0\0\xFF\xFF\xFF\xFE"s},
      {"string of 11 takes 12", [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "s", "Hello World"); },
       "/a\0\0,s\0\0Hello World\0"s},
      {"string of 4 takes 8", [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "s", "abcd"); },
       "/a\0\0,s\0\0abcd\0\0\0\0"s},
      {"empty string takes 4", [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "s", ""); },
       "/a\0\0,s\0\0\0\0\0\0"s},
      {"empty tags", [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", ""); }, "/a\0\0,\0\0\0"s},
      {"address of 4 pads to 8", [](char* b, size_t n) { return OscWriteMessage(b, n, "/abc", "N"); },
       "/abc\0\0\0\0,N\0\0"s},
      {"three tags pad to 4", [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "TFI"); },
       "/a\0\0,TFI\0\0\0\0"s},
      {"int64 and time tag",
       [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "ht", int64_t{-2}, int64_t{0x0102030405060708}); },
       "/a\0\0,ht\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE\x01\x02\x03\x04\x05\x06\x07\x08"s},
      {"midi copied unchanged",
       [&](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "m", reinterpret_cast<const char*>(midi)); },
       "/a\0\0,m\0\0\x90\x3C\x7F\x01"s},
      {"blob of 5 pads to 8", [&](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "bi", 5, blob, 7); },
       "/a\0\0,bi\0\0\0\0\x05\x01\x02\x03\x04\x05\0\0\0\0\0\0\x07"s},
      {"data-less tags take no argument", [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "TiFs", 9, "x"); },
       "/a\0\0,TiFs\0\0\0\0\0\0\x09x\0\0\0"s},
  };
  for (const WriteRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::array<char, 260> buffer;
    buffer.fill('\xAA');
    const int length = row.write(buffer.data(), buffer.size());
    ASSERT_EQ(length, static_cast<int>(row.expected.size()));
    EXPECT_EQ(Hex(std::string(buffer.data(), static_cast<size_t>(length))), Hex(row.expected));
    // The whole buffer is cleared first: nothing stale follows the message.
    for (size_t i = static_cast<size_t>(length); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0) << i;
  }
}

struct ErrorRow {
  const char* name;
  size_t capacity;
  WriteCall write;
  int expected;
};

TEST(OscWriter, RefusesWhatDoesNotFitAndNeverWritesPastTheCapacity) {
  const std::string a256(256, 'a'), a259(259, 'a'), a260(260, 'a');
  const std::string s251(251, 's'), s252(252, 's');
  const std::vector<ErrorRow> rows = {
      {"unknown tag", 260, [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "x"); }, kOscUnknownTag},
      {"unknown tag after a good one", 260, [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "iq", 1); },
       kOscUnknownTag},
      {"null address", 260, [](char* b, size_t n) { return OscWriteMessage(b, n, nullptr, "T"); }, kOscBadAddress},
      {"address as long as the capacity", 260,
       [&](char* b, size_t n) { return OscWriteMessage(b, n, a260.c_str(), "T"); }, kOscBadAddress},
      {"zero capacity", 0, [](char* b, size_t n) { return OscWriteMessage(b, n, "", ""); }, kOscBadAddress},
      {"null tags", 260, [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", nullptr); }, kOscBadTags},
      {"address of 256", 260, [&](char* b, size_t n) { return OscWriteMessage(b, n, a256.c_str(), "T"); }, kOscBadTags},
      {"address of 259", 260, [&](char* b, size_t n) { return OscWriteMessage(b, n, a259.c_str(), ""); }, kOscBadTags},
      {"int past the end", 8, [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "i", 1); }, kOscNoRoom},
      {"double past the end", 12, [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "d", 1.0); }, kOscNoRoom},
      {"string without room for its zero", 260,
       [&](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "s", s252.c_str()); }, kOscNoRoom},
      {"null string", 260,
       [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "s", static_cast<const char*>(nullptr)); },
       kOscNoRoom},
      {"negative blob size", 260, [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "b", -1, "x"); },
       kOscNoRoom},
      // A capacity that is not a multiple of 4 must not leave padding past its end.
      {"tags whose padding passes the capacity", 7, [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", ""); },
       kOscBadTags},
      {"string whose padding passes the capacity", 15,
       [](char* b, size_t n) { return OscWriteMessage(b, n, "/a", "s", "abcde"); }, kOscNoRoom},
  };
  for (const ErrorRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<char> buffer(row.capacity + 8, '\x5C');
    EXPECT_EQ(row.write(buffer.data(), row.capacity), row.expected);
    for (size_t i = row.capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '\x5C') << "byte " << i;
  }
  // The largest string that fits a 260-byte buffer after "/a" and ",s" fills it exactly.
  std::array<char, 260> buffer{};
  EXPECT_EQ(OscWriteMessage(buffer.data(), buffer.size(), "/a", "s", s251.c_str()), 260);
}

TEST(OscCodec, ByteOrder64) {
  const uint64_t value = 0x0102030405060708;
  const uint64_t net = HostToNet64(value);
  unsigned char bytes[8];
  std::memcpy(bytes, &net, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], i + 1);
  EXPECT_EQ(NetToHost64(net), value);
}

struct ParseRow {
  const char* name;
  std::string bytes;
  int expected;
  std::string tags;     // when parsed
  size_t cursorOffset;  // when parsed
};

TEST(OscReader, ParsesMessagesAndReportsWhatIsMissing) {
  const std::vector<ParseRow> rows = {
      {"bool", "/hog/hardware/go\0\0\0\0,T\0\0"s, 0, "T", 24},
      {"int", "/a\0\0,i\0\0\0\0\0\x05"s, 0, "i", 8},
      {"empty tags", "/a\0\0,\0\0\0"s, 0, "", 8},
      {"bytes between address and comma are skipped", "/a\0\0xyz\0,f\0\0"s, 0, "f", 12},
      {"comma inside the address padding", "/a\0,\0\0\0\0"s, 0, "", 8},
      {"tags end on the last byte, no padding", "/a\0\0,ff\0"s, 0, "ff", 8},
      {"tags end short of their padding", "/a\0\0,f\0"s, 0, "f", 7},
      {"no comma", "/hog/hardware/go\0\0\0\0"s, kOscNoTypeTags, "", 0},
      {"comma only inside the address", "/a,b\0\0\0\0"s, kOscNoTypeTags, "", 0},
      {"address without its zero", "/hog/hardware"s, kOscNoTypeTags, "", 0},
      {"tags run to the end", "/a\0\0,iii"s, kOscTagsUnterminated, "", 0},
      {"empty", ""s, kOscNoTypeTags, "", 0},
  };
  for (const ParseRow& row : rows) {
    SCOPED_TRACE(row.name);
    // A copy on the heap of exactly the given size lets ASan catch a read past it.
    std::vector<char> bytes(row.bytes.begin(), row.bytes.end());
    OscMessage message;
    EXPECT_EQ(OscParseMessage(message, bytes.data(), static_cast<int>(bytes.size())), row.expected);
    if (row.expected == kOscNoTypeTags) {
      EXPECT_EQ(message.start, nullptr);  // state untouched
    }
    if (row.expected != 0) continue;
    EXPECT_EQ(OscAddress(message), bytes.data());
    EXPECT_EQ(message.tags, row.tags);
    EXPECT_EQ(static_cast<size_t>(message.cursor - message.start), row.cursorOffset);
    EXPECT_EQ(message.length, bytes.size());
  }
  OscMessage message;
  EXPECT_EQ(OscParseMessage(message, "/a\0\0,i"s.data(), -3), kOscNoTypeTags);
}

TEST(OscReader, ReadsEveryArgumentTypeWrittenByTheWriter) {
  std::array<char, 260> buffer{};
  const int length =
      OscWriteMessage(buffer.data(), buffer.size(), "/all", "ifsdT", -123456, 2.5, "Locked View", -1e300);
  ASSERT_GT(length, 0);
  OscMessage message;
  ASSERT_EQ(OscParseMessage(message, buffer.data(), length), 0);
  EXPECT_STREQ(OscAddress(message), "/all");
  EXPECT_STREQ(message.tags, "ifsdT");
  EXPECT_EQ(OscNextInt32(message), -123456);
  EXPECT_EQ(OscNextFloat(message), 2.5f);
  EXPECT_STREQ(OscNextString(message), "Locked View");
  EXPECT_EQ(OscNextDouble(message), -1e300);
  EXPECT_EQ(message.cursor, message.start + length);
}

struct TruncatedRow {
  const char* name;
  std::string bytes;
  std::function<bool(OscMessage&)> readIsAbsent;
  size_t cursorAfter;
};

TEST(OscReader, ArgumentsTheMessageDoesNotHoldReadAsAbsent) {
  const std::vector<TruncatedRow> rows = {
      {"int with 3 bytes", "/a\0\0,i\0\0\0\0\x05"s, [](OscMessage& m) { return !OscNextInt32(m); }, 11},
      {"float with none", "/a\0\0,f\0\0"s, [](OscMessage& m) { return !OscNextFloat(m); }, 8},
      {"double with 4 bytes", "/a\0\0,d\0\0\x40\x09\x21\xCA"s, [](OscMessage& m) { return !OscNextDouble(m); }, 12},
      {"second float of a triad", "/a\0\0,fff\0\0\0\0\x3F\x80\0\0"s,
       [](OscMessage& m) { return OscNextFloat(m) == 1.0f && !OscNextFloat(m) && !OscNextFloat(m); }, 16},
      // The string runs to the last byte: null, and the cursor stays at the string.
      {"string without its zero", "/a\0\0,s\0\0abcd"s, [](OscMessage& m) { return OscNextString(m) == nullptr; }, 8},
      {"string without room for any", "/a\0\0,s\0\0"s, [](OscMessage& m) { return OscNextString(m) == nullptr; }, 8},
      {"string whose padding is cut", "/a\0\0,s\0\0ab\0"s,
       [](OscMessage& m) { return std::strcmp(OscNextString(m), "ab") == 0 && OscNextString(m) == nullptr; }, 11},
      {"int after a string that took the rest", "/a\0\0,si\0\0\0\0\0"s,
       [](OscMessage& m) { return std::strcmp(OscNextString(m), "") == 0 && !OscNextInt32(m); }, 12},
  };
  for (const TruncatedRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<char> bytes(row.bytes.begin(), row.bytes.end());
    OscMessage message;
    ASSERT_EQ(OscParseMessage(message, bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_TRUE(row.readIsAbsent(message));
    EXPECT_EQ(static_cast<size_t>(message.cursor - message.start), row.cursorAfter);
  }
}

std::string Big32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

const std::string kMarker = "#bundle\0"s;
const std::string kTimeTag = "\x01\x02\x03\x04\x05\x06\x07\x08"s;

std::string Element(const std::string& content) { return Big32(static_cast<uint32_t>(content.size())) + content; }

TEST(OscReader, RecognisesBundlesOnlyByTheWholeMarker) {
  struct Row {
    const char* name;
    std::string bytes;
    bool bundle;
  };
  const std::vector<Row> rows = {
      {"marker alone", kMarker, true},
      {"marker and time tag", kMarker + kTimeTag, true},
      {"seven characters without the zero", "#bundle"s, false},
      {"shorter than 8", "#bun"s, false},
      {"other last byte", "#bundle!"s, false},
      {"a message", "/a\0\0,\0\0\0"s, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<char> bytes(row.bytes.begin(), row.bytes.end());
    EXPECT_EQ(OscIsBundle(bytes.data(), static_cast<int>(bytes.size())), row.bundle);
  }
}

struct BundleRow {
  const char* name;
  std::string bytes;
  std::vector<int> results;  // one per element yielded
};

TEST(OscReader, IteratesBundleElementsWithinTheBundle) {
  const std::string one = "/one\0\0\0\0,i\0\0\0\0\0\x01"s;
  const std::string two = "/two\0\0\0\0,T\0\0"s;
  const std::vector<BundleRow> rows = {
      {"header only", kMarker + kTimeTag, {}},
      {"two elements", kMarker + kTimeTag + Element(one) + Element(two), {0, 0}},
      {"an element that is not a message still moves on",
       kMarker + kTimeTag + Element("/x\0\0"s) + Element(two),
       {kOscNoTypeTags, 0}},
      {"empty element", kMarker + kTimeTag + Element("") + Element(two), {kOscNoTypeTags, 0}},
      {"nested bundle is read as a message", kMarker + kTimeTag + Element(kMarker + kTimeTag), {kOscNoTypeTags}},
      {"size past the bundle ends it", kMarker + kTimeTag + Element(two) + Big32(17) + one, {0}},
      {"negative size ends it", kMarker + kTimeTag + Big32(0xFFFFFFF0) + two + Element(two), {}},
      {"size field cut short ends it", kMarker + kTimeTag + Element(two) + "\0\0"s, {0}},
      {"shorter than the header", kMarker + "\x01\x02"s, {}},
  };
  for (const BundleRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<char> bytes(row.bytes.begin(), row.bytes.end());
    ASSERT_TRUE(OscIsBundle(bytes.data(), static_cast<int>(bytes.size())));
    OscBundle bundle;
    OscParseBundle(bundle, bytes.data(), static_cast<int>(bytes.size()));
    std::vector<int> results;
    OscMessage message;
    int result = 99;
    for (int guard = 0; guard < 100 && OscNextMessage(bundle, message, result); ++guard) results.push_back(result);
    EXPECT_EQ(results, row.results);
  }
}

TEST(OscReader, BundleElementsReadLikeMessages) {
  const std::string bytes =
      kMarker + kTimeTag + Element("/one\0\0\0\0,i\0\0\0\0\0\x07"s) + Element("/two\0\0\0\0,s\0\0abc\0"s);
  OscBundle bundle;
  OscParseBundle(bundle, bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(OscBundleTimeTag(bundle), 0x0102030405060708u);
  OscMessage message;
  int result = -9;
  ASSERT_TRUE(OscNextMessage(bundle, message, result));
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(OscAddress(message), "/one");
  EXPECT_EQ(OscNextInt32(message), 7);
  ASSERT_TRUE(OscNextMessage(bundle, message, result));
  EXPECT_STREQ(OscAddress(message), "/two");
  EXPECT_STREQ(OscNextString(message), "abc");
  EXPECT_FALSE(OscNextMessage(bundle, message, result));

  OscBundle shortBundle;
  OscParseBundle(shortBundle, kMarker.data(), static_cast<int>(kMarker.size()));
  EXPECT_EQ(OscBundleTimeTag(shortBundle), 0u);  // no time tag to read
}

}  // namespace
}  // namespace ondrel
