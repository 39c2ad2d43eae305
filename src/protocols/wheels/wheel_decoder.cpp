#include "protocols/wheels/wheel_decoder.h"

#include "core/numbers.h"
#include "core/tokenizer.h"

namespace ondrel {

size_t WheelDecoder::Feed(const char* text, size_t length, std::vector<WheelRecord>* records) {
  return FeedInto(text, length, records, nullptr);
}

bool WheelDecoder::ParseWheelRecord(const char* text, size_t length, WheelRecord& newest) {
  return FeedInto(text, length, nullptr, &newest) != 0;
}

size_t WheelDecoder::FeedInto(const char* text, size_t length, std::vector<WheelRecord>* records,
                              WheelRecord* newest) {
  size_t count = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (IsMarker(c)) {
      WheelRecord record;
      if (CloseRecord(record)) {
        ++count;
        if (records != nullptr) records->push_back(record);
        if (newest != nullptr) *newest = record;
      }
      m_text[0] = c;
      m_size = 1;
    } else if (m_size == 0) {
      ++m_dropped;  // no record open
    } else if (m_size < kBufferSize) {
      m_text[m_size++] = c;
    } else {
      ++m_dropped;
      m_truncated = true;
    }
  }
  return count;
}

bool WheelDecoder::CloseRecord(WheelRecord& record) {
  if (m_size == 0) return false;
  const bool truncated = m_truncated;
  const std::string_view body(m_text.data() + 1, m_size - 1);
  m_size = 0;
  m_truncated = false;
  if (truncated) {
    ++m_overlong;
    return false;
  }
  return ParseBody(body, record);
}

bool WheelDecoder::ParseBody(std::string_view body, WheelRecord& record) {
  Tokenizer tokens(body, kDelimiters);
  std::string_view token;
  if (!tokens.Next(token)) {
    ++m_empty;
    return false;
  }
  record.sequence = LeadingInt(token);
  // In 64 bits: a sequence near the int limits must not overflow the difference.
  int64_t step = static_cast<int64_t>(record.sequence) - m_lastSequence;
  if (step < 0) step += 60;
  m_lastSequence = record.sequence;
  if (step == 0) {
    ++m_repeats;
    return false;
  }
  while (record.valueCount < WheelRecord::kValueCount && tokens.Next(token)) {
    if (token.front() == '\r' || token.front() == '\n' || IsMarker(token.front())) break;
    record.values[record.valueCount++] = ToFloat32(LeadingDouble(token));
  }
  if (record.valueCount == 0) {
    ++m_empty;
    return false;
  }
  ++m_decoded;
  return true;
}

}  // namespace ondrel
