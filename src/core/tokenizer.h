#pragma once
// Splits exactly the given bytes at any of a set of delimiter characters, the way
// strtok does: runs of delimiters count as one, leading and trailing delimiters give
// no empty tokens. Unlike strtok it needs no terminating zero, does not write into
// the text, and keeps its place in the object rather than in hidden static state.
// Characters not in the set (a carriage return, say) stay inside the tokens.
#include <cstddef>
#include <string_view>

namespace ondrel {

class Tokenizer {
 public:
  Tokenizer(std::string_view text, std::string_view delimiters) : m_text(text), m_delimiters(delimiters) {}

  // The next token, or false when only delimiters remain.
  bool Next(std::string_view& token) {
    while (m_pos < m_text.size() && IsDelimiter(m_text[m_pos])) ++m_pos;
    if (m_pos >= m_text.size()) return false;
    const size_t start = m_pos;
    while (m_pos < m_text.size() && !IsDelimiter(m_text[m_pos])) ++m_pos;
    token = m_text.substr(start, m_pos - start);
    return true;
  }
  // Where the tokenizer stands: just after the last token returned.
  size_t Position() const { return m_pos; }
  // The text not yet split.
  std::string_view Rest() const { return m_text.substr(m_pos); }

 private:
  bool IsDelimiter(char c) const { return m_delimiters.find(c) != std::string_view::npos; }

  std::string_view m_text;
  std::string_view m_delimiters;
  size_t m_pos = 0;
};

}  // namespace ondrel
