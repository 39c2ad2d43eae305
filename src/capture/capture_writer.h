#pragma once
// Appends records to a capture file (layout in capture_format.h). A record goes
// straight through to the file as it is added, or, deferred, with the others of its
// read round in one write when the round ends: a process killed a moment later
// leaves every record written before it whole, and nothing waits in a buffer of ours
// beyond the round.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture_format.h"

namespace ondrel {

class CaptureWriter {
 public:
  CaptureWriter() = default;
  ~CaptureWriter();
  CaptureWriter(const CaptureWriter&) = delete;
  CaptureWriter& operator=(const CaptureWriter&) = delete;

  // Creates (truncates) path and writes the section header; wallClockUs is the time
  // the first timestamps are counted from. Returns "" or the reason it failed.
  std::string Open(const std::string& path, uint64_t wallClockUs, uint64_t monotonicUs);
  void Close();
  bool IsOpen() const { return m_file != nullptr; }
  const std::string& Path() const { return m_path; }
  uint64_t RecordCount() const { return m_records; }

  // Adds one record (interface blocks for a new link first); record.bytes is not
  // read, bytes is the payload. monotonicUs is the arrival or send time. With defer
  // the record waits for Flush (the records of one read round go in one write);
  // otherwise it is written at once, with anything deferred before it. Returns "" or
  // the reason the write failed; after a failure the file is closed.
  std::string Write(const CaptureInterface& link, const CaptureRecord& record, std::string_view bytes,
                    uint64_t monotonicUs, bool defer = false);
  std::string Write(const CaptureInterface& link, const CaptureRecord& record, uint64_t monotonicUs) {
    return Write(link, record, record.bytes, monotonicUs);
  }
  // Writes the deferred records; "" or the reason it failed.
  std::string Flush();

  // The bytes of a whole file, for tests and seeds: header, interfaces as the records
  // need them, one block per record (record.timeUs is the timestamp).
  static std::string Encode(const std::vector<std::pair<CaptureInterface, CaptureRecord>>& records);

 private:
  // Appends the blocks for one record to out; interfaces grows when the link is new.
  static void AppendRecord(std::string& out, std::vector<CaptureInterface>& interfaces, const CaptureInterface& link,
                           const CaptureRecord& record, std::string_view bytes, uint64_t timestampUs);
  static void AppendSectionHeader(std::string& out);
  std::string WriteThrough(const std::string& bytes);

  std::FILE* m_file = nullptr;
  std::string m_path;
  std::vector<CaptureInterface> m_interfaces;
  std::string m_block;     // the records not yet written; reused
  uint64_t m_pending = 0;  // records in m_block
  uint64_t m_wallStartUs = 0;
  uint64_t m_monotonicStartUs = 0;
  uint64_t m_records = 0;
};

}  // namespace ondrel
