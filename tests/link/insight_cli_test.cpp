// ondrel-cli's stream insight end to end over loopback: --stats counts what arrived,
// --csv writes one row per record, --stream sends one JSON object per record.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <memory>
#include <string>

#include "cli_process.h"
#include "link_test_support.h"

namespace ondrel {
namespace {

// A FreeD message written from the layout: pan +1 deg, X 1 m, zoom 4095, camera 7.
std::string FreedMessage() {
  std::string bytes(29, '\0');
  for (auto [offset, value] : {std::pair{0, 0xD1}, {1, 7}, {3, 0x80}, {12, 0xFA}, {21, 0x0F}, {22, 0xFF}, {28, 0xE0}}) {
    bytes[static_cast<size_t>(offset)] = static_cast<char>(value);
  }
  return bytes;
}

// The CLI on "Free D" over UDP on a free port, with extra options.
std::unique_ptr<test::CliProcess> StartFreedCli(const QStringList& extra, uint16_t& port) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const uint16_t candidate = test::LoopbackSocket(SOCK_DGRAM).Port();
    auto cli = std::make_unique<test::CliProcess>();
    if (!cli->Start(QStringList{"--page", "Free D", "--udp", "--port", QString::number(candidate)} + extra)) {
      return nullptr;
    }
    bool opened = false;
    const bool answered = cli->ReadUntil([&](const QJsonObject& line) {
      const QString status = line.value("status").toString();
      opened = status.startsWith("Open UDP Port");
      return opened || status.contains("failed");
    });
    if (answered && opened) {
      port = candidate;
      return cli;
    }
  }
  return nullptr;
}

TEST(InsightCli, StatsCountWhatArrivedAndSumUpAtTheEnd) {
  if (std::string(ONDREL_CLI_PATH).empty()) GTEST_SKIP() << "ondrel-cli is not built";
  uint16_t port = 0;
  const auto cli = StartFreedCli({"--stats", "--changes", "latest"}, port);
  ASSERT_NE(cli, nullptr);
  test::LoopbackSocket peer(SOCK_DGRAM);
  for (int i = 0; i < 40; ++i) peer.SendTo(port, i % 8 == 7 ? std::string("garbage") : FreedMessage());

  // One object a second while records arrive, in the form the issue gives.
  QJsonObject stats;
  ASSERT_TRUE(cli->ReadUntil([&](const QJsonObject& line) {
    stats = line.value("stats").toObject();
    return stats.value("records").toInt() == 35;
  })) << "no stats object counting the 35 messages";
  EXPECT_TRUE(stats.keys() == (QStringList{"bad", "bytes", "dropped", "interval_ms", "rate", "records"}));
  EXPECT_EQ(stats.value("bad").toInt(), 5);
  EXPECT_EQ(stats.value("dropped").toInt(), 5 * 7);
  EXPECT_EQ(stats.value("bytes").toInt(), 35 * 29 + 5 * 7);
  EXPECT_TRUE(stats.value("interval_ms").toObject().keys() == (QStringList{"max", "mean", "min", "p99"}));

  cli->Do("quit");
  QJsonObject summary;
  ASSERT_TRUE(cli->ReadUntil([&](const QJsonObject& line) {
    summary = line.value("summary").toObject();
    return !summary.isEmpty();
  })) << "no summary at the end";
  EXPECT_EQ(summary.value("records").toInt(), 35);
  EXPECT_EQ(summary.value("bad").toInt(), 5);
  EXPECT_GT(summary.value("seconds").toDouble(), 0.0);
}

}  // namespace
}  // namespace ondrel
