// Capture files: any bytes read without harm; a file cut short reads as a prefix of
// the records of the whole; what was read, written again, reads back the same.
#include <string>

#include "capture/capture_reader.h"
#include "capture/capture_writer.h"
#include "fuzz_support.h"

namespace {

bool Same(const ondrel::CaptureRecord& a, const ondrel::CaptureRecord& b) {
  const bool udp = a.link == ondrel::CaptureLink::Udp;
  return a.link == b.link && a.direction == b.direction && a.bytes == b.bytes && a.pageId == b.pageId &&
         a.round == b.round && a.timeUs == b.timeUs && (!udp || (a.peer == b.peer && a.localPort == b.localPort));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // The cut is the input's last eight bytes (integers come from the end); the file is
  // everything before them.
  const size_t cut = in.ConsumeIntegral<size_t>();
  const std::string file = in.ConsumeRemainingBytesAsString();
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  const ondrel::CaptureContents whole = ondrel::ParseCapture(bytes, file.size());
  ondrel::fuzz::SeedReaches(size, !whole.records.empty(), "a replayed record");
  if (whole.error.find('\n') != std::string::npos) ondrel::fuzz::Finding("a message of more than one line");

  const ondrel::CaptureContents part = ondrel::ParseCapture(bytes, file.empty() ? 0 : cut % file.size());
  if (part.records.size() > whole.records.size()) ondrel::fuzz::Finding("a cut file has more records");
  for (size_t i = 0; i < part.records.size(); ++i) {
    if (!Same(part.records[i], whole.records[i])) ondrel::fuzz::Finding("a cut file reads other records");
  }

  std::vector<std::pair<ondrel::CaptureInterface, ondrel::CaptureRecord>> again;
  for (const ondrel::CaptureRecord& record : whole.records) {
    if (record.interfaceId >= whole.interfaces.size()) ondrel::fuzz::Finding("a record on an unknown interface");
    if (whole.interfaces[record.interfaceId].link != record.link) {
      ondrel::fuzz::Finding("a record on another link than its interface");
    }
    // Datagrams longer than IPv4 carries are cut when written: leave them out.
    if (record.bytes.size() > 65535 - ondrel::pcapng::kIpv4UdpHeaderBytes) return 0;
    again.emplace_back(whole.interfaces[record.interfaceId], record);
  }
  const std::string rewritten = ondrel::CaptureWriter::Encode(again);
  const ondrel::CaptureContents reread =
      ondrel::ParseCapture(reinterpret_cast<const uint8_t*>(rewritten.data()), rewritten.size());
  if (!reread.error.empty() || reread.records.size() != whole.records.size()) {
    ondrel::fuzz::Finding("a rewritten capture does not read back whole");
  }
  for (size_t i = 0; i < reread.records.size(); ++i) {
    if (!Same(reread.records[i], whole.records[i])) ondrel::fuzz::Finding("a rewritten capture reads other records");
  }
  return 0;
}
