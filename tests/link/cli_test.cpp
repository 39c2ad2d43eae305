// ondrel-cli as a real process: what it prints for a datagram, how it ends, and how
// it refuses bad input.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>

#include "link_test_support.h"

namespace ondrel::test {
namespace {

const char* const kCliPath = ONDREL_CLI_PATH;

// A UDP port that was free a moment ago: bound on loopback, then let go.
uint16_t FreeUdpPort() {
  LoopbackSocket probe(SOCK_DGRAM);
  return probe.Port();
}

class CliProcess {
 public:
  explicit CliProcess(const QStringList& args) {
    m_process.setProgram(QString::fromUtf8(kCliPath));
    m_process.setArguments(args);
    m_process.start();
  }
  ~CliProcess() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(3000);
    }
  }
  QProcess& Process() { return m_process; }

  // The next output line that contains needle, or an empty object after timeoutMs.
  QJsonObject WaitForJsonLine(const std::string& needle, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
      while (m_process.canReadLine()) {
        const QByteArray line = m_process.readLine();
        lines.push_back(line.toStdString());
        if (line.toStdString().find(needle) == std::string::npos) continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        return document.object();
      }
      if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning) break;
    }
    return {};
  }
  std::vector<std::string> lines;

 private:
  QProcess m_process;
};

TEST(Cli, ADatagramShowsUpAsAJsonLine) {
  ASSERT_STRNE(kCliPath, "");
  const uint16_t port = FreeUdpPort();
  CliProcess cli({"--udp", "--json", "--port", QString::number(port), "--seconds", "60"});
  const QJsonObject opened = cli.WaitForJsonLine("\"status\"");
  ASSERT_EQ(opened.value("status").toString().toStdString(),
            "Open UDP Port " + std::to_string(port) + " OK on address 7f000001");

  struct Row {
    const char* name;
    std::string datagram;
    std::string shown;    // the "add" text as a JSON reader decodes it
    std::string escaped;  // the "add" text as printed, when it matters
  };
  const std::vector<Row> rows = {
      {"plain text", "Hello rig", "Hello rig", "Hello rig"},
      {"quotes, backslash and control characters", "a\"b\\c\x01\n\t", "a\"b\\c\x01\n\t",
       "a\\\"b\\\\c\\u0001\\u000a\\u0009"},
      // Each byte its own character: 0xE9 is U+00E9, and a UTF-8 pair is two characters.
      {"8-bit byte", "caf\xe9", "caf\xc3\xa9", "caf\\u00e9"},
      {"UTF-8 pair", "caf\xc3\xa9", "caf\xc3\x83\xc2\xa9", "caf\\u00c3\\u00a9"},
      {"every high byte", "x\x80\xff\xc3(", "x\xc2\x80\xc3\xbf\xc3\x83(", "x\\u0080\\u00ff\\u00c3("},
  };
  LoopbackSocket sender(SOCK_DGRAM);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sender.SendTo(port, row.datagram);
    const QJsonObject line = cli.WaitForJsonLine("\"add\"");
    EXPECT_EQ(line.value("id").toInt(), 1005);
    EXPECT_EQ(line.value("add").toString().toStdString(), row.shown);
    EXPECT_TRUE(line.value("t").isDouble());
    // The line itself is ASCII: control characters and high bytes are \u00XX escapes.
    const std::string& raw = cli.lines.back();
    EXPECT_NE(raw.find("\"add\":\"" + row.escaped + "\""), std::string::npos) << raw;
    EXPECT_TRUE(std::all_of(raw.begin(), raw.end(), [](char c) { return (c >= 0x20 && c < 0x7f) || c == '\n'; }))
        << raw;
  }
  cli.Process().write("quit\n");
  ASSERT_TRUE(cli.Process().waitForFinished(10000));
  EXPECT_EQ(cli.Process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(cli.Process().exitCode(), 0);
}

TEST(Cli, DataReadBeforeATcpResetShowsBeforeTheResetsStatus) {
  LoopbackSocket listener(SOCK_STREAM);
  ASSERT_EQ(::listen(listener.Fd(), 1), 0);
  CliProcess cli({"--tcp", "--port", QString::number(listener.Port()), "--json", "--seconds", "60"});
  const int peer = ::accept(listener.Fd(), nullptr, nullptr);
  ASSERT_GE(peer, 0);
  ASSERT_FALSE(cli.WaitForJsonLine("Open TCP Port").isEmpty());
  ASSERT_EQ(::send(peer, "last words", 10, 0), 10);
  const linger abortive{1, 0};
  ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  ::close(peer);
  ASSERT_FALSE(cli.WaitForJsonLine("reset the connection").isEmpty());
  cli.WaitForJsonLine("last words", 2000);
  auto lineOf = [&](const std::string& needle) {
    const auto found = std::find_if(cli.lines.begin(), cli.lines.end(),
                                    [&](const std::string& line) { return line.find(needle) != std::string::npos; });
    return found - cli.lines.begin();
  };
  EXPECT_LT(lineOf("last words"), lineOf("reset the connection")) << "the data shows after the reset";
}

// Every option that takes a value takes it after '=' as well.
TEST(Cli, OptionsTakeTheirValueAfterAnEqualsSign) {
  ASSERT_STRNE(kCliPath, "");
  const uint16_t port = FreeUdpPort();
  CliProcess cli({"--page=Atem", "--udp", "--json", QString("--port=%1").arg(port), "--seconds=60",
                  "--remote=127.0.0.1", "--do=click 1267"});
  const QJsonObject opened = cli.WaitForJsonLine("\"status\"");
  ASSERT_EQ(opened.value("status").toString().toStdString(),
            "Open UDP Port " + std::to_string(port) + " OK on address 7f000001");
  LoopbackSocket sender(SOCK_DGRAM);
  sender.SendTo(port, "answer");
  const QJsonObject line = cli.WaitForJsonLine("\"answer\"");
  EXPECT_EQ(line.value("id").toInt(), 1273);
  cli.Process().write("quit\n");
  ASSERT_TRUE(cli.Process().waitForFinished(10000));
  EXPECT_EQ(cli.Process().exitCode(), 0);
}

// Every change of a control is printed in order, also a text that the next chunk
// overwrites within the same display tick; "--changes latest" prints each control's
// latest state per tick.
TEST(Cli, EveryChangeIsPrintedInOrderUnlessOnlyTheLatestIsAskedFor) {
  ASSERT_STRNE(kCliPath, "");
  for (const bool latest : {false, true}) {
    SCOPED_TRACE(latest ? "latest" : "all");
    const uint16_t port = FreeUdpPort();
    QStringList args{"--page", "Atem", "--udp", "--json", "--port", QString::number(port), "--seconds", "60"};
    if (latest)
      args << "--changes"
           << "latest";
    CliProcess cli(args);
    ASSERT_FALSE(cli.WaitForJsonLine("Open UDP Port").isEmpty());
    LoopbackSocket sender(SOCK_DGRAM);
    // Two datagrams waiting together are read in one round, within one tick.
    sender.SendTo(port, "first answer");
    sender.SendTo(port, "second answer");
    sender.SendTo(port, "third answer");
    ASSERT_FALSE(cli.WaitForJsonLine("third answer").isEmpty());
    std::vector<std::string> responses;
    for (const std::string& line : cli.lines) {
      const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
      if (object.value("id").toInt() == 1273) responses.push_back(object.value("text").toString().toStdString());
    }
    if (latest) {
      EXPECT_EQ(responses.back(), "third answer");
      EXPECT_LT(responses.size(), 3u);
    } else {
      EXPECT_EQ(responses, (std::vector<std::string>{"first answer", "second answer", "third answer"}));
    }
  }
}

TEST(Cli, SerialDeviceOpensAndCarriesBothWays) {
  ASSERT_STRNE(kCliPath, "");
  PtyPair pty;
  const QString device = QString::fromStdString(pty.SlavePath());
  CliProcess cli({"--serial", device, "--speed", "115200", "--json", "--seconds", "60"});
  const QJsonObject opened = cli.WaitForJsonLine("\"status\"");
  ASSERT_EQ(opened.value("status").toString().toStdString(), "Open Serial Port " + pty.SlavePath() + " OK");
  ASSERT_EQ(::write(pty.Master(), "from the rig", 12), 12);
  EXPECT_EQ(cli.WaitForJsonLine("\"add\"").value("add").toString().toStdString(), "from the rig");
  cli.Process().write("click 1136\n");  // "Send Hello" answers on the serial port
  ASSERT_TRUE(cli.Process().waitForBytesWritten(3000));
  EXPECT_EQ(pty.ReadMaster(), "Hello World\n");
  cli.Process().write("quit\n");
  ASSERT_TRUE(cli.Process().waitForFinished(10000));
  EXPECT_EQ(cli.Process().exitCode(), 0);
}

TEST(Cli, CommandsFromStandardInputRunAndABadOneIsReportedWithoutEnding) {
  ASSERT_STRNE(kCliPath, "");
  CliProcess cli({"--json"});
  cli.Process().write("bogus 1\nclick 1136\nset 1125 70000\nsend-udp\n");
  const QJsonObject box = cli.WaitForJsonLine("\"box\"");
  EXPECT_EQ(box.value("box").toString().toStdString(), "No opened serial or UDP connection");
  const QJsonObject status = cli.WaitForJsonLine("\"status\"");
  EXPECT_EQ(status.value("status").toString().toStdString(), "Open UDP Send Port 4464 OK on address 7f000001");
  cli.Process().closeWriteChannel();  // standard input ends: so does the program
  ASSERT_TRUE(cli.Process().waitForFinished(10000));
  EXPECT_EQ(cli.Process().exitCode(), 0);
  const std::string errors = cli.Process().readAllStandardError().toStdString();
  EXPECT_EQ(errors, "ondrel-cli: unknown command \"bogus\"\n");
}

TEST(Cli, BadArgumentsExitWithCode2AndOneLine) {
  ASSERT_STRNE(kCliPath, "");
  const std::vector<QStringList> rows = {
      {"--bogus"},
      {"--port", "70000"},
      {"--port", "0"},
      {"--udp", "--tcp"},
      {"--speed", "300"},
      {"--stop-bits", "3"},
      {"--parity", "sometimes"},
      {"--data-bits", "9"},
      {"--remote", "300.1.1.1"},
      {"--page", "Nowhere"},
      {"--seconds", "-1"},
      {"--do", "click"},
      {"--do", "check 1122 2"},
      {"--udp", "--do", "click 4242"},  // parses, but no such control
      {"--serial"},
      {"--atem-dc", "192.168.1"},
      {"--atem-dc", "192.168.1.20:0"},
      {"--atem-dc", "192.168.1.20:70000"},
      {"--atem-dc"},
      {"--json=1"},
      {"--port=70000"},
      {"--pace=fast", "--replay=x.pcapng"},
  };
  for (const QStringList& args : rows) {
    SCOPED_TRACE(args.join(' ').toStdString());
    QProcess process;
    process.start(QString::fromUtf8(kCliPath), args);
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 2);
    const QByteArray errors = process.readAllStandardError();
    EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
    EXPECT_TRUE(errors.startsWith("ondrel-cli: ")) << errors.toStdString();
  }
}

TEST(Cli, SecondsEndTheRunAndReadableOutputNamesTheControl) {
  ASSERT_STRNE(kCliPath, "");
  QProcess process;
  process.start(QString::fromUtf8(kCliPath), {"--page", "hexadecimal", "--seconds", "0.2", "--do", "tab ascii", "--do",
                                              "click 1136", "--do", "click 1011"});
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitCode(), 0);
  const std::string output = process.readAllStandardOutput().toStdString();
  EXPECT_NE(output.find("box: \"No opened serial or UDP connection\""), std::string::npos) << output;
  // The list is named by its template caption.
  EXPECT_NE(output.find("Standard Terminal Emulator.  Ascii data is displayed as it arrives (1005) clear 1"),
            std::string::npos)
      << output;
}

// Runs ondrel-cli to its end and returns what it printed.
std::string RunCli(const QStringList& args) {
  QProcess process;
  process.start(QString::fromUtf8(kCliPath), args);
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitCode(), 0);
  return process.readAllStandardOutput().toStdString();
}

size_t Count(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

TEST(Cli, SlideIsADragAndOneReleaseAndLinesCarryTemplateCaptions) {
  ASSERT_STRNE(kCliPath, "");
  // The OSC output page acts on the release only: the drag before it sends nothing more.
  const std::string output = RunCli({"--page", "osc out", "--do", "slide 1333 40", "--do", "quit"});
  EXPECT_EQ(Count(output, "Integer (1283) text \"40\""), 1u) << output;
  EXPECT_EQ(Count(output, "String (1190) text \"\""), 1u) << output;
  EXPECT_EQ(Count(output, "(1333)"), 0u) << output;  // the user's own move is no change to print
}

TEST(Cli, HexOkHidesTheWholePageWindow) {
  ASSERT_STRNE(kCliPath, "");
  const std::string readable = RunCli({"--page", "hexadecimal", "--do", "click 1", "--do", "quit"});
  EXPECT_EQ(Count(readable, "page window (136) visible 0"), 1u) << readable;
  const std::string json = RunCli({"--page", "hexadecimal", "--json", "--do", "click 1", "--do", "quit"});
  EXPECT_EQ(Count(json, "\"window\":136,\"visible\":0}"), 1u) << json;
}

TEST(Cli, RefusedArgumentsAndLinksThatDoNotOpenSayWhyAndExitNonZero) {
  ASSERT_STRNE(kCliPath, "");
  LoopbackSocket taken(SOCK_DGRAM);       // a UDP port in use
  const uint16_t closed = FreeUdpPort();  // nothing listens for TCP there either, most likely
  struct Row {
    QStringList args;
    int exitCode;
    std::vector<std::string> said;  // each must be in the one line on standard error
  };
  const std::vector<Row> rows = {
      {{"--remote", "1.2.3.4.5"}, 2, {"--remote needs a dotted IPv4 address"}},
      {{"--remote", "1.2.3."}, 2, {"--remote needs a dotted IPv4 address"}},
      {{"--port", "-1"}, 2, {"--port needs a port from 1 to 65535"}},
      {{"--port", "+80"}, 2, {"--port needs a port from 1 to 65535"}},
      // What looks like a number is a port or an error, never a serial device's name.
      {{"--port", "1e3"}, 2, {"--port needs a port from 1 to 65535"}},
      {{"--port", " 80"}, 2, {"--port needs a port from 1 to 65535"}},
      {{"--port", "80 "}, 2, {"--port needs a port from 1 to 65535"}},
      {{"--port", ".5"}, 2, {"--port needs a port from 1 to 65535"}},
      {{"--page", "7"}, 2, {"no page \"7\"", "Ascii (134)", "Osc Out (148)", "TC (150)"}},
      {{"--serial-reconnect", "maybe"}, 2, {"--serial-reconnect must be on or off"}},
      {{"--do", "bogus\x1b[2J\x07"}, 2, {"unknown command \"bogus\\x1b[2J\\x07\""}},
      {{"--udp", "--port", QString::number(taken.Port())}, 1, {"the link did not open", "bind() failed"}},
      {{"--tcp", "--port", QString::number(closed)}, 1, {"the link did not open", "could not be connected"}},
      {{"--serial", "/dev/no-such-serial-device"}, 1, {"the link did not open", "Open Serial Port failed"}},
      {{"--pace", "2"}, 2, {"--pace goes with --replay FILE"}},
      {{"--to", "udp:127.0.0.1:9"}, 2, {"--to goes with --replay FILE"}},
      {{"--replay", "x.pcapng", "--to", "carrier-pigeon:1"}, 2, {"--to: "}},
      {{"--replay", "x.pcapng", "--pace", "fast"}, 2, {"--pace must be 1, a factor"}},
      {{"--replay", "x.pcapng", "--udp"}, 2, {"choose one of --udp, --tcp, --serial and --replay"}},
      {{"--replay", "x.pcapng", "--record", "x.pcapng"}, 2, {"name the same file"}},
      {{"--replay", "/no/such/file.pcapng"}, 1, {"the replay did not open", "cannot open: No such file"}},
      {{"--replay", QString::fromStdString(::testing::TempDir())},
       1,
       {"the replay did not open", "a folder, not a capture file"}},
      {{"--record", "/no/such/dir/r.pcapng", "--udp"}, 1, {"cannot record to /no/such/dir/r.pcapng"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.join(' ').toStdString());
    QProcess process;
    process.start(QString::fromUtf8(kCliPath), row.args);
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(15000));
    EXPECT_EQ(process.exitCode(), row.exitCode);
    const std::string errors = process.readAllStandardError().toStdString();
    EXPECT_EQ(Count(errors, "\n"), 1u) << errors;
    for (const std::string& part : row.said) EXPECT_NE(errors.find(part), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\x1b'), std::string::npos) << "a control character reached the terminal";
  }
}

TEST(Cli, BadStandardInputLinesAreRefusedWholeAndTheRestRuns) {
  ASSERT_STRNE(kCliPath, "");
  struct Row {
    const char* name;
    std::string input;
    std::string errors;  // standard error, exactly
  };
  const std::string longLine = std::string(5000, 'a') + " click 1136";
  const std::vector<Row> rows = {
      {"a line over the limit is dropped whole", longLine + "\nclick 1136\n", "ondrel-cli: command line too long\n"},
      {"control characters are escaped", "bogus\x1b]0;title\x07\nclick 1136\n",
       "ondrel-cli: unknown command \"bogus\\x1b]0;title\\x07\"\n"},
      {"an entry out of range", "select 1000 12\nselect 1000 -1\nclick 1136\n",
       "ondrel-cli: select: control 1000 has entries 0 to 11, not 12\n"
       "ondrel-cli: select: control 1000 has entries 0 to 11, not -1\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QProcess process;
    process.start(QString::fromUtf8(kCliPath), {"--json"});
    process.write(row.input.data(), static_cast<qint64>(row.input.size()));
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(15000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardError().toStdString(), row.errors);
    // The good line after the bad one ran, once.
    const std::string output = process.readAllStandardOutput().toStdString();
    EXPECT_EQ(Count(output, "No opened serial or UDP connection"), 1u) << output;
  }
}

}  // namespace
}  // namespace ondrel::test
