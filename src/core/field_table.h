#pragma once
// A page's numeric fields, declared once: statistics, CSV, plots and the UDP stream all
// read this one list, so a page that declares its fields gets all of them.
//
// The shape is a dissector's field table: one row per field with its name, its unit and
// how to read it from the decoded record. A page keeps one static table per record type:
//
//   constexpr FieldTable<FreedMessage, 2> kFields{{{
//       {"Pan", "deg", [](const FreedMessage& m) { return double(m.pan); }},
//       {"Zoom", "", [](const FreedMessage& m) { return double(m.zoom); }},
//   }}};
//
// and, for every decoded record, reads the values into a fixed array and hands them to
// its host (PageHost::RecordDecoded): no allocation per record.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace ondrel {

// What the readers of a page's fields know of each: its name and unit ("" when the
// value has none: a count, a raw number).
struct FieldInfo {
  std::string_view name;
  std::string_view unit;
};

template <typename Record>
struct FieldRow {
  std::string_view name;
  std::string_view unit;
  double (*read)(const Record&);
};

template <typename Record, size_t N>
class FieldTable {
 public:
  static constexpr size_t kCount = N;
  using Values = std::array<double, N>;

  constexpr explicit FieldTable(const std::array<FieldRow<Record>, N>& rows) : m_rows(rows) {
    for (size_t i = 0; i < N; ++i) m_infos[i] = FieldInfo{rows[i].name, rows[i].unit};
  }

  std::span<const FieldInfo> Infos() const { return m_infos; }

  // Every field of record, in table order.
  Values Read(const Record& record) const {
    Values values{};
    for (size_t i = 0; i < N; ++i) values[i] = m_rows[i].read(record);
    return values;
  }

 private:
  std::array<FieldRow<Record>, N> m_rows;
  std::array<FieldInfo, N> m_infos{};
};

}  // namespace ondrel
