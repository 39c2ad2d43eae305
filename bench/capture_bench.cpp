// The receive path with recording on beside the same path without it: MainDialogModel on
// the FreeD page, a loopback burst of FreeD datagrams drained as fast as the event
// loop takes them. Recording writes one record per datagram straight to the file;
// the goal is that it costs at most a fifth of the throughput.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <string>
#include <vector>

#include "generated_stream.h"
#include "pages/page_table.h"
#include "pages/rig/freed_view.h"
#include "shell/main_dialog.h"
#include "temp_dir.h"

namespace {

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "ondrel_bench";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

void RunBurst(benchmark::State& state, bool recording) {
  EnsureApplication();
  const ondrel::test::ScopedWorkingDirectory dir;
  ondrel::MainDialogModel dialog;
  dialog.OnInitDialog();
  dialog.ShowSelectedPage(ondrel::FindPageById(ondrel::FreedView::kPageId)->tab);
  size_t received = 0;
  dialog.SetChunkObserver([&](int, const char*, int, unsigned) { ++received; });
  if (recording && !dialog.StartRecording("bench.pcapng")) {
    state.SkipWithError("cannot record");
    return;
  }
  dialog.SetRemoteAddress(0x7f000001, 0);
  dialog.OpenUdp();
  const uint16_t port = dialog.BoundUdpPort();
  const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

  const std::vector<std::string> burst = ondrel::bench::GeneratedMessages("freed", 64);
  size_t expected = 0;
  for (auto _ : state) {
    for (const std::string& datagram : burst) {
      ::sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    expected += burst.size();
    // Drained as fast as the event loop runs the rounds; bounded in case one is lost.
    for (int spin = 0; received < expected && spin < 100000; ++spin) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (received < expected) {
      state.SkipWithError("datagrams lost");
      break;
    }
    if (dialog.CurrentPage()->window() != nullptr)
      benchmark::DoNotOptimize(dialog.CurrentPage()->window()->TakeChanges());
  }
  state.SetItemsProcessed(static_cast<int64_t>(received));
  state.counters["records"] = static_cast<double>(dialog.Recording().records);
  ::close(sender);
  dialog.CloseLinks();
}

void BM_CaptureFreedBurstRecordingOff(benchmark::State& state) { RunBurst(state, false); }
BENCHMARK(BM_CaptureFreedBurstRecordingOff)->UseRealTime();

void BM_CaptureFreedBurstRecordingOn(benchmark::State& state) { RunBurst(state, true); }
BENCHMARK(BM_CaptureFreedBurstRecordingOn)->UseRealTime();

}  // namespace
