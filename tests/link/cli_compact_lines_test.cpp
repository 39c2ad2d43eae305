// ondrel-cli --json --lines compact: the Hexadecimal and Ascii pages' list lines in
// fewer bytes, every byte still there, and the full form as it was without it.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

#include "cli_process.h"

namespace ondrel::test {
namespace {

// The first line that carries the list's id, raw and parsed, after a datagram.
struct ListLine {
  std::string raw;
  QJsonObject json;
};

ListLine ShowDatagram(const QString& page, int listId, const QStringList& lineForm, const std::string& datagram) {
  uint16_t port = 0;
  std::unique_ptr<CliProcess> cli = StartUdpCli(page, port, lineForm);
  if (cli == nullptr) return {};
  LoopbackSocket(SOCK_DGRAM).SendTo(port, datagram);
  ListLine found;
  QDeadlineTimer deadline(10000);
  while (found.raw.empty() && !deadline.hasExpired()) {
    while (cli->Process().canReadLine()) {
      const QByteArray line = cli->Process().readLine();
      const QJsonObject json = QJsonDocument::fromJson(line).object();
      if (json.value("id").toInt() == listId && !json.contains("clear")) {
        found = {line.trimmed().toStdString(), json};
        break;
      }
    }
    if (found.raw.empty() && !cli->Process().waitForReadyRead(100) &&
        cli->Process().state() == QProcess::NotRunning) {
      break;
    }
  }
  return found;
}

TEST(CliCompactLines, HexAndAsciiLinesKeepEveryByteInEitherForm) {
  // Bytes from the whole range, the ones JSON escapes among them.
  const std::string bytes("\x00\x0a\x41\xff\x22\x5c\x0d\x10\x7f", 9);
  const std::string hexLine =  // the page's own text: "%2x" and " \n\r" per byte
      " 0 \n\r a \n\r41 \n\rff \n\r22 \n\r5c \n\r d \n\r10 \n\r7f \n\r";
  struct Row {
    const char* name;
    QString page;
    int listId;
    QStringList form;
    std::string datagram;
    std::string rawExpected;  // the object after its time, as printed
  };
  const std::vector<Row> rows = {
      {"hex compact", "Hexadecimal", 1030, {"--lines", "compact"}, bytes,
       R"("id":1030,"hex":"000a41ff225c0d107f","select":0})"},
      {"hex full", "Hexadecimal", 1030, {}, bytes,
       R"("id":1030,"add":" 0 \u000a\u000d a \u000a\u000d41 \u000a\u000dff \u000a\u000d22 \u000a\u000d5c )"
       R"(\u000a\u000d d \u000a\u000d10 \u000a\u000d7f \u000a\u000d"})"},
      {"ascii compact", "Ascii", 1005, {"--lines=compact"}, "a\r\nb\t\"\\\x01\xe9",
       R"("id":1005,"add":"a\r\nb\t\"\\\u0001\u00e9","select":0})"},
      {"ascii full", "Ascii", 1005, {"--lines", "full"}, "a\r\nb",
       R"("id":1005,"add":"a\u000d\u000ab"})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ListLine line = ShowDatagram(row.page, row.listId, row.form, row.datagram);
    ASSERT_FALSE(line.raw.empty());
    const size_t afterTime = line.raw.find(",\"id\"");
    ASSERT_NE(afterTime, std::string::npos) << line.raw;
    EXPECT_EQ(line.raw.substr(afterTime + 1), row.rawExpected);
  }
  // What a reader of the compact form rebuilds is the full form's text.
  const ListLine compact = ShowDatagram("Hexadecimal", 1030, {"--lines", "compact"}, bytes);
  std::string rebuilt;
  const std::string pairs = compact.json.value("hex").toString().toStdString();
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    rebuilt += pairs[i] == '0' ? ' ' : pairs[i];
    rebuilt += pairs[i + 1];
    rebuilt += " \n\r";
  }
  EXPECT_EQ(rebuilt, hexLine);
}

TEST(CliCompactLines, AnUnknownFormIsRefused) {
  QProcess process;
  process.start(ONDREL_CLI_PATH, {"--json", "--lines", "tiny"});
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitCode(), 2);
  EXPECT_NE(process.readAllStandardError().toStdString().find("--lines must be full or compact"), std::string::npos);
}

}  // namespace
}  // namespace ondrel::test
