#pragma once
// Hands a page one chunk the way the receive path does: in a buffer the size of the
// receive buffer, with room for the terminating byte a page may store at data[length].
// Then the display tick runs, so the window shows what a user sees after this chunk.
#include <initializer_list>
#include <string_view>
#include <vector>

#include "pages/page.h"

namespace ondrel::test {

inline void FeedChunk(Page& page, PageHost& host, std::string_view bytes) {
  std::vector<char> buffer(bytes.begin(), bytes.end());
  buffer.resize(bytes.size() < 1024 ? 1025 : bytes.size() + 1);
  page.OnData(host, buffer.data(), static_cast<int>(bytes.size()));
  page.DisplayTick(host);
}

// Chunks one after the other with no display tick between them, then one tick: what
// a fast stream shows.
inline void FeedChunksThenTick(Page& page, PageHost& host, std::initializer_list<std::string_view> chunks) {
  for (std::string_view bytes : chunks) {
    std::vector<char> buffer(bytes.begin(), bytes.end());
    buffer.resize(bytes.size() < 1024 ? 1025 : bytes.size() + 1);
    page.OnData(host, buffer.data(), static_cast<int>(bytes.size()));
  }
  page.DisplayTick(host);
}

}  // namespace ondrel::test
