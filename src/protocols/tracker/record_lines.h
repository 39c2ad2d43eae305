#pragma once
// Text records on a byte stream (serial port, TCP): a record ends at a carriage
// return, a line feed, or the two as a pair (CR LF is one end, also when a read falls
// between them), so a record split across reads is joined and two in one read are
// both handed on. Datagram links do not come here: each datagram is one record as it
// stands.
//
// Overflow rule: a line longer than Capacity is dropped whole, up to its line end,
// and counted; the next line is read normally.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/reassembly_buffer.h"

namespace ondrel {

template <size_t Capacity>
class RecordLines {
 public:
  // Calls onLine(text) for every line completed by bytes, without its line end.
  template <typename OnLine>
  void Feed(std::string_view bytes, OnLine&& onLine) {
    if (m_afterCr && !bytes.empty() && bytes.front() == '\n') bytes.remove_prefix(1);  // the LF of a CR LF
    m_afterCr = false;
    while (!bytes.empty()) {
      const size_t end = bytes.find_first_of("\r\n");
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
      ++m_lineEnds;
      const bool cr = bytes[end] == '\r';
      bytes.remove_prefix(end + 1);
      if (cr) {
        if (bytes.empty()) {
          m_afterCr = true;  // its LF may open the next read
        } else if (bytes.front() == '\n') {
          bytes.remove_prefix(1);
        }
      }
    }
  }
  // Forgets a partial line (the link changed, or the page was away and the bytes
  // between are lost to it).
  void Clear() {
    m_line.Clear();
    m_skipping = false;
    m_afterCr = false;
  }
  bool HoldsPartialLine() const { return !m_line.empty() || m_skipping; }
  uint64_t LineEnds() const { return m_lineEnds; }
  uint64_t DroppedBytes() const { return m_droppedBytes; }
  uint64_t OverlongLines() const { return m_overlongLines; }

 private:
  ReassemblyBuffer<Capacity> m_line{OverflowRule::kRejectNew};
  bool m_skipping = false;  // inside an overlong line, until its line end
  bool m_afterCr = false;   // the last byte fed was a CR that ended a line
  uint64_t m_lineEnds = 0;
  uint64_t m_droppedBytes = 0;
  uint64_t m_overlongLines = 0;
};

}  // namespace ondrel
