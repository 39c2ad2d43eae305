// The receive path at line rate, measured side by side in one run.
//
// UDP: a sender thread offers FreeD datagrams at a fixed rate to 127.0.0.1; the
// receiver is either the real path (a MainDialogModel with the "Free D" page on show and
// the UDP link open, driven by a Qt event loop as ondrel-cli drives it) or a plain
// recvfrom loop with a 4 MiB receive buffer. Each reports what arrived, the loss and
// the receiving thread's CPU time per datagram; cpu_ratio is the path's over the loop's.
//
// Serial: ondrel-cli on the "Hexadecimal" page with a pseudo-terminal as its port and
// JSON output, written to as fast as it takes; MB/s counts the bytes that came out as
// list lines, and the program's peak resident memory is reported.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "generated_stream.h"
#include "pages/page_table.h"
#include "shell/main_dialog.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kOfferMs = 1500;    // how long each receiver is offered datagrams
constexpr int kQuietEndMs = 100;  // nothing for this long after the sender stopped: done
constexpr int kLongestTailMs = 3000;
constexpr int kBatch = 32;  // datagrams per sendmmsg

double ThreadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Offers rate datagrams a second to 127.0.0.1:port for kOfferMs, paced against the
// clock; returns how many the kernel took.
long OfferFreed(uint16_t port, int rate) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::vector<std::string> messages = ondrel::bench::GeneratedMessages("freed", 256);
  std::array<mmsghdr, kBatch> headers{};
  std::array<iovec, kBatch> pieces{};
  long sent = 0;
  const Clock::time_point start = Clock::now();
  for (double elapsed = 0; elapsed < kOfferMs; elapsed = MillisSince(start)) {
    const long due = static_cast<long>(elapsed * rate / 1000.0);
    while (sent < due) {
      const int count = static_cast<int>(std::min<long>(kBatch, due - sent));
      for (int i = 0; i < count; ++i) {
        auto& message = messages[static_cast<size_t>(sent + i) % messages.size()];
        pieces[i] = {const_cast<char*>(message.data()), message.size()};
        headers[i].msg_hdr = {};
        headers[i].msg_hdr.msg_name = &to;
        headers[i].msg_hdr.msg_namelen = sizeof to;
        headers[i].msg_hdr.msg_iov = &pieces[i];
        headers[i].msg_hdr.msg_iovlen = 1;
      }
      const int n = sendmmsg(fd, headers.data(), static_cast<unsigned>(count), 0);
      if (n <= 0) break;
      sent += n;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // pacing, not a wait
  }
  close(fd);
  return sent;
}

struct UdpFigures {
  long offered = 0;
  long received = 0;
  double cpuMicros = 0;  // of the receiving thread
};

// The plain loop: blocking recvfrom with a 4 MiB buffer, until the sender has
// stopped and nothing came for kQuietEndMs.
UdpFigures PlainLoop(int rate) {
  UdpFigures figures;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const int size = 4 * 1024 * 1024;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  timeval wait{0, kQuietEndMs * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return figures;
  }
  std::atomic<long> offered{-1};
  std::thread sender([&] { offered = OfferFreed(ntohs(address.sin_port), rate); });
  const double cpuBefore = ThreadCpuMicros();
  char buffer[1024];
  const Clock::time_point start = Clock::now();
  while (MillisSince(start) < kOfferMs + kLongestTailMs) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n > 0) {
      ++figures.received;
    } else if (offered.load() >= 0) {
      break;  // timed out after the sender stopped
    }
  }
  figures.cpuMicros = ThreadCpuMicros() - cpuBefore;
  sender.join();
  figures.offered = offered.load();
  close(fd);
  return figures;
}

// The real path, as ondrel-cli runs it: the display tick drains the windows' changes.
UdpFigures DialogPath(int rate) {
  UdpFigures figures;
  int argc = 1;
  char name[] = "ondrel_bench";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  if (QCoreApplication::instance() == nullptr) app = std::make_unique<QCoreApplication>(argc, argv);

  ondrel::MainDialogModel dialog;
  dialog.OnInitDialog();
  dialog.ShowSelectedPage(ondrel::FindPage("Free D")->tab);
  long received = 0;
  dialog.SetChunkObserver([&received](int, const char*, int, unsigned) { ++received; });
  QObject::connect(&dialog, &ondrel::MainDialogModel::RefreshDue, [&dialog] {
    dialog.MainWindow().TakeChanges();
    if (ondrel::Window* window = dialog.CurrentPage()->window()) benchmark::DoNotOptimize(window->TakeChanges());
  });
  dialog.SetRemoteAddress(0x7f000001, 0);
  dialog.OpenUdp();
  const uint16_t port = dialog.BoundUdpPort();
  if (port == 0) return figures;

  std::atomic<long> offered{-1};
  std::thread sender([&] { offered = OfferFreed(port, rate); });
  QEventLoop loop;
  QTimer check;
  long lastCount = -1;
  Clock::time_point lastChange = Clock::now();
  const Clock::time_point start = Clock::now();
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (received != lastCount) {
      lastCount = received;
      lastChange = Clock::now();
    }
    const bool quietAfterSender = offered.load() >= 0 && MillisSince(lastChange) >= kQuietEndMs;
    if (quietAfterSender || MillisSince(start) > kOfferMs + kLongestTailMs) loop.quit();
  });
  check.start(10);
  const double cpuBefore = ThreadCpuMicros();
  loop.exec();
  figures.cpuMicros = ThreadCpuMicros() - cpuBefore;
  sender.join();
  dialog.CloseLinks();
  figures.offered = offered.load();
  figures.received = received;
  return figures;
}

// Runs one receiver in a process of its own, so the Qt application it makes (and
// its heap) meet nothing else in this binary.
UdpFigures InChild(UdpFigures (*receiver)(int), int rate) {
  int fds[2];
  UdpFigures figures;
  if (pipe(fds) != 0) return figures;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const UdpFigures result = receiver(rate);
    const ssize_t written = write(fds[1], &result, sizeof result);
    _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
  }
  close(fds[1]);
  if (child > 0) {
    if (read(fds[0], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) figures = {};
    int status = 0;
    waitpid(child, &status, 0);
  }
  close(fds[0]);
  return figures;
}

double LossPercent(const UdpFigures& f) {
  return f.offered > 0 ? 100.0 * static_cast<double>(f.offered - f.received) / static_cast<double>(f.offered) : 0;
}

double CpuPerDatagram(const UdpFigures& f) {
  return f.received > 0 ? f.cpuMicros / static_cast<double>(f.received) : 0;
}

void BM_ReceivePathFreedUdp(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  UdpFigures plain, path;
  for (auto _ : state) {
    plain = InChild(PlainLoop, rate);
    path = InChild(DialogPath, rate);
  }
  if (plain.received == 0 || path.received == 0) {
    state.SkipWithError("nothing arrived");
    return;
  }
  state.counters["offered"] = static_cast<double>(path.offered);
  state.counters["received"] = static_cast<double>(path.received);
  state.counters["loss_pct"] = LossPercent(path);
  state.counters["cpu_us"] = CpuPerDatagram(path);
  state.counters["plain_offered"] = static_cast<double>(plain.offered);
  state.counters["plain_received"] = static_cast<double>(plain.received);
  state.counters["plain_loss_pct"] = LossPercent(plain);
  state.counters["plain_cpu_us"] = CpuPerDatagram(plain);
  state.counters["cpu_ratio"] = CpuPerDatagram(path) / CpuPerDatagram(plain);
}
BENCHMARK(BM_ReceivePathFreedUdp)->Arg(50000)->Arg(100000)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef ONDREL_CLI_PATH
// Counts what ondrel-cli printed: every byte shown on the hex page is followed by a
// line feed and a carriage return, which JSON writes as \u000a\u000d; nothing else
// on those lines has a backslash, so two backslashes are one byte shown.
class OutputCounter {
 public:
  void Feed(std::string_view text) {
    m_backslashes += std::count(text.begin(), text.end(), '\\');
    if (!m_opened) {
      static constexpr std::string_view kOpened = "Open Serial Port";
      m_head.append(text.substr(0, std::min<size_t>(text.size(), 4096)));
      m_opened = m_head.find(kOpened) != std::string::npos;
    }
  }
  long shown() const { return m_backslashes / 2; }
  bool opened() const { return m_opened; }

 private:
  std::string m_head;  // the output up to the open's status line
  long m_backslashes = 0;
  bool m_opened = false;
};

void BM_SerialFloodHexCli(benchmark::State& state) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("openpty failed");
    return;
  }
  int toCli[2], fromCli[2];
  if (pipe2(toCli, O_CLOEXEC) != 0 || pipe2(fromCli, O_CLOEXEC) != 0) {
    state.SkipWithError("pipe failed");
    return;
  }
  std::vector<std::string> args = {ONDREL_CLI_PATH, "--page", "Hexadecimal", "--serial", ttyname(slave), "--json"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toCli[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromCli[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t cli = -1;
  const int spawned = posix_spawn(&cli, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(toCli[0]);
  close(fromCli[1]);
  if (spawned != 0) {
    state.SkipWithError("ondrel-cli did not start");
    return;
  }

  OutputCounter counter;
  std::atomic<long> shown{0};
  std::atomic<bool> opened{false};
  std::atomic<int64_t> lastShownNs{0};
  std::thread reader([&] {
    std::vector<char> buffer(1 << 16);
    for (ssize_t n; (n = read(fromCli[0], buffer.data(), buffer.size())) > 0;) {
      counter.Feed(std::string_view(buffer.data(), static_cast<size_t>(n)));
      opened = counter.opened();
      if (counter.shown() != shown.load()) {
        shown = counter.shown();
        lastShownNs = Clock::now().time_since_epoch().count();
      }
    }
  });

  long written = 0;
  Clock::time_point start;
  for (auto _ : state) {
    const Clock::time_point openBy = Clock::now();
    while (!opened.load() && MillisSince(openBy) < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!opened.load()) break;
    std::vector<char> block(4096);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
    start = Clock::now();
    while (MillisSince(start) < kOfferMs) {
      pollfd p{master, POLLOUT, 0};
      if (poll(&p, 1, 100) != 1) continue;
      const ssize_t n = write(master, block.data(), block.size());
      if (n > 0) written += n;
    }
    // Everything written is shown, or nothing more comes for a second.
    while (shown.load() < written) {
      const int64_t before = shown.load();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (shown.load() == before && MillisSince(start) > kOfferMs + 1000 &&
          Clock::now().time_since_epoch().count() - lastShownNs.load() > 1'000'000'000) {
        break;
      }
    }
  }
  const double seconds =
      std::chrono::duration<double>(Clock::time_point(Clock::duration(lastShownNs.load())) - start).count();
  close(toCli[1]);  // standard input ends: the program ends
  rusage usage{};
  int status = 0;
  const pid_t ended = wait4(cli, &status, 0, &usage);
  reader.join();
  close(fromCli[0]);
  close(master);
  close(slave);
  if (written == 0 || ended != cli) {
    state.SkipWithError("ondrel-cli did not open the port");
    return;
  }
  state.counters["written_MB"] = static_cast<double>(written) / 1e6;
  state.counters["shown_MB"] = static_cast<double>(shown.load()) / 1e6;
  state.counters["shown_MB_per_s"] = seconds > 0 ? static_cast<double>(shown.load()) / 1e6 / seconds : 0;
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["cli_cpu_s"] = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
BENCHMARK(BM_SerialFloodHexCli)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
