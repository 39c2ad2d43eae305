#pragma once
// Checks that a decoder's results do not depend on how its input was cut into chunks.
//
// Stream decoders (frames straddle reads): the same bytes are fed whole, byte by byte,
// and in seeded random cuts, each to a fresh decoder; every snapshot must equal the
// whole-stream one.
//
//   test::ExpectChunkIndependent(
//       stream,
//       [] { return RtOutputDecoder(); },                                    // a fresh decoder
//       [](RtOutputDecoder& d, std::string_view chunk) { d.Feed(chunk); },   // one chunk in
//       [](const RtOutputDecoder& d) { return Describe(d); });              // comparable result
//
// The snapshot may be anything with == (a string reads best in a failure, or a struct
// with a defaulted ==); include the decoder's counters in it.
//
// A decoder of the one shape (core/decoder.h) needs only a fresh decoder and how to
// write down one record; its records, in order, and its four counters are compared:
//
//   test::ExpectDecoderChunkIndependent(
//       stream, [] { return RtOutputDecoder(); },
//       [](const RtFrame& f) { return std::to_string(f.frameCount); });
//
// An optional last argument, state(decoder) -> string, adds what else must match
// (bytes still buffered). Each chunk is handed over
// in its own allocation of exactly its size, so ASan reports a decoder reading past it.
//
// Datagram decoders (one chunk is one message, so cuts are not theirs to ignore):
// ExpectDatagramIndependent feeds the same datagrams, in the same order, from an
// allocation of exactly their size, from inside a larger buffer at odd offsets with
// other bytes around them, and through one reused receive buffer that still holds the
// tail of a longer earlier datagram; every snapshot must equal the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/decoder.h"
#include "core/format.h"

namespace ondrel::test {

struct ChunkCuts {
  int randomRuns = 8;      // seeds 1 to randomRuns
  size_t maxChunk = 64;    // random chunks are 1 to maxChunk bytes long
  bool byteByByte = true;  // off only for streams too long to feed a byte at a time
};

namespace chunk_detail {

// The cut positions of one run: chunk ends, ascending, the last one the stream's end.
inline std::vector<size_t> RandomCuts(size_t length, uint32_t seed, size_t maxChunk) {
  // A fixed generator spelled out here, so the cuts are the same with every library.
  uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 1);
  std::vector<size_t> cuts;
  for (size_t at = 0; at < length;) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const size_t chunk = static_cast<size_t>((state >> 33) % (maxChunk == 0 ? 1 : maxChunk)) + 1;
    at = chunk < length - at ? at + chunk : length;
    cuts.push_back(at);
  }
  return cuts;
}

inline std::string DescribeCuts(const std::vector<size_t>& cuts) {
  std::string text;
  for (size_t i = 0; i < cuts.size() && i < 40; ++i) text += (i ? "," : "") + std::to_string(cuts[i]);
  if (cuts.size() > 40) text += ",... (" + std::to_string(cuts.size()) + " chunks)";
  return text;
}

// Hands over bytes in an allocation of exactly their size.
template <typename Decoder, typename Feed>
void FeedExact(Decoder& decoder, Feed& feed, std::string_view bytes) {
  std::unique_ptr<char[]> copy(new char[bytes.size() ? bytes.size() : 1]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  feed(decoder, std::string_view(copy.get(), bytes.size()));
}

}  // namespace chunk_detail

template <typename Make, typename Feed, typename Snapshot>
void ExpectChunkIndependent(std::string_view stream, Make make, Feed feed, Snapshot snapshot, ChunkCuts options = {}) {
  auto wholeDecoder = make();
  chunk_detail::FeedExact(wholeDecoder, feed, stream);
  const auto whole = snapshot(wholeDecoder);

  auto runCuts = [&](const std::string& name, const std::vector<size_t>& cuts) {
    SCOPED_TRACE(name + ": cuts at " + chunk_detail::DescribeCuts(cuts));
    auto decoder = make();
    size_t from = 0;
    for (size_t to : cuts) {
      chunk_detail::FeedExact(decoder, feed, stream.substr(from, to - from));
      from = to;
    }
    EXPECT_EQ(snapshot(decoder), whole);
  };
  if (options.byteByByte) {
    std::vector<size_t> cuts;
    for (size_t i = 1; i <= stream.size(); ++i) cuts.push_back(i);
    runCuts("byte by byte", cuts);
  }
  for (int seed = 1; seed <= options.randomRuns; ++seed) {
    runCuts("seed " + std::to_string(seed),
            chunk_detail::RandomCuts(stream.size(), static_cast<uint32_t>(seed), options.maxChunk));
  }
}

// The counters as one line, for a snapshot.
inline std::string DescribeCounters(const DecoderCounters& c) {
  return Format("in %llu decoded %llu bad %llu dropped %llu", static_cast<unsigned long long>(c.bytesIn),
                static_cast<unsigned long long>(c.recordsDecoded), static_cast<unsigned long long>(c.recordsBad),
                static_cast<unsigned long long>(c.bytesDropped));
}

namespace chunk_detail {
struct NoState {
  template <typename Decoder>
  std::string operator()(const Decoder&) const {
    return {};
  }
};
}  // namespace chunk_detail

template <typename Make, typename Describe, typename State = chunk_detail::NoState>
void ExpectDecoderChunkIndependent(std::string_view stream, Make make, Describe describe, ChunkCuts options = {},
                                   State state = {}) {
  using Decoder = decltype(make());
  static_assert(StreamDecoder<Decoder>);
  struct Fed {
    Decoder decoder;
    std::string records;
  };
  ExpectChunkIndependent(
      stream,
      [&make] {
        return Fed{make(), {}};
      },
      [&describe](Fed& fed, std::string_view chunk) {
        fed.decoder.Feed(AsBytes(chunk),
                         [&](const typename Decoder::Record& record) { fed.records += describe(record) + "|"; });
      },
      [&state](const Fed& fed) {
        return fed.records + "\n" + DescribeCounters(fed.decoder.Counters()) + " " + state(fed.decoder);
      },
      options);
}

template <typename Make, typename Feed, typename Snapshot>
void ExpectDatagramIndependent(const std::vector<std::string>& datagrams, Make make, Feed feed, Snapshot snapshot) {
  auto exactDecoder = make();
  for (const std::string& datagram : datagrams) chunk_detail::FeedExact(exactDecoder, feed, datagram);
  const auto exact = snapshot(exactDecoder);

  for (size_t offset : {1u, 3u, 7u}) {
    SCOPED_TRACE("inside a larger buffer at offset " + std::to_string(offset));
    auto decoder = make();
    for (const std::string& datagram : datagrams) {
      std::string buffer(offset, '\xA5');
      buffer += datagram;
      buffer += std::string(64, '\x5A');
      feed(decoder, std::string_view(buffer).substr(offset, datagram.size()));
    }
    EXPECT_EQ(snapshot(decoder), exact);
  }
  {
    SCOPED_TRACE("through one reused receive buffer");
    size_t longest = 0;
    for (const std::string& datagram : datagrams) longest = datagram.size() > longest ? datagram.size() : longest;
    std::string receive(longest + 64, '\xC3');  // stale bytes from a longer datagram than any here
    auto decoder = make();
    for (const std::string& datagram : datagrams) {
      std::copy(datagram.begin(), datagram.end(), receive.begin());
      feed(decoder, std::string_view(receive).substr(0, datagram.size()));
    }
    EXPECT_EQ(snapshot(decoder), exact);
  }
}

}  // namespace ondrel::test
