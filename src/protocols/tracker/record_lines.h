#pragma once
// Text records on a byte stream (serial port, TCP): a record ends at its line feed,
// so a record split across reads is joined and two in one read are both handed on.
// Datagram links do not come here: each datagram is one record as it stands.
//
// Overflow rule: a line longer than Capacity is dropped whole, up to its line feed,
// and counted; the next line is read normally.
//
// Counters: every line is handed on (recordsDecoded); an overlong line is recordsBad and
// its bytes (not its line feed) bytesDropped.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/decoder.h"
#include "core/reassembly_buffer.h"

namespace ondrel {

template <size_t Capacity>
class RecordLines {
 public:
  using Record = std::string_view;
  // Hands the sink every line completed by the bytes, without its line feed.
  void Feed(ByteSpan chunk, RecordSink<std::string_view> onLine) {
    m_counters.bytesIn += chunk.size();
    std::string_view bytes = AsText(chunk);
    while (!bytes.empty()) {
      const size_t end = bytes.find('\n');
      const std::string_view part = bytes.substr(0, end);
      if (m_skipping) {
        m_counters.bytesDropped += part.size();
      } else if (part.size() > m_line.space()) {
        m_counters.bytesDropped += m_line.size() + part.size();
        m_line.Clear();
        m_skipping = true;
        ++m_counters.recordsBad;
      } else {
        m_line.Append(part.data(), part.size());
      }
      if (end == std::string_view::npos) return;
      if (!m_skipping) {
        ++m_counters.recordsDecoded;
        onLine(m_line.view());
      }
      m_line.Clear();
      m_skipping = false;
      bytes.remove_prefix(end + 1);
    }
  }
  // Forgets a partial line (the link changed).
  void Clear() {
    m_line.Clear();
    m_skipping = false;
  }
  bool HoldsPartialLine() const { return !m_line.empty() || m_skipping; }
  const DecoderCounters& Counters() const { return m_counters; }

 private:
  ReassemblyBuffer<Capacity> m_line{OverflowRule::kRejectNew};
  bool m_skipping = false;  // inside an overlong line, until its line feed
  DecoderCounters m_counters;
};

static_assert(StreamDecoder<RecordLines<16>>);

}  // namespace ondrel
