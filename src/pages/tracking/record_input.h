#pragma once
// How a text-record page reads its link: on a stream (serial, TCP) a record ends at its
// line feed and may come in pieces; a datagram is one record as it stands.
#include <cstddef>
#include <string_view>

#include "pages/page_host.h"
#include "protocols/tracker/record_lines.h"

namespace ondrel {

template <size_t Capacity, typename OnRecord>
void FeedRecords(RecordLines<Capacity>& lines, PageHost& host, ByteSpan bytes, OnRecord&& onRecord) {
  if (host.SerialIsOpen() || host.TcpIsOpen()) {
    lines.Feed(bytes, onRecord);
  } else {
    lines.Clear();  // a datagram is a record as it stands
    onRecord(AsText(bytes));
  }
}

}  // namespace ondrel
