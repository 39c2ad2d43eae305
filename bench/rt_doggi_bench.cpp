// Real-time output and Doggicam: the decoders alone and with their page's update, per
// frame (or packet) and per 1,024-byte chunk of a stream, with the heap allocations
// counted per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "pages/rig/doggi_view.h"
#include "pages/rig/rt_output_view.h"
#include "protocols/doggicam/doggicam_decoder.h"
#include "protocols/doggicam/doggicam_encoder.h"
#include "protocols/rt_output/rt_output_decoder.h"
#include "protocols/rt_output/rt_output_encoder.h"
#include "recording_host.h"

namespace {

// A rig moving every axis: every value changes from frame to frame.
std::string RtStream(int frames) {
  std::string stream;
  for (int i = 0; i < frames; ++i) {
    ondrel::RtFrameWords f;
    for (int k = 0; k < 8; ++k) f.SetFloat(k, -120.0f + 0.37f * static_cast<float>(i) + static_cast<float>(k));
    f.SetFrameCount(static_cast<int16_t>(i));
    f.SetInt(static_cast<uint32_t>(i));
    stream += ondrel::EncodeRtFrame(f);
  }
  return stream;
}

std::string DoggiStream(int packets) {
  std::string stream;
  for (int i = 0; i < packets; ++i) {
    ondrel::DoggiFields f;
    f.focus = static_cast<uint16_t>(1000 + i);
    f.zoom = static_cast<uint16_t>(0xC000 + i);  // marker bytes: escapes
    f.iris = 300;
    f.pan = ondrel::DoggiFields::Count(-90.0 + 0.05 * i);
    f.tilt = ondrel::DoggiFields::Count(10.0 - 0.01 * i);
    f.roll = i;
    f.sled = -i;
    stream += ondrel::EncodeDoggiPacket(f);
  }
  return stream;
}

// A stream cut into chunks of the given size, each in a receive-buffer-sized array
// (a page may write one byte past the chunk).
struct Chunk {
  std::vector<char> bytes = std::vector<char>(1025);
  size_t length = 0;
};

std::vector<Chunk> Chunks(const std::string& stream, size_t size) {
  std::vector<Chunk> chunks;
  for (size_t pos = 0; pos < stream.size(); pos += size) {
    Chunk chunk;
    chunk.length = std::min(size, stream.size() - pos);
    std::copy_n(stream.data() + pos, chunk.length, chunk.bytes.begin());
    chunks.push_back(std::move(chunk));
  }
  return chunks;
}

void Report(benchmark::State& state, uint64_t frames, long allocationsBefore) {
  const long allocations = ondrel::bench::Allocations() - allocationsBefore;
  state.SetItemsProcessed(static_cast<int64_t>(frames));
  state.counters["allocs_per_frame"] =
      frames == 0 ? 0.0 : static_cast<double>(allocations) / static_cast<double>(frames);
}

// Decoder alone; chunk size 44 is one 9-axis frame per chunk.
void BM_RtDecode(benchmark::State& state) {
  const auto chunks = Chunks(RtStream(512), static_cast<size_t>(state.range(0)));
  ondrel::RtOutputDecoder decoder;
  ondrel::RtFrame frame;
  uint64_t frames = 0;
  size_t i = 0;
  const long before = ondrel::bench::Allocations();
  for (auto _ : state) {
    const auto& chunk = chunks[i++ % chunks.size()];
    decoder.Feed(reinterpret_cast<const uint8_t*>(chunk.bytes.data()), chunk.length, frame,
                 [&](const ondrel::RtFrame& f) {
                   benchmark::DoNotOptimize(f.velocities);
                   ++frames;
                 });
  }
  Report(state, frames, before);
}
BENCHMARK(BM_RtDecode)->Arg(44)->Arg(1024);

// Decoder and page update: the rows, the frame count and the indicator.
void BM_RtPage(benchmark::State& state) {
  auto chunks = Chunks(RtStream(512), static_cast<size_t>(state.range(0)));
  ondrel::test::RecordingHost host;
  ondrel::RTOutputView page;
  ondrel::Window& win = page.CreateWindow(host);
  size_t i = 0;
  const uint64_t framesBefore = page.Decoder().Frames();
  const long before = ondrel::bench::Allocations();
  long drained = 0;
  for (auto _ : state) {
    auto& chunk = chunks[i++ % chunks.size()];
    page.OnData(host, chunk.bytes.data(), static_cast<int>(chunk.length));
    // The host drains the changes once per tick; its allocations are the host's.
    if (i % 64 == 0) {
      const long start = ondrel::bench::Allocations();
      benchmark::DoNotOptimize(win.TakeChanges());
      drained += ondrel::bench::Allocations() - start;
    }
  }
  Report(state, page.Decoder().Frames() - framesBefore, before + drained);
}
BENCHMARK(BM_RtPage)->Arg(44)->Arg(1024);

void BM_DoggiDecode(benchmark::State& state) {
  const std::string stream = DoggiStream(512);
  const auto chunks = Chunks(stream, state.range(0) == 0 ? stream.size() / 512 : static_cast<size_t>(state.range(0)));
  ondrel::DoggicamDecoder decoder;
  size_t i = 0;
  const long before = ondrel::bench::Allocations();
  for (auto _ : state) {
    const auto& chunk = chunks[i++ % chunks.size()];
    decoder.Feed(reinterpret_cast<const uint8_t*>(chunk.bytes.data()), chunk.length,
                 [&](const ondrel::DoggiPacket& p) { benchmark::DoNotOptimize(p.pan); });
  }
  Report(state, decoder.Packets(), before);
}
// 0: chunks of about one packet; 1024: a datagram's worth.
BENCHMARK(BM_DoggiDecode)->Arg(0)->Arg(1024);

// Decoder and page update with the raw rows and the checksum check on.
void BM_DoggiPage(benchmark::State& state) {
  const std::string stream = DoggiStream(512);
  auto chunks = Chunks(stream, state.range(0) == 0 ? stream.size() / 512 : static_cast<size_t>(state.range(0)));
  ondrel::test::RecordingHost host;
  ondrel::DoggiView page;
  ondrel::Window& win = page.CreateWindow(host);
  win.InputClick(ondrel::DoggiView::kIdRawData);
  win.InputClick(ondrel::DoggiView::kIdValidateChecksum);
  size_t i = 0;
  const long before = ondrel::bench::Allocations();
  long drained = 0;
  for (auto _ : state) {
    auto& chunk = chunks[i++ % chunks.size()];
    host.AdvanceMs(1);
    page.OnData(host, chunk.bytes.data(), static_cast<int>(chunk.length));
    if (i % 64 == 0) {
      const long start = ondrel::bench::Allocations();
      benchmark::DoNotOptimize(win.TakeChanges());
      drained += ondrel::bench::Allocations() - start;
    }
  }
  Report(state, page.Decoder().Packets(), before + drained);
}
BENCHMARK(BM_DoggiPage)->Arg(0)->Arg(1024);

}  // namespace
