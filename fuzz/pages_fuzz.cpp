// Feeds arbitrary bytes to every page on show, split into chunks as the receive path
// would hand them over. Any crash, overrun or undefined behaviour is a finding.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pages/page_table.h"
#include "recording_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ondrel::test::RecordingHost host;
  static ondrel::PageSet pages;
  if (size < 1) return 0;
  // The first byte picks the page and the chunk size; the rest is the stream.
  const size_t tab = data[0] % ondrel::kPageCount;
  const size_t chunkSize = (data[0] & 0x80) ? 1024 : 90;
  ondrel::Page* page = pages.ByTab(static_cast<int>(tab));
  page->CreateWindow(host);
  std::vector<char> buffer(1025);
  for (size_t offset = 1; offset < size; offset += chunkSize) {
    const size_t length = std::min(chunkSize, size - offset);
    std::memcpy(buffer.data(), data + offset, length);
    page->OnData(host, buffer.data(), static_cast<int>(length));
  }
  page->window()->TakeChanges();
  page->DestroyWindow();
  return 0;
}
