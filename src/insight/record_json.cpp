#include "insight/record_json.h"

#include "insight/number_text.h"

namespace ondrel {
namespace {

void AppendJsonText(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < 0x20 || byte >= 0x7f) {  // each byte one character, as every text here
      out.append("\\u00").push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

}  // namespace

void WriteRecordJson(std::string& out, std::string_view page, std::span<const FieldInfo> fields, uint64_t us,
                     std::span<const double> values) {
  out.clear();
  out.append("{\"timestamp\":").append(std::to_string(us / 1'000'000)).push_back('.');
  const std::string micro = std::to_string(us % 1'000'000);
  out.append(6 - micro.size(), '0').append(micro).push_back(',');
  AppendJsonText(out, page);
  out.append(":{");
  for (size_t i = 0; i < fields.size() && i < values.size(); ++i) {
    if (i > 0) out.push_back(',');
    AppendJsonText(out, fields[i].name);
    out.push_back(':');
    AppendJsonNumber(out, values[i]);
  }
  out.append("}}");
}

}  // namespace ondrel
