#pragma once
// The records of a page as CSV: a header row (time_s, then each field as "Name (unit)",
// or "Name" without a unit) and one row per record. Numbers are written locale-free
// (insight/number_text.h); time_s is seconds with microseconds. Rows wait in memory
// until Flush (the host calls it at each display tick, and a megabyte forces one), so
// a fast stream costs one write a tick. A failed write is said once (Flush returns the
// text) and ends the export: nothing more is written, the link goes on.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "core/field_table.h"
#include "core/result.h"

namespace ondrel {

class CsvWriter {
 public:
  CsvWriter() = default;
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;
  ~CsvWriter() { Close(); }

  // Creates (or empties) path and writes the header row.
  Status Open(const std::string& path, std::span<const FieldInfo> fields);
  bool IsOpen() const { return m_file != nullptr; }
  const std::string& Path() const { return m_path; }
  uint64_t Rows() const { return m_rows; }

  // One record at us microseconds; values beyond the header's fields are left out, and
  // missing ones are empty cells.
  void Row(uint64_t us, std::span<const double> values);
  // Writes what waits. Returns the failure's text the first time a write fails.
  std::optional<std::string> Flush();
  // Flushes and closes; the failure's text when that last write failed.
  std::optional<std::string> Close();

  // The header row's text, without the line end.
  static std::string Header(std::span<const FieldInfo> fields);

 private:
  static constexpr size_t kFlushBytes = 1 << 20;

  std::FILE* m_file = nullptr;
  std::string m_path;
  std::string m_pending;
  size_t m_fields = 0;
  uint64_t m_rows = 0;
  bool m_failed = false;
};

}  // namespace ondrel
