// Art-Net timecode datagrams and the reader's BCD records: any bytes parse without
// harm, and the record stream gives the same records whole or cut.
#include <string>

#include "core/format.h"
#include "fuzz_support.h"
#include "protocols/timecode/timecode_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string datagram = in.ConsumeRandomLengthString(64);
  const std::vector<uint8_t> exact(datagram.begin(), datagram.end());  // ASan sees a read past it
  const auto art = ondrel::ParseArtTimecode(exact);
  (void)ondrel::ArtTimecodeTypeText(art.type);
  (void)ondrel::ParseReaderRecord(exact);
  const std::vector<std::string> records = ondrel::fuzz::DecoderWholeAndCut(
      in, 90, [] { return ondrel::ReaderRecordStream{}; },
      [](const ondrel::Timecode& t) { return ondrel::Format("%u:%u:%u:%u", t.hours, t.minutes, t.seconds, t.frames); });
  ondrel::fuzz::SeedReaches(size, art.status == ondrel::ArtTimecodeStatus::kOk || !records.empty(),
                            "an Art-Net timecode or a reader record");
  return 0;
}
