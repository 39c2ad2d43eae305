// The receive path at line rate, measured side by side in one run.
//
// UDP: a sender thread offers FreeD datagrams at a fixed rate to 127.0.0.1, either
// steadily (one datagram at a time, evenly spaced) or in bursts (what fell due every
// 200 us in one call). Three receivers take the same offer in turn, each in a
// process of its own: the real path (a MainDialogModel with the "Free D" page on
// show and the UDP link open, driven by a Qt event loop as ondrel-cli drives it) and
// two plain loops with the same 4 MiB receive buffer, one blocking recvfrom per
// datagram and one blocking recvmmsg taking up to 16 at a time. Each reports the
// loss, the receiving thread's CPU time per datagram and its system calls per
// datagram, counted by the kernel.
//
// Serial: ondrel-cli on the "Hexadecimal" page with a pseudo-terminal as its port and
// JSON output (full or compact lines), or `xxd -p` on the same kind of device, written
// to as fast as it takes; MB/s counts the bytes that came out shown, read and counted
// by a reader thread, and the shower's peak memory and CPU per MB are reported.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/perf_event.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.h"
#include "generated_stream.h"
#include "pages/page_table.h"
#include "shell/main_dialog.h"
#include "udp_offer.h"

namespace {

using ondrel::bench::CpuPerDatagram;
using ondrel::bench::InChild;
using ondrel::bench::kBatch;
using ondrel::bench::kLongestTailMs;
using ondrel::bench::kOfferMs;
using ondrel::bench::kQuietEndMs;
using ondrel::bench::LossPercent;
using ondrel::bench::MillisSince;
using ondrel::bench::NowNs;
using ondrel::bench::OfferFreed;
using ondrel::bench::RunUntilQuiet;
using ondrel::bench::SendTimes;
using ondrel::bench::Spacing;
using ondrel::bench::ThreadCpuMicros;
using Clock = ondrel::bench::Clock;

constexpr unsigned kPlainBatch = 16;  // datagrams per call of the plain recvmmsg loop

// Counts the system calls the calling thread makes, in the kernel (the
// raw_syscalls:sys_enter tracepoint through perf_event_open), so every call is
// counted whoever makes it: ours, Qt's, glib's, the C library's. Needs the tracing
// file system and the right to open the event (root, or perf_event_paranoid -1);
// without them Count() is -1.
class SyscallCounter {
 public:
  SyscallCounter() {
    long id = -1;
    for (const char* path : {"/sys/kernel/tracing/events/raw_syscalls/sys_enter/id",
                             "/sys/kernel/debug/tracing/events/raw_syscalls/sys_enter/id"}) {
      if (FILE* file = std::fopen(path, "r")) {
        if (std::fscanf(file, "%ld", &id) != 1) id = -1;
        std::fclose(file);
        if (id >= 0) break;
      }
    }
    if (id < 0) return;
    perf_event_attr attr{};
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_TRACEPOINT;
    attr.config = static_cast<uint64_t>(id);
    attr.disabled = 1;
    attr.exclude_hv = 1;
    // This thread only (pid 0, any CPU, no children).
    m_fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
  }
  ~SyscallCounter() {
    if (m_fd >= 0) close(m_fd);
  }
  void Start() {
    if (m_fd < 0) return;
    ioctl(m_fd, PERF_EVENT_IOC_RESET, 0);
    ioctl(m_fd, PERF_EVENT_IOC_ENABLE, 0);
  }
  // Since Start; the call that stops the count is not counted.
  long Stop() {
    if (m_fd < 0) return -1;
    ioctl(m_fd, PERF_EVENT_IOC_DISABLE, 0);
    uint64_t count = 0;
    if (read(m_fd, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) return -1;
    return static_cast<long>(count);
  }

 private:
  int m_fd = -1;
};

struct UdpFigures {
  long offered = 0;
  long received = 0;
  double cpuMicros = 0;      // of the receiving thread
  long syscalls = -1;        // the receiving thread's, counted by the kernel; -1: not counted
  long calls = 0;            // receive calls the plain loops made, counted by the loop
  double latencyP50Us = -1;  // send to page, when nothing was lost
  double latencyP99Us = -1;
  double latencyMaxUs = -1;
};

struct Offer {
  int rate;
  Spacing spacing;
};

// A socket bound to a free port on 127.0.0.1 with the link's 4 MiB receive buffer
// and a receive timeout of kQuietEndMs; -1 when that failed.
int PlainSocket(uint16_t& port) {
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
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

// A plain loop: blocking receive calls (receive(fd) returns how many datagrams one
// call took, 0 on the timeout), until the sender has stopped and nothing came for
// kQuietEndMs.
void Percentiles(std::vector<double>& latencies, UdpFigures& figures) {
  if (latencies.empty()) return;
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double q) {
    return latencies[std::min(latencies.size() - 1, static_cast<size_t>(q * static_cast<double>(latencies.size())))];
  };
  figures.latencyP50Us = at(0.50);
  figures.latencyP99Us = at(0.99);
  figures.latencyMaxUs = latencies.back();
}

// A plain loop: blocking receive calls (receive(fd) returns how many datagrams one
// call took, 0 on the timeout), until the sender has stopped and nothing came for
// kQuietEndMs.
template <typename Receive>
UdpFigures PlainLoop(Offer offer, Receive receive) {
  UdpFigures figures;
  uint16_t port = 0;
  const int fd = PlainSocket(port);
  if (fd < 0) return figures;
  SendTimes times(offer.rate);
  std::vector<double> latencies;
  latencies.reserve(static_cast<size_t>(offer.rate) * kOfferMs / 1000 + kBatch);
  std::atomic<long> offered{-1};
  std::thread sender([&] { offered = OfferFreed(port, offer.rate, offer.spacing, &times); });
  SyscallCounter counter;
  counter.Start();
  const double cpuBefore = ThreadCpuMicros();
  const Clock::time_point start = Clock::now();
  while (MillisSince(start) < kOfferMs + kLongestTailMs) {
    const int n = receive(fd);
    ++figures.calls;
    if (n > 0) {
      const int64_t now = NowNs();
      for (int i = 0; i < n; ++i) {
        if (const int64_t sentAt = times.At(figures.received + i); sentAt != 0) {
          latencies.push_back(static_cast<double>(now - sentAt) / 1e3);
        }
      }
      figures.received += n;
    } else if (offered.load() >= 0) {
      break;  // timed out after the sender stopped
    }
  }
  figures.cpuMicros = ThreadCpuMicros() - cpuBefore;
  figures.syscalls = counter.Stop();
  sender.join();
  figures.offered = offered.load();
  close(fd);
  if (figures.received == figures.offered) Percentiles(latencies, figures);
  return figures;
}

UdpFigures PlainRecvfrom(Offer offer) {
  return PlainLoop(offer, [](int fd) {
    char buffer[1024];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    return recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength) > 0 ? 1 : 0;
  });
}

// Waits for the first datagram, then takes whatever else is already queued, up to
// kPlainBatch, in the same call.
UdpFigures PlainRecvmmsg(Offer offer) {
  static std::array<std::array<char, 1024>, kPlainBatch> buffers;
  return PlainLoop(offer, [](int fd) {
    std::array<mmsghdr, kPlainBatch> headers{};
    std::array<iovec, kPlainBatch> pieces{};
    std::array<sockaddr_in, kPlainBatch> senders{};
    for (size_t i = 0; i < kPlainBatch; ++i) {
      pieces[i] = {buffers[i].data(), buffers[i].size()};
      headers[i].msg_hdr.msg_name = &senders[i];
      headers[i].msg_hdr.msg_namelen = sizeof senders[i];
      headers[i].msg_hdr.msg_iov = &pieces[i];
      headers[i].msg_hdr.msg_iovlen = 1;
    }
    const int n = recvmmsg(fd, headers.data(), kPlainBatch, MSG_WAITFORONE, nullptr);
    return std::max(n, 0);
  });
}

// The real path, as ondrel-cli runs it: the display tick drains the windows' changes.
UdpFigures DialogPath(Offer offer) {
  UdpFigures figures;
  int argc = 1;
  char name[] = "ondrel_bench";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  if (QCoreApplication::instance() == nullptr) app = std::make_unique<QCoreApplication>(argc, argv);

  ondrel::MainDialogModel dialog;
  dialog.OnInitDialog();
  dialog.ShowSelectedPage(ondrel::FindPage("Free D")->tab);
  SendTimes times(offer.rate);
  std::vector<double> latencies;
  latencies.reserve(static_cast<size_t>(offer.rate) * kOfferMs / 1000 + kBatch);
  long received = 0;
  dialog.SetChunkObserver([&](int, const char*, int, unsigned) {
    if (const int64_t sentAt = times.At(received); sentAt != 0) {
      latencies.push_back(static_cast<double>(NowNs() - sentAt) / 1e3);
    }
    ++received;
  });
  QObject::connect(&dialog, &ondrel::MainDialogModel::RefreshDue, [&dialog] {
    dialog.MainWindow().TakeChanges();
    if (ondrel::Window* window = dialog.CurrentPage()->window()) benchmark::DoNotOptimize(window->TakeChanges());
  });
  dialog.SetRemoteAddress(0x7f000001, 0);
  dialog.OpenUdp();
  const uint16_t port = dialog.BoundUdpPort();
  if (port == 0) return figures;

  std::atomic<long> offered{-1};
  std::thread sender([&] { offered = OfferFreed(port, offer.rate, offer.spacing, &times); });
  SyscallCounter counter;
  counter.Start();
  const double cpuBefore = ThreadCpuMicros();
  RunUntilQuiet(received, offered);
  figures.cpuMicros = ThreadCpuMicros() - cpuBefore;
  figures.syscalls = counter.Stop();
  sender.join();
  dialog.CloseLinks();
  figures.offered = offered.load();
  figures.received = received;
  if (figures.received == figures.offered) Percentiles(latencies, figures);
  return figures;
}

double SyscallsPerDatagram(const UdpFigures& f) {
  return f.received > 0 && f.syscalls >= 0 ? static_cast<double>(f.syscalls) / static_cast<double>(f.received) : -1;
}

// The load average over the last minute, as the kernel reports it.
double LoadAverage() {
  double load = -1;
  if (FILE* file = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(file, "%lf", &load) != 1) load = -1;
    std::fclose(file);
  }
  return load;
}

// Arguments: the spacing (0 bursty, 1 steady) and the rate. Counters: the path's
// (no prefix), the recvfrom loop's (recvfrom_) and the recvmmsg loop's (recvmmsg_),
// each with loss_pct, cpu_us and sys_per_dgram (system calls per datagram received,
// counted by the kernel); cpu_ratio is the path's CPU per datagram over the recvmmsg
// loop's; lat_* the latency from send to page or to the loop (microseconds; -1 when
// datagrams were lost); load the one-minute load average at the end.
void BM_ReceivePathFreedUdp(benchmark::State& state) {
  const Offer offer{static_cast<int>(state.range(1)), state.range(0) == 0 ? Spacing::Bursty : Spacing::Steady};
  UdpFigures recvfromLoop, recvmmsgLoop, path;
  for (auto _ : state) {
    recvfromLoop = InChild<UdpFigures>([offer] { return PlainRecvfrom(offer); });
    recvmmsgLoop = InChild<UdpFigures>([offer] { return PlainRecvmmsg(offer); });
    path = InChild<UdpFigures>([offer] { return DialogPath(offer); });
  }
  if (recvfromLoop.received == 0 || recvmmsgLoop.received == 0 || path.received == 0) {
    state.SkipWithError("nothing arrived");
    return;
  }
  state.SetLabel(offer.spacing == Spacing::Steady ? "steady" : "bursty");
  state.counters["offered"] = static_cast<double>(path.offered);
  state.counters["loss_pct"] = LossPercent(path);
  state.counters["cpu_us"] = CpuPerDatagram(path);
  state.counters["sys_per_dgram"] = SyscallsPerDatagram(path);
  state.counters["lat_p50_us"] = path.latencyP50Us;
  state.counters["lat_p99_us"] = path.latencyP99Us;
  state.counters["lat_max_us"] = path.latencyMaxUs;
  for (const auto& [prefix, figures] : {std::pair{"recvfrom_", &recvfromLoop}, std::pair{"recvmmsg_", &recvmmsgLoop}}) {
    const std::string p = prefix;
    state.counters[p + "loss_pct"] = LossPercent(*figures);
    state.counters[p + "cpu_us"] = CpuPerDatagram(*figures);
    state.counters[p + "sys_per_dgram"] = SyscallsPerDatagram(*figures);
    state.counters[p + "lat_p50_us"] = figures->latencyP50Us;
    state.counters[p + "lat_p99_us"] = figures->latencyP99Us;
    state.counters[p + "calls_per_dgram"] =
        static_cast<double>(figures->calls) / static_cast<double>(std::max(figures->received, 1L));
  }
  state.counters["cpu_ratio"] = CpuPerDatagram(path) / CpuPerDatagram(recvmmsgLoop);
  state.counters["cpu_ratio_recvfrom"] = CpuPerDatagram(path) / CpuPerDatagram(recvfromLoop);
  state.counters["load"] = LoadAverage();
}
BENCHMARK(BM_ReceivePathFreedUdp)
    ->ArgNames({"steady", "rate"})
    ->Args({0, 50000})
    ->Args({0, 100000})
    ->Args({0, 200000})
    ->Args({1, 1000})
    ->Args({1, 50000})
    ->Args({1, 100000})
    ->Args({1, 200000})
    ->Args({1, 300000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

#ifdef ONDREL_CLI_PATH
// Who shows the serial flood, and how its output is counted.
enum class FloodShower {
  CliFull,     // ondrel-cli --json: every byte shown is followed by a line feed and a
               // carriage return, written \u000a\u000d; nothing else on those lines has
               // a backslash, so two backslashes are one byte shown
  CliCompact,  // ondrel-cli --json --lines compact: two hex digits per byte in "hex":"..."
  Xxd,         // xxd -p on the same device: two hex digits per byte, lines between
};

class OutputCounter {
 public:
  explicit OutputCounter(FloodShower shower) : m_shower(shower), m_opened(shower == FloodShower::Xxd) {}
  void Feed(std::string_view text) {
    switch (m_shower) {
      case FloodShower::CliFull: m_units += std::count(text.begin(), text.end(), '\\'); break;
      case FloodShower::CliCompact:
        // Inside "hex":"...", across reads: the digits up to the closing quote.
        for (const char c : text) {
          if (m_inHex) {
            if (c == '"') {
              m_inHex = false;
            } else {
              ++m_units;
            }
          } else {
            m_match = c == kHexField[m_match] ? m_match + 1 : (c == kHexField[0] ? 1 : 0);
            if (m_match == kHexField.size()) {
              m_inHex = true;
              m_match = 0;
            }
          }
        }
        break;
      case FloodShower::Xxd:
        m_units += static_cast<long>(text.size()) - std::count(text.begin(), text.end(), '\n');
        break;
    }
    if (!m_opened) {
      static constexpr std::string_view kOpened = "Open Serial Port";
      m_head.append(text.substr(0, std::min<size_t>(text.size(), 4096)));
      m_opened = m_head.find(kOpened) != std::string::npos;
    }
  }
  long shown() const { return m_units / 2; }
  bool opened() const { return m_opened; }

 private:
  static constexpr std::string_view kHexField = "\"hex\":\"";
  FloodShower m_shower;
  std::string m_head;  // the output up to the open's status line
  long m_units = 0;
  size_t m_match = 0;
  bool m_inHex = false;
  bool m_opened = false;
};

// A pseudo-terminal written as fast as it takes for kOfferMs, shown by the shower;
// a reader thread counts what comes out. Reports the MB shown per second, the
// shower's peak memory, its CPU seconds and CPU seconds per MB shown.
void SerialFlood(benchmark::State& state, FloodShower shower) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("openpty failed");
    return;
  }
  // Raw: every byte passes as it is, as the serial link sets the port.
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  int toCli[2], fromCli[2];
  if (pipe2(toCli, O_CLOEXEC) != 0 || pipe2(fromCli, O_CLOEXEC) != 0) {
    state.SkipWithError("pipe failed");
    return;
  }
  std::vector<std::string> args;
  if (shower == FloodShower::Xxd) {
    args = {"/usr/bin/xxd", "-p"};
  } else {
    args = {ONDREL_CLI_PATH, "--page", "Hexadecimal", "--serial", ttyname(slave), "--json"};
    if (shower == FloodShower::CliCompact) args.insert(args.end(), {"--lines", "compact"});
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, shower == FloodShower::Xxd ? slave : toCli[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromCli[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t cli = -1;
  const int spawned = posix_spawn(&cli, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(toCli[0]);
  close(fromCli[1]);
  if (spawned != 0) {
    state.SkipWithError("the shower did not start");
    return;
  }

  OutputCounter counter(shower);
  std::atomic<long> shown{0};
  std::atomic<bool> opened{counter.opened()};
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
  close(toCli[1]);                                     // standard input ends: the program ends
  if (shower == FloodShower::Xxd) kill(cli, SIGTERM);  // xxd reads the device until told
  rusage usage{};
  int status = 0;
  const pid_t ended = wait4(cli, &status, 0, &usage);
  reader.join();
  close(fromCli[0]);
  close(master);
  close(slave);
  if (written == 0 || ended != cli) {
    state.SkipWithError("the shower did not open the port");
    return;
  }
  const double cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  const double shownMB = static_cast<double>(shown.load()) / 1e6;
  state.counters["written_MB"] = static_cast<double>(written) / 1e6;
  state.counters["shown_MB"] = shownMB;
  state.counters["shown_MB_per_s"] = seconds > 0 ? shownMB / seconds : 0;
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["cli_cpu_s"] = cpuSeconds;
  state.counters["cpu_s_per_MB"] = shownMB > 0 ? cpuSeconds / shownMB : 0;
}

void BM_SerialFloodHexCli(benchmark::State& state) { SerialFlood(state, FloodShower::CliFull); }
void BM_SerialFloodHexCliCompact(benchmark::State& state) { SerialFlood(state, FloodShower::CliCompact); }
void BM_SerialFloodXxd(benchmark::State& state) { SerialFlood(state, FloodShower::Xxd); }
BENCHMARK(BM_SerialFloodHexCli)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialFloodHexCliCompact)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialFloodXxd)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
