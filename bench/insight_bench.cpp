// Link statistics on the headless receive path: the "Free D" page on its UDP link, as
// ondrel-cli runs it, offered FreeD datagrams at a fixed rate from a sender thread on
// 127.0.0.1, once with statistics off and once on, in the same run (each receiver in a
// process of its own). Reports the loss of each and the receiving thread's CPU time
// per datagram; stats_cpu_ratio is on over off (the goal: 0 loss, at most 1.10). The
// statistics are read at every display tick, as the window reads them.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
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
#include <thread>
#include <vector>

#include "child_process.h"
#include "generated_stream.h"
#include "pages/page_table.h"
#include "shell/main_dialog.h"

namespace {

using ondrel::bench::CpuPerDatagram;
using ondrel::bench::InChild;
using ondrel::bench::LossPercent;

using Clock = std::chrono::steady_clock;
constexpr int kOfferMs = 1500;
constexpr int kQuietEndMs = 100;
constexpr int kLongestTailMs = 3000;
constexpr int kBatch = 32;

double ThreadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// rate datagrams a second for kOfferMs, paced against the clock; how many the kernel took.
long Offer(uint16_t port, int rate) {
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

struct Figures {
  long offered = 0;
  long received = 0;
  long records = 0;  // what the statistics counted (on only)
  double cpuMicros = 0;
};

Figures FreedPath(int rate, bool statistics) {
  Figures figures;
  int argc = 1;
  char name[] = "ondrel_bench";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  if (QCoreApplication::instance() == nullptr) app = std::make_unique<QCoreApplication>(argc, argv);

  ondrel::MainDialogModel dialog;
  dialog.SetStatisticsOn(statistics);
  dialog.OnInitDialog();
  dialog.ShowSelectedPage(ondrel::FindPage("Free D")->tab);
  long received = 0;
  dialog.SetChunkObserver([&received](int, const char*, int, unsigned) { ++received; });
  ondrel::LinkStats last;
  QObject::connect(&dialog, &ondrel::MainDialogModel::RefreshDue, [&] {
    dialog.MainWindow().TakeChanges();
    if (ondrel::Window* window = dialog.CurrentPage()->window()) benchmark::DoNotOptimize(window->TakeChanges());
    if (statistics) last = dialog.Statistics();
  });
  dialog.SetRemoteAddress(0x7f000001, 0);
  dialog.OpenUdp();
  const uint16_t port = dialog.BoundUdpPort();
  if (port == 0) return figures;

  std::atomic<long> offered{-1};
  std::thread sender([&] { offered = Offer(port, rate); });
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
  if (statistics) figures.records = static_cast<long>(dialog.Statistics().records);
  dialog.CloseLinks();
  figures.offered = offered.load();
  figures.received = received;
  return figures;
}

void BM_InsightStatsFreedUdp(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  Figures off, on;
  for (auto _ : state) {
    off = InChild<Figures>([rate] { return FreedPath(rate, false); });
    on = InChild<Figures>([rate] { return FreedPath(rate, true); });
  }
  if (off.received == 0 || on.received == 0) {
    state.SkipWithError("nothing arrived");
    return;
  }
  state.counters["off_loss_pct"] = LossPercent(off);
  state.counters["off_cpu_us"] = CpuPerDatagram(off);
  state.counters["on_loss_pct"] = LossPercent(on);
  state.counters["on_cpu_us"] = CpuPerDatagram(on);
  state.counters["on_records"] = static_cast<double>(on.records);  // the statistics saw every datagram
  state.counters["stats_cpu_ratio"] = CpuPerDatagram(on) / CpuPerDatagram(off);
}
BENCHMARK(BM_InsightStatsFreedUdp)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
