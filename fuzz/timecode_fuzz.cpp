// Art-Net timecode datagrams and the reader's BCD records: any bytes parse without
// harm, and the record stream counts the same records whole or cut.
#include <tuple>

#include "fuzz_support.h"
#include "protocols/timecode/timecode_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string datagram = in.ConsumeRandomLengthString(64);
  const auto art = ondrel::ParseArtTimecode(reinterpret_cast<const uint8_t*>(datagram.data()), datagram.size());
  (void)ondrel::ArtTimecodeTypeText(art.type);
  (void)ondrel::ParseReaderRecord(reinterpret_cast<const uint8_t*>(datagram.data()), datagram.size());
  const auto seen = ondrel::fuzz::WholeAndCut<ondrel::ReaderRecordStream>(
      in, 90, [] { return ondrel::ReaderRecordStream{}; },
      [](ondrel::ReaderRecordStream& s, const uint8_t* bytes, size_t n) { (void)s.Feed(bytes, n); },
      [](const ondrel::ReaderRecordStream& s) { return std::make_tuple(s.RecordCount(), s.DroppedBytes()); });
  ondrel::fuzz::SeedReaches(size, art.status == ondrel::ArtTimecodeStatus::kOk || std::get<0>(seen) > 0,
                            "an Art-Net timecode or a reader record");
  return 0;
}
