// The README's ondrel-cli examples, run as written: each command line is taken from
// the README itself, with only the serial devices turned into pseudo-terminals, the
// example ports into free loopback ports and the example bridge address into
// 127.0.0.1. A line ending in "&" runs as a script runs it in the background (its
// standard input empty) and is ended with SIGTERM, as "kill %1" ends it; a listener in
// the foreground is ended by the end of its input, as Ctrl-D ends it. Every example
// must end with exit code 0 and show what the README says it shows.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include "link_test_support.h"
#include "temp_dir.h"

namespace ondrel::test {
namespace {

const std::string kReadme = std::string(ONDREL_SOURCE_DIR) + "/README.md";

// Every example command line of the README: the indented lines of its code blocks that
// run ondrel-cli or feed it, and the commands in its table, but not the synopses.
std::vector<std::string> ReadmeExamples() {
  std::ifstream in(kReadme);
  std::vector<std::string> examples;
  const std::regex tableCell("`(ondrel-cli --page [^`]*)`");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("    build/ondrel-cli ", 0) == 0 || line.rfind("    echo ", 0) == 0) {
      const std::string command = line.substr(4);
      if (command.find(" [") == std::string::npos) examples.push_back(command);
    } else if (line.rfind("| ", 0) == 0) {
      std::smatch match;
      if (std::regex_search(line, match, tableCell)) examples.push_back(match[1]);
    }
  }
  return examples;
}

// Two pseudo-terminals joined as a null-modem cable: what one side's device writes,
// the other side's device reads.
class NullModem {
 public:
  NullModem() : m_thread([this] { Relay(); }) {}
  ~NullModem() {
    m_stop = true;
    m_thread.join();
  }
  const std::string& PathA() const { return m_a.SlavePath(); }
  const std::string& PathB() const { return m_b.SlavePath(); }

 private:
  void Relay() {
    char buffer[512];
    for (int round = 0; round < 10000000 && !m_stop; ++round) {
      pollfd entries[2] = {{m_a.Master(), POLLIN, 0}, {m_b.Master(), POLLIN, 0}};
      if (::poll(entries, 2, 20) <= 0) continue;
      for (int side = 0; side < 2; ++side) {
        if ((entries[side].revents & POLLIN) == 0) continue;
        const ssize_t n = ::read(entries[side].fd, buffer, sizeof buffer);
        if (n > 0) [[maybe_unused]]
          const ssize_t w = ::write(entries[1 - side].fd, buffer, static_cast<size_t>(n));
      }
    }
  }
  PtyPair m_a, m_b;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// The peers an example needs: free ports for those the examples listen on, a UDP
// receiver for the re-send target, a TCP listener playing the ATEM bridge, and the
// serial devices.
struct Peers {
  Peers() : receiver(SOCK_DGRAM), bridge(SOCK_STREAM) { ::listen(bridge.Fd(), 1); }
  LoopbackSocket receiver;
  LoopbackSocket bridge;
  PtyPair device;
  NullModem cable;
  std::map<std::string, std::string> ports;

  std::string Substitute(std::string line) {
    const std::string cli = std::string("'") + ONDREL_CLI_PATH + "'";
    if (line.rfind("build/ondrel-cli ", 0) == 0) line = cli + line.substr(16);
    if (line.rfind("ondrel-cli ", 0) == 0) line = cli + line.substr(10);
    line = std::regex_replace(line, std::regex("\\bDEV\\b"), device.SlavePath());
    line = std::regex_replace(line, std::regex("/dev/ttyUSB1"), cable.PathA());
    line = std::regex_replace(line, std::regex("/dev/ttyUSB0"), cable.PathB());
    line = std::regex_replace(line, std::regex("192\\.0\\.2\\.50"), "127.0.0.1");
    for (const char* port : {"40000", "47000", "5000", "6454", "9000"}) {
      if (!ports.count(port)) ports[port] = std::to_string(LoopbackSocket(SOCK_DGRAM).Port());
    }
    ports["40001"] = std::to_string(receiver.Port());
    ports["9870"] = std::to_string(receiver.Port());  // the stream's listener
    ports["8898"] = std::to_string(bridge.Port());
    for (const auto& [from, to] : ports) line = std::regex_replace(line, std::regex("\\b" + from + "\\b"), to);
    return line;
  }
};

struct Step {
  Step(std::string line_, bool listens_ = false, std::string ready_ = {}, std::function<void(Peers&)> then_ = {},
       bool afterListeners_ = false)
      : line(std::move(line_)),
        listens(listens_),
        ready(std::move(ready_)),
        then(std::move(then_)),
        afterListeners(afterListeners_) {}
  std::string line;                  // as the README writes it
  bool listens;                      // runs until its input ends (a listener in a terminal)
  std::string ready;                 // printed once it is ready for the next step
  std::function<void(Peers&)> then;  // what the test does next, as the other end
  bool afterListeners;               // runs once the listeners before it have ended
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> shows;  // texts the outputs hold at the end
};

class Running {
 public:
  Running(const std::string& line, bool background) {
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // A script's background job reads an empty input.
    if (background) m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.start("bash", {"-c", QString::fromStdString("exec " + line)});
    m_process.waitForStarted(5000);
  }
  ~Running() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(3000);
    }
  }
  QProcess& Process() { return m_process; }
  std::string& Output() {
    m_output += m_process.readAll().toStdString();
    return m_output;
  }
  bool WaitFor(const std::string& text, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (Output().find(text) == std::string::npos) {
      if (clock.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning) return false;
      m_process.waitForReadyRead(100);
    }
    return true;
  }
  bool Finished(int timeoutMs) {
    const bool done = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
    Output();
    return done;
  }

 private:
  QProcess m_process;
  std::string m_output;
};

void SendUdp(uint16_t port, const std::string& bytes) { LoopbackSocket(SOCK_DGRAM).SendTo(port, bytes); }

std::vector<Scenario> Scenarios() {
  const std::string openUdp = "Open UDP Port";
  const std::string openSerial = "Open Serial Port";
  auto feedFreed = [](Peers& peers) {
    for (int i = 0; i < 3; ++i) SendUdp(static_cast<uint16_t>(std::stoi(peers.ports["40000"])), "a datagram");
    RunEventLoopFor(300);  // read and recorded before the listener is ended
  };
  std::vector<Scenario> scenarios = {
      {"try it",
       {{"build/ondrel-cli --udp --json", true, "Open UDP Port"}, {"echo -n \"Hello rig\" > /dev/udp/127.0.0.1/55535"}},
       {"\"add\":\"Hello rig\""}},
      {"osc out", {{"build/ondrel-cli --page \"Osc Out\" --do \"click 1291\" --do quit"}}, {}},
      {"free d", {{"build/ondrel-cli --page \"Free D\" --udp --port 40000 --json", true, "Open UDP Port"}}, {}},
      {"tracker by hand",
       {{"build/ondrel-cli --page Tracker --udp --no-input &", false, openUdp},
        {"echo -n \"TRK 1.2 Realsense Quat Metres -Z-XY PTR 0 100 12.5 0 7 1 2 3 1 0 0 0\" > "
         "/dev/udp/127.0.0.1/55535"}},
       {"Realsense"}},
      {"record and replay",
       {{"build/ondrel-cli --page \"Free D\" --udp --port 40000 --record freed.pcapng", true, openUdp, feedFreed},
        {"build/ondrel-cli --replay freed.pcapng --pace 4", false, "", {}, true},
        {"build/ondrel-cli --replay freed.pcapng --to udp:127.0.0.1:40001"}},
       {"Recording to freed.pcapng stopped: 3 records", "Replay freed.pcapng ended: 3 records replayed",
        "Re-send freed.pcapng ended: 3 records sent"}},
      {"generate list", {{"build/ondrel-cli --generate list"}}, {"freed"}},
      // The window's examples feed it from the generator; the cli listening on the window's
      // port stands in for it.
      {"window time stamps",
       {{"build/ondrel-cli --udp --json", true, openUdp},
        {"build/ondrel-cli --generate freed --to udp:127.0.0.1:55535 --rate 20 --seconds 5"}},
       {}},
      {"window plot, statistics and CSV",
       {{"build/ondrel-cli --udp --json", true, openUdp},
        {"build/ondrel-cli --generate freed --to udp:127.0.0.1:55535 --rate 50 --seconds 10"}},
       {}},
      {"watch a generated camera head",
       {{"build/ondrel-cli --page \"Free D\" --udp --port 40000", true, openUdp},
        {"build/ondrel-cli --generate freed --to udp:127.0.0.1:40000 --rate 50 --seconds 10 --param camera=3"}},
       {"errors 0"}},
      {"wheels over tcp",
       {{"build/ondrel-cli --generate wheels --to tcp-listen:127.0.0.1:47000 --rate 20 &", false,
         "waiting for a client"},
        {"build/ondrel-cli --page Wheels --tcp --port 47000", true, "Open TCP Port"}},
       {}},
      {"vtr over a null modem",
       {{"build/ondrel-cli --page VTR --serial /dev/ttyUSB1 --no-input &", false, openSerial},
        {"build/ondrel-cli --generate vtr --to serial:/dev/ttyUSB0 --rate 25 --count 100"}},
       {"replies good 100, bad 0, missing 0"}},
      {"worked example",
       {{"build/ondrel-cli --page \"Free D\" --udp --port 40000 --record freed.pcapng --seconds 10", true, openUdp},
        {"build/ondrel-cli --generate freed --to udp:127.0.0.1:40000 --rate 50 --count 200 --param camera=3"},
        {"build/ondrel-cli --replay freed.pcapng --pace 1", false, "", {}, true}},
       {"sent 200 messages", "Recording to freed.pcapng stopped: 200 records",
        "Replay freed.pcapng ended: 200 records replayed"}},
  };
  // Stream insight: the statistics of a generated stream; its CSV, live and replayed;
  // the replay streamed to a UDP listener.
  const std::string generate300 = "build/ondrel-cli --generate freed --to udp:127.0.0.1:40000 --rate 100 --count 300";
  auto csvRows = [](const char* file, size_t rows) {
    return [file, rows](Peers&) {
      std::ifstream in(file);
      std::string header, line;
      ASSERT_TRUE(std::getline(in, header)) << file;
      EXPECT_EQ(header, "time_s,X (m),Y (m),Z (m),Pan (deg),Tilt (deg),Roll (deg),Focus,Zoom,Camera Id");
      size_t count = 0;
      while (std::getline(in, line)) ++count;
      EXPECT_EQ(count, rows) << file;
    };
  };
  scenarios.push_back(
      {"stream insight: stats",
       {{"build/ondrel-cli --page \"Free D\" --udp --port 40000 --stats --changes latest", true, openUdp},
        {generate300}},
       {"stats: ", "stats summary: 300 records"}});
  scenarios.push_back(
      {"stream insight: csv and stream",
       {{"build/ondrel-cli --page \"Free D\" --udp --port 40000 --csv freed.csv --record freed.pcapng", true, openUdp},
        {generate300},
        {"build/ondrel-cli --replay freed.pcapng --pace max --csv replayed.csv", false, "",
         csvRows("replayed.csv", 300), true},
        {"build/ondrel-cli --replay freed.pcapng --pace 1 --stream udp:127.0.0.1:9870", false, "",
         [](Peers& peers) {
           std::string datagram;
           ASSERT_TRUE(peers.receiver.Receive(datagram, 3000));
           EXPECT_EQ(datagram.rfind("{\"timestamp\":0.000000,\"Free D\":{\"X\":", 0), 0u) << datagram;
         }}},
       {"Recording to freed.pcapng stopped: 300 records", "Replay freed.pcapng ended: 300 records replayed"}});
  // The table's examples: each opens its link and shows the page until its input ends.
  for (const std::string& line : ReadmeExamples()) {
    if (line.rfind("ondrel-cli ", 0) != 0) continue;
    Step step{line, true,
              line.find("--serial") != std::string::npos ? "Open Serial Port"
              : line.find("--tcp") != std::string::npos  ? "Open TCP Port"
                                                         : "Open UDP Port"};
    std::vector<std::string> shows;
    if (line.find("--tcp") != std::string::npos) {
      // The bridge takes the connection and gets "Input 3".
      step.then = [](Peers& peers) {
        pollfd entry{peers.bridge.Fd(), POLLIN, 0};
        ASSERT_EQ(::poll(&entry, 1, 5000), 1);
        const int peer = ::accept(peers.bridge.Fd(), nullptr, nullptr);
        std::string got, part;
        while (got.size() < 43 && ReceiveWithin(peer, part, 3000) && !part.empty()) got += part;
        ::close(peer);
        EXPECT_EQ(got, "DC:bmd-atem/1/ProgramInputVideoSource/1/=3\n");
      };
    }
    scenarios.push_back({"table", {step}, {}});
  }
  return scenarios;
}

TEST(ReadmeExamples, EveryExampleIsRunHere) {
  std::set<std::string> run;
  for (const Scenario& scenario : Scenarios()) {
    for (const Step& step : scenario.steps) run.insert(step.line);
  }
  const std::vector<std::string> examples = ReadmeExamples();
  ASSERT_GT(examples.size(), 20u);
  const std::set<std::string> written(examples.begin(), examples.end());
  EXPECT_EQ(written, run);
}

TEST(ReadmeExamples, EachRunsAsWrittenAndEndsWithCodeZero) {
  ASSERT_STRNE(ONDREL_CLI_PATH, "");
  for (const Scenario& scenario : Scenarios()) {
    const std::string trace = std::string(scenario.name) + ": " + scenario.steps.front().line;
    SCOPED_TRACE(trace);
    ScopedWorkingDirectory dir;
    Peers peers;
    std::vector<std::unique_ptr<Running>> background, listeners;
    std::string all;
    // Ctrl-D for a listener; one with --seconds goes on to its end, which is waited for.
    auto endListeners = [&] {
      for (auto& running : listeners) {
        running->Process().closeWriteChannel();
        EXPECT_TRUE(running->Finished(15000));
        EXPECT_EQ(running->Process().exitCode(), 0) << running->Output();
        all += running->Output();
      }
      listeners.clear();
    };
    bool ok = true;
    for (const Step& step : scenario.steps) {
      SCOPED_TRACE(step.line);
      if (step.afterListeners) endListeners();
      std::string line = peers.Substitute(step.line);
      const bool inBackground = line.size() > 2 && line.compare(line.size() - 2, 2, " &") == 0;
      if (inBackground) line.resize(line.size() - 2);
      if (inBackground || step.listens) {
        auto running = std::make_unique<Running>(line, inBackground);
        ok = running->WaitFor(step.ready, 10000);
        EXPECT_TRUE(ok) << "not ready: " << running->Output();
        (inBackground ? background : listeners).push_back(std::move(running));
      } else {
        Running running(line, false);
        running.Process().closeWriteChannel();
        ok = running.Finished(60000);
        EXPECT_TRUE(ok) << "did not end";
        EXPECT_EQ(running.Process().exitCode(), 0) << running.Output();
        all += running.Output();
      }
      if (!ok) break;
      if (step.then) step.then(peers);
    }
    // As a user ends them: kill %1 for a background job, then the listeners.
    RunEventLoopFor(300);
    for (auto& running : background) {
      ::kill(static_cast<pid_t>(running->Process().processId()), SIGTERM);
      EXPECT_TRUE(running->Finished(10000));
      EXPECT_EQ(running->Process().exitCode(), 0) << running->Output();
      all += running->Output();
    }
    endListeners();
    for (const std::string& text : scenario.shows) EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
    EXPECT_EQ(all.find("ondrel-cli: "), all.find("ondrel-cli: waiting for a client")) << all;
  }
}

}  // namespace
}  // namespace ondrel::test
