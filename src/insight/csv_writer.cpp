#include "insight/csv_writer.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "insight/number_text.h"

namespace ondrel {
namespace {

// A cell with a comma, a quote or a line end goes in quotes, its quotes doubled.
void AppendCell(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out.push_back('"');
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

std::string CsvWriter::Header(std::span<const FieldInfo> fields) {
  std::string header = "time_s";
  for (const FieldInfo& field : fields) {
    header.push_back(',');
    std::string name(field.name);
    if (!field.unit.empty()) name.append(" (").append(field.unit).append(")");
    AppendCell(header, name);
  }
  return header;
}

Status CsvWriter::Open(const std::string& path, std::span<const FieldInfo> fields) {
  Close();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    const int error = errno;
    return Status::Failure(error, "cannot create " + path + ": " + std::strerror(error));
  }
  m_file = file;
  m_path = path;
  m_fields = fields.size();
  m_rows = 0;
  m_failed = false;
  m_pending = Header(fields) + "\n";
  return {};
}

void CsvWriter::Row(uint64_t us, std::span<const double> values) {
  if (m_file == nullptr || m_failed) return;
  // Seconds with six decimals from whole microseconds: no rounding of a double.
  m_pending.append(std::to_string(us / 1'000'000)).push_back('.');
  const std::string micro = std::to_string(us % 1'000'000);
  m_pending.append(6 - micro.size(), '0').append(micro);
  for (size_t i = 0; i < m_fields; ++i) {
    m_pending.push_back(',');
    if (i < values.size() && std::isfinite(values[i])) AppendNumber(m_pending, values[i]);
  }
  m_pending.push_back('\n');
  ++m_rows;
  if (m_pending.size() >= kFlushBytes) Flush();
}

std::optional<std::string> CsvWriter::Flush() {
  if (m_file == nullptr || m_failed || m_pending.empty()) return std::nullopt;
  const bool written =
      std::fwrite(m_pending.data(), 1, m_pending.size(), m_file) == m_pending.size() && std::fflush(m_file) == 0;
  const int error = errno;
  m_pending.clear();
  if (written) return std::nullopt;
  m_failed = true;  // said once; the rest would fail the same way
  return "CSV " + m_path + ": write failed: " + std::strerror(error);
}

std::optional<std::string> CsvWriter::Close() {
  if (m_file == nullptr) return std::nullopt;
  std::optional<std::string> failure = Flush();
  if (std::fclose(m_file) != 0 && !failure && !m_failed) {
    failure = "CSV " + m_path + ": write failed: " + std::strerror(errno);
  }
  m_file = nullptr;
  return failure;
}

}  // namespace ondrel
