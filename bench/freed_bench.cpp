// FreeD: the cost of one message, decoded alone and decoded with the page's update
// (thirteen texts, eight bars), and with the page log on (a line flushed per message).
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "pages/rig/freed_view.h"
#include "protocols/freed/freed_decoder.h"
#include "protocols/freed/freed_encoder.h"
#include "recording_host.h"
#include "temp_dir.h"

namespace {

// A camera head panning and tilting: every field changes from message to message.
std::vector<std::array<char, 1025>> MovingHead(size_t count) {
  std::vector<std::array<char, 1025>> chunks(count);
  for (size_t i = 0; i < count; ++i) {
    ondrel::FreedValues v;
    v.pan = -90.0 + 0.37 * static_cast<double>(i);
    v.tilt = 10.0 - 0.11 * static_cast<double>(i);
    v.roll = 0.01 * static_cast<double>(i);
    v.x = 0.001 * static_cast<double>(i);
    v.y = -0.002 * static_cast<double>(i);
    v.z = 0.3;
    v.zoom = static_cast<int32_t>(1000 + i);
    v.focus = static_cast<int32_t>(2000 - i);
    v.userByte1 = static_cast<uint8_t>(i);
    const ondrel::FreedBytes bytes = ondrel::EncodeFreed(v);
    for (size_t b = 0; b < bytes.size(); ++b) chunks[i][b] = static_cast<char>(bytes[b]);
  }
  return chunks;
}

void BM_FreedDecode(benchmark::State& state) {
  const auto chunks = MovingHead(64);
  ondrel::FreedDecoder decoder;
  size_t i = 0;
  for (auto _ : state) {
    const auto& chunk = chunks[i++ % chunks.size()];
    benchmark::DoNotOptimize(decoder.Decode(reinterpret_cast<const uint8_t*>(chunk.data()), 29));
    benchmark::DoNotOptimize(decoder.Last());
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
