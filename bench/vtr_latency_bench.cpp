// VTR emulator: the time from the last byte of a command written to a pseudo-terminal
// to the first byte of its reply. A controller drops a deck that takes more than about
// 9 ms; the goal here is a 99th percentile under 2 ms. Each run sends 1,000 commands
// (play, time sense, stop, device type in turn) and reports the median and the 99th
// percentile in microseconds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "protocols/vtr/vtr_machine.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCommands = 1000;
constexpr int kReplyWaitMs = 1000;

// 38,400 baud, 8 data bits, odd parity, raw: what a 9-pin controller uses.
void MakeRaw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return;
  cfmakeraw(&tio);
  tio.c_cflag |= PARENB | PARODD | CS8 | CLOCAL | CREAD;
  cfsetispeed(&tio, B38400);
  cfsetospeed(&tio, B38400);
  tcsetattr(fd, TCSANOW, &tio);
}

struct FdSink : ondrel::VtrSink {
  explicit FdSink(int descriptor) : fd(descriptor) {}
  void Reply(const uint8_t* bytes, size_t length) override {
    for (int tries = 0; length > 0 && tries < 100; ++tries) {
      const ssize_t n = write(fd, bytes, length);
      if (n <= 0) continue;
      bytes += n;
      length -= static_cast<size_t>(n);
    }
  }
  void Show(ondrel::VtrField, std::string_view) override {}
  int fd;
};

// Sends kCommands commands to fd and records each reply's latency; false when a reply
// did not come within kReplyWaitMs.
bool MeasureReplies(int fd, std::vector<double>& micros) {
  const ondrel::VtrFrame commands[] = {ondrel::vtr_command::Play(), ondrel::vtr_command::CurrentTimeSense(),
                                       ondrel::vtr_command::Stop(), ondrel::vtr_command::DeviceTypeRequest()};
  uint8_t reply[64];
  for (int i = 0; i < kCommands; ++i) {
    const ondrel::VtrFrame& command = commands[i % 4];
    if (write(fd, command.data(), command.size) != static_cast<ssize_t>(command.size)) return false;
    const Clock::time_point sent = Clock::now();
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kReplyWaitMs) != 1) return false;
    const Clock::time_point first = Clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(first - sent).count());
    // Read the whole reply before the next command.
    size_t got = 0;
    size_t want = 3;
    while (got < want) {
      if (poll(&p, 1, kReplyWaitMs) != 1) return false;
      const ssize_t n = read(fd, reply + got, sizeof reply - got);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
      want = ondrel::VtrFrameLength(reply[0]);
    }
  }
  return true;
}

void Report(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  state.counters["max_us"] = micros.back();
}

// The deck alone behind the pseudo-terminal: a thread that waits for bytes, feeds the
// machine and writes its replies, as the page does on each read.
void BM_VtrReplyLatencyDeck(benchmark::State& state) {
  int controller = -1, deckFd = -1;
  if (openpty(&controller, &deckFd, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("openpty failed");
    return;
  }
  MakeRaw(controller);
  MakeRaw(deckFd);
  std::atomic<bool> stop{false};
  std::thread deck([&] {
    ondrel::VtrMachine machine;
    FdSink sink(deckFd);
    uint8_t buffer[90];
    const Clock::time_point start = Clock::now();
    while (!stop.load()) {
      pollfd p{deckFd, POLLIN, 0};
      if (poll(&p, 1, 50) != 1) continue;
      const ssize_t n = read(deckFd, buffer, sizeof buffer);
      if (n <= 0) continue;
      const auto now =
          static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
      machine.Feed(ondrel::ByteSpan(buffer, static_cast<size_t>(n)), now, sink);
    }
  });
  std::vector<double> micros;
  for (auto _ : state) {
    if (!MeasureReplies(controller, micros)) {
      state.SkipWithError("a reply did not come");
      break;
    }
  }
  stop = true;
  deck.join();
  close(controller);
  close(deckFd);
  Report(state, micros);
}
BENCHMARK(BM_VtrReplyLatencyDeck)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef ONDREL_CLI_PATH
// The whole program: ondrel-cli on the "VTR" page with the pseudo-terminal as its
// serial port, so the reply crosses the serial link, the receive path and the page.
void BM_VtrReplyLatencyCli(benchmark::State& state) {
  int controller = -1, deckFd = -1;
  if (openpty(&controller, &deckFd, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("openpty failed");
    return;
  }
  MakeRaw(controller);
  const std::string device = ttyname(deckFd);
  std::vector<std::string> args = {ONDREL_CLI_PATH, "--page", "VTR",       "--serial", device,
                                   "--parity",      "odd",    "--seconds", "120"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t cli = -1;
  const int spawned = posix_spawn(&cli, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    state.SkipWithError("ondrel-cli did not start");
    close(controller);
    close(deckFd);
    return;
  }
  // Wait until the program answers at all (it opens the port after start-up).
  bool ready = false;
  const ondrel::VtrFrame hello = ondrel::vtr_command::DeviceTypeRequest();
  uint8_t reply[64];
  for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
    if (write(controller, hello.data(), hello.size) != static_cast<ssize_t>(hello.size)) break;
    pollfd p{controller, POLLIN, 0};
    if (poll(&p, 1, 100) == 1) {
      ready = true;
      // Drain this reply and any to earlier attempts.
      while (poll(&p, 1, 50) == 1 && read(controller, reply, sizeof reply) > 0) {
      }
    }
  }
  std::vector<double> micros;
  if (!ready) state.SkipWithError("ondrel-cli did not answer");
  for (auto _ : state) {
    if (!ready) break;
    if (!MeasureReplies(controller, micros)) {
      state.SkipWithError("a reply did not come");
      break;
    }
  }
  kill(cli, SIGTERM);
  int status = 0;
  waitpid(cli, &status, 0);
  close(controller);
  close(deckFd);
  Report(state, micros);
}
BENCHMARK(BM_VtrReplyLatencyCli)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
