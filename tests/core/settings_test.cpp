#include "core/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ondrel {
namespace {

TEST(AtemDcAddressTest, ReadsOnlyStrictIpv4AndPort) {
  struct Row {
    std::string text;
    std::optional<AtemDcAddress> expected;
  };
  const std::vector<Row> rows = {
      {"192.168.1.20", AtemDcAddress{0xC0A80114, 8898}},
      {"10.0.0.1:9000", AtemDcAddress{0x0A000001, 9000}},
      {"255.255.255.255:65535", AtemDcAddress{0xFFFFFFFF, 65535}},
      {"1.2.3.4:1", AtemDcAddress{0x01020304, 1}},
      {"010.0.0.1", AtemDcAddress{0x0A000001, 8898}},  // leading zeros are decimal
      {"", std::nullopt},
      {"0.0.0.0", std::nullopt},  // would read back as "not set"
      {"1.2.3", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1..3.4", std::nullopt},
      {"1.2.3.", std::nullopt},
      {"256.1.1.1", std::nullopt},
      {"1.2.3.4:0", std::nullopt},
      {"1.2.3.4:65536", std::nullopt},
      {"1.2.3.4:", std::nullopt},
      {"1.2.3.4:80x", std::nullopt},
      {"1.2.3.4:+80", std::nullopt},
      {"+1.2.3.4", std::nullopt},
      {" 1.2.3.4", std::nullopt},
      {"1.2.3.4 ", std::nullopt},
      {"1.2.3.4:8898:1", std::nullopt},
      {"1.2.3.1000", std::nullopt},
      {"host.example", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto parsed = ParseAtemDcAddress(row.text);
    ASSERT_EQ(parsed.has_value(), row.expected.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->ip, row.expected->ip);
    EXPECT_EQ(parsed->port, row.expected->port);
  }
}

TEST(AtemDcAddressTest, UnsetByDefaultAndTextReadsBack) {
  Settings settings;
  EXPECT_FALSE(settings.HasAtemDcAddress());
  EXPECT_EQ(settings.atemDcPort, 8898);
  EXPECT_EQ(AtemDcAddressText(settings), "");

  settings.atemDcIp = 0xC0A80114;
  settings.atemDcPort = 9000;
  const auto back = ParseAtemDcAddress(AtemDcAddressText(settings));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->ip, settings.atemDcIp);
  EXPECT_EQ(back->port, settings.atemDcPort);

  const std::string unset = AtemDcAddressNotSetText();
  EXPECT_NE(unset.find("not set"), std::string::npos);
  EXPECT_NE(unset.find("--atem-dc"), std::string::npos);
}

}  // namespace
}  // namespace ondrel
