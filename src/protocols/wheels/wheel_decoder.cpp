#include "protocols/wheels/wheel_decoder.h"

#include "core/numbers.h"
#include "core/tokenizer.h"

namespace ondrel {

void WheelDecoder::Feed(ByteSpan bytes, RecordSink<WheelRecord> sink) {
  m_counters.bytesIn += bytes.size();
  for (const uint8_t byte : bytes) {
    const char c = static_cast<char>(byte);
    if (IsMarker(c)) {
      WheelRecord record;
      if (CloseRecord(record)) {
        ++m_counters.recordsDecoded;
        sink(record);
      }
      m_text[0] = c;
      m_size = 1;
    } else if (m_size == 0) {
      ++m_counters.bytesDropped;  // no record open
    } else if (m_size < kBufferSize) {
      m_text[m_size++] = c;
    } else {
      ++m_counters.bytesDropped;
      m_truncated = true;
    }
  }
}

bool WheelDecoder::CloseRecord(WheelRecord& record) {
  if (m_size == 0) return false;
  const bool truncated = m_truncated;
  const std::string_view body(m_text.data() + 1, m_size - 1);
  m_size = 0;
  m_truncated = false;
  if (truncated) {
    ++m_overlong;
    ++m_counters.recordsBad;
    return false;
  }
  return ParseBody(body, record);
}

bool WheelDecoder::ParseBody(std::string_view body, WheelRecord& record) {
  Tokenizer tokens(body, kDelimiters);
  std::string_view token;
  if (!tokens.Next(token)) {
    ++m_empty;
    ++m_counters.recordsBad;
    return false;
  }
  record.sequence = LeadingInt(token);
  // In 64 bits: a sequence near the int limits must not overflow the difference.
  int64_t step = static_cast<int64_t>(record.sequence) - m_lastSequence;
  if (step < 0) step += 60;
  m_lastSequence = record.sequence;
  if (step == 0) {
    ++m_repeats;
    ++m_counters.recordsBad;
    return false;
  }
  while (record.valueCount < WheelRecord::kValueCount && tokens.Next(token)) {
    if (token.front() == '\r' || token.front() == '\n' || IsMarker(token.front())) break;
    record.values[record.valueCount++] = ToFloat32(LeadingDouble(token));
  }
  if (record.valueCount == 0) {
    ++m_empty;
    ++m_counters.recordsBad;
    return false;
  }
  return true;
}

}  // namespace ondrel
