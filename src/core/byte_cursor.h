#pragma once
// The position of ByteReader and ByteWriter in their fixed range, and the one rule
// both keep: a field that needs more bytes than remain fails, does not move the
// position, and the failure sticks, so a whole record can be read or written and
// checked once.
#include <cstddef>

namespace ondrel {

class ByteCursor {
 public:
  size_t Position() const { return m_pos; }
  size_t Remaining() const { return m_length - m_pos; }
  // False once any field or skip asked for more bytes than remained.
  bool Ok() const { return m_ok; }
  // True when at least count bytes remain (does not fail the cursor).
  bool Has(size_t count) const { return count <= Remaining(); }

 protected:
  explicit ByteCursor(size_t length) : m_length(length) {}

  // Moves past count bytes; false (and failed) when fewer remain or it failed before.
  bool Take(size_t count) {
    if (!m_ok || count > Remaining()) {
      m_ok = false;
      return false;
    }
    m_pos += count;
    return true;
  }

 private:
  size_t m_length;
  size_t m_pos = 0;
  bool m_ok = true;
};

}  // namespace ondrel
