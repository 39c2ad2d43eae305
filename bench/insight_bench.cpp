// Link statistics on the headless receive path: the "Free D" page on its UDP link, as
// ondrel-cli runs it, offered FreeD datagrams at a fixed rate from a sender thread on
// 127.0.0.1, once with statistics off and once on, in the same run (each receiver in a
// process of its own). Reports the loss of each and the receiving thread's CPU time
// per datagram; stats_cpu_ratio is on over off (the goal: 0 loss, at most 1.10). The
// statistics are read at every display tick, as the window reads them.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <thread>

#include "child_process.h"
#include "pages/page_table.h"
#include "shell/main_dialog.h"
#include "udp_offer.h"

namespace {

using ondrel::bench::CpuPerDatagram;
using ondrel::bench::InChild;
using ondrel::bench::LossPercent;
using ondrel::bench::OfferFreed;
using ondrel::bench::RunUntilQuiet;
using ondrel::bench::Spacing;
using ondrel::bench::ThreadCpuMicros;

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
  std::thread sender([&] { offered = OfferFreed(port, rate, Spacing::Bursty, nullptr); });
  const double cpuBefore = ThreadCpuMicros();
  RunUntilQuiet(received, offered);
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
