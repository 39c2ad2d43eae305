#pragma once
// Hand-wheel records in a text stream.
//
// A record opens with a marker character 'R', 'V' or 'X' and ends where the next
// marker opens the following one:
//   X<sequence> <value 1> ... <value 9>
// The fields are split at any run of the delimiters line feed, space, comma, '?', ';',
// ':', '"', '!', '|', tab and '='; a carriage return is no delimiter. The sequence is
// an integer (atoi), the values decimals (atof) taken as 32-bit floats; the value list
// also ends at a token starting with a carriage return. Values not sent are 0.
//
// Text waits in a 256-character buffer that always starts at the open record's
// marker; text before the first marker is dropped. A record that would outgrow the
// buffer is dropped whole when its end arrives, so decoding resumes at the next marker.
// A record whose sequence repeats the previous record's is not decoded; a record
// without a sequence or without values is not decoded either. Every record is decoded
// in stream order, however the stream is cut into pieces.
//
// Counters: decoded records are handed on (recordsDecoded); records not decoded are
// recordsBad, broken down below (repeats, empty, overlong); text outside a record, or
// beyond the buffer, is bytesDropped.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/decoder.h"

namespace ondrel {

struct WheelRecord {
  static constexpr size_t kValueCount = 9;
  int sequence = 0;
  std::array<float, kValueCount> values{};
  size_t valueCount = 0;  // values read; the rest are 0
};

class WheelDecoder {
 public:
  static constexpr size_t kBufferSize = 256;
  static constexpr std::string_view kDelimiters{"\n ,?;:\"!|\t="};

  static constexpr bool IsMarker(char c) { return c == 'R' || c == 'V' || c == 'X'; }

  using Record = WheelRecord;
  // Takes a piece of text; each record it completes and decodes goes to the sink.
  void Feed(ByteSpan bytes, RecordSink<WheelRecord> sink);
  const DecoderCounters& Counters() const { return m_counters; }

  int LastSequence() const { return m_lastSequence; }
  size_t Buffered() const { return m_size; }
  // The records in recordsBad, by cause.
  uint64_t RepeatCount() const { return m_repeats; }
  uint64_t EmptyCount() const { return m_empty; }        // no sequence or no value
  uint64_t OverlongCount() const { return m_overlong; }  // dropped for outgrowing the buffer

 private:
  // Ends the open record (if any); true and record filled when it decodes.
  bool CloseRecord(WheelRecord& record);
  bool ParseBody(std::string_view body, WheelRecord& record);

  std::array<char, kBufferSize> m_text{};
  size_t m_size = 0;         // 0, or an open record starting with its marker
  bool m_truncated = false;  // the open record lost characters to the full buffer
  int m_lastSequence = -1;
  DecoderCounters m_counters;
  uint64_t m_repeats = 0;
  uint64_t m_empty = 0;
  uint64_t m_overlong = 0;
};

static_assert(StreamDecoder<WheelDecoder>);

}  // namespace ondrel
