// FreeD: the cost of one message, decoded alone and decoded with the page's update
// (thirteen texts, eight bars), and with the page log on (a line flushed per message).
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "generated_stream.h"
#include "pages/rig/freed_view.h"
#include "protocols/freed/freed_decoder.h"
#include "recording_host.h"
#include "temp_dir.h"

namespace {

// A camera head on the move, each message in a receive buffer of its own.
std::vector<std::array<char, 1025>> MovingHead(size_t count) {
  const std::vector<std::string> messages = ondrel::bench::GeneratedMessages("freed", count);
  std::vector<std::array<char, 1025>> chunks(messages.size());
  for (size_t i = 0; i < messages.size(); ++i) messages[i].copy(chunks[i].data(), messages[i].size());
  return chunks;
}

void BM_FreedDecode(benchmark::State& state) {
  const auto chunks = MovingHead(64);
  size_t i = 0;
  for (auto _ : state) {
    const auto& chunk = chunks[i++ % chunks.size()];
    benchmark::DoNotOptimize(ondrel::ParseFreed(ondrel::AsBytes(chunk.data(), 29)));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreedDecode);

// Messages through the page on show; with logOn, "File Log All Values" is checked first.
void RunPageMessages(benchmark::State& state, bool logOn) {
  auto chunks = MovingHead(64);
  ondrel::test::RecordingHost host;
  ondrel::FreedView page;
  ondrel::Window& win = page.CreateWindow(host);
  if (logOn) {
    win.InputClick(ondrel::FreedView::kIdFileLog);
    page.OnEvent(host, {ondrel::FreedView::kIdFileLog, ondrel::EventKind::Click});
  }
  size_t i = 0;
  for (auto _ : state) {
    auto& chunk = chunks[i++ % chunks.size()];
    page.OnData(host, chunk.data(), 29);
    // The host runs the display tick and drains the changes once per tick; here once
    // per 64 messages.
    if (i % 64 == 0) {
      page.DisplayTick(host);
      benchmark::DoNotOptimize(win.TakeChanges());
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FreedPageMessage(benchmark::State& state) { RunPageMessages(state, false); }
BENCHMARK(BM_FreedPageMessage);

void BM_FreedPageMessageLogged(benchmark::State& state) {
  const ondrel::test::ScopedWorkingDirectory workingDirectory;  // the log lands in a directory of its own
  RunPageMessages(state, true);
}
BENCHMARK(BM_FreedPageMessageLogged);

}  // namespace
