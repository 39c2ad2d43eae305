#pragma once
// Text records on a byte stream (serial port, TCP): a record ends at its line feed,
// so a record split across reads is joined and two in one read are both handed on.
// Datagram links do not come here: each datagram is one record as it stands.
//
// Overflow rule: a line longer than Capacity is dropped whole, up to its line feed,
// and counted; the next line is read normally.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/reassembly_buffer.h"

namespace ondrel {

template <size_t Capacity>
class RecordLines {
 public:
  // Calls onLine(text) for every line completed by bytes, without its line feed.
  template <typename OnLine>
  void Feed(std::string_view bytes, OnLine&& onLine) {
    while (!bytes.empty()) {
      const size_t end = bytes.find('\n');
      const std::string_view part = bytes.substr(0, end);
      if (m_skipping) {
        m_droppedBytes += part.size();
      } else if (part.size() > m_line.space()) {
        m_droppedBytes += m_line.size() + part.size();
        m_line.Clear();
        m_skipping = true;
        ++m_overlongLines;
      } else {
        m_line.Append(part.data(), part.size());
      }
      if (end == std::string_view::npos) return;
      if (!m_skipping) onLine(m_line.view());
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
  uint64_t DroppedBytes() const { return m_droppedBytes; }
  uint64_t OverlongLines() const { return m_overlongLines; }

 private:
  ReassemblyBuffer<Capacity> m_line{OverflowRule::kRejectNew};
  bool m_skipping = false;  // inside an overlong line, until its line feed
  uint64_t m_droppedBytes = 0;
  uint64_t m_overlongLines = 0;
};

}  // namespace ondrel
