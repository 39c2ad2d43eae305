// What ondrel-cli writes to a terminal carries no control character from a peer or a
// user: not in the readable output, not in an error line, not in the trace.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <string>

#include "link_test_support.h"

namespace ondrel::test {
namespace {

// True when text holds no C0 control but the line feeds that end lines, no DEL, and no
// C1 control, neither as one byte nor as UTF-8.
bool TerminalSafeLines(const std::string& text) {
  for (size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7f) return false;
    if (byte >= 0x80 && byte < 0xa0 && (at == 0 || static_cast<unsigned char>(text[at - 1]) < 0xc0)) return false;
    if (byte == 0xc2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xa0) return false;
  }
  return true;
}

// Reads the process's standard output until it holds needle, for at most timeoutMs.
bool ReadUntil(QProcess& process, std::string& output, const std::string& needle, int timeoutMs = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (output.find(needle) == std::string::npos) {
    if (clock.elapsed() > timeoutMs || process.state() == QProcess::NotRunning) return false;
    process.waitForReadyRead(100);
    output += process.readAllStandardOutput().toStdString();
  }
  return true;
}

TEST(CliTerminal, ReadableOutputEscapesEveryControlCharacterAPeerSends) {
  const uint16_t port = LoopbackSocket(SOCK_DGRAM).Port();
  QProcess cli;
  cli.start(ONDREL_CLI_PATH, {"--udp", "--port", QString::number(port), "--seconds", "60"});
  ASSERT_TRUE(cli.waitForStarted(10000));
  std::string output;
  ASSERT_TRUE(ReadUntil(cli, output, "status: ")) << output;
  // CSI as one byte (a Latin-1 terminal acts on it), ESC [, and a forged line.
  LoopbackSocket(SOCK_DGRAM)
      .SendTo(port,
              "\x9b"
              "2J\x1b[31mred\x85\nforged 0 ms  status: \x90");
  ASSERT_TRUE(ReadUntil(cli, output, "forged")) << output;
  cli.write("quit\n");
  ASSERT_TRUE(cli.waitForFinished(10000));
  output += cli.readAllStandardOutput().toStdString();
  EXPECT_TRUE(TerminalSafeLines(output)) << output;
  EXPECT_NE(output.find("\"\\u009b2J\\u001b[31mred\\u0085\\nforged 0 ms  status: \\u0090\""), std::string::npos)
      << output;
}

TEST(CliTerminal, AnErrorLineEscapesControlCharactersOfTheArguments) {
  QProcess cli;
  // The page's name as the terminal would send it in UTF-8: U+009B, CSI.
  cli.start(ONDREL_CLI_PATH, {"--page", QString(QChar(0x9b)) + "2J\x1b[1m"});
  cli.closeWriteChannel();
  ASSERT_TRUE(cli.waitForFinished(10000));
  EXPECT_EQ(cli.exitCode(), 2);
  const std::string errors = cli.readAllStandardError().toStdString();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_TRUE(TerminalSafeLines(errors)) << errors;
  EXPECT_NE(errors.find("\\xc2\\x9b2J\\x1b[1m"), std::string::npos) << errors;
}

TEST(CliTerminal, TheTraceWritesAPeersTextOnOneLineWithoutControls) {
  const std::string tracePath = ::testing::TempDir() + "ondrel_terminal_trace.txt";
  QFile::remove(QString::fromStdString(tracePath));
  const uint16_t port = LoopbackSocket(SOCK_DGRAM).Port();
  QProcess cli;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("ONDREL_TRACE", QString::fromStdString(tracePath));
  cli.setProcessEnvironment(environment);
  cli.start(ONDREL_CLI_PATH, {"--page", "Tracker", "--udp", "--port", QString::number(port), "--seconds", "60"});
  ASSERT_TRUE(cli.waitForStarted(10000));
  std::string output;
  ASSERT_TRUE(ReadUntil(cli, output, "status: ")) << output;
  // A record of 7 values with 3 (the trace shows its text on a line of its own, where
  // a peer could forge any line) carrying a screen clear and CSI.
  const std::string record = "TRK 1.2 Realsense Quat Metres -Z-XY PTR 0 100 12.5 0 7 1 2 ";
  LoopbackSocket(SOCK_DGRAM)
      .SendTo(port, record +
                        "\x1b[2J\x9b"
                        "1m\n");
  std::string trace;
  const bool traced = WaitUntil(
      [&] {
        QFile file(QString::fromStdString(tracePath));
        trace = file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
        return trace.find("Tracker Only got") != std::string::npos;
      },
      10000);
  cli.write("quit\n");
  ASSERT_TRUE(cli.waitForFinished(10000));
  ASSERT_TRUE(traced) << trace;
  EXPECT_TRUE(TerminalSafeLines(trace)) << trace;
  EXPECT_NE(trace.find("Tracker Only got 3 data values, expected 7\\x0a" + record + "\\x1b[2J\\x9b1m\n"),
            std::string::npos)
      << trace;
  for (size_t start = 0; start < trace.size();) {
    const size_t end = trace.find('\n', start);
    EXPECT_NE(trace.compare(start, 4, "TRK "), 0) << "a line of the peer's own";
    start = end == std::string::npos ? trace.size() : end + 1;
  }
}

}  // namespace
}  // namespace ondrel::test
