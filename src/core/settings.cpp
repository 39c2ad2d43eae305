#include "core/settings.h"

#include <charconv>

#include "core/format.h"

namespace ondrel {
namespace {

// A decimal number of 1 to maxDigits digits, all of text, at most maxValue.
std::optional<uint32_t> StrictDecimal(std::string_view text, size_t maxDigits, uint32_t maxValue) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > maxValue) return std::nullopt;
  return value;
}

}  // namespace

std::optional<AtemDcAddress> ParseAtemDcAddress(std::string_view text) {
  AtemDcAddress address;
  if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
    const auto port = StrictDecimal(text.substr(colon + 1), 5, 65535);
    if (!port || *port == 0) return std::nullopt;
    address.port = static_cast<uint16_t>(*port);
    text = text.substr(0, colon);
  }
  uint32_t ip = 0;
  for (int field = 0; field < 4; ++field) {
    const size_t dot = text.find('.');
    if ((field < 3) == (dot == std::string_view::npos)) return std::nullopt;  // exactly three dots
    const auto value = StrictDecimal(text.substr(0, dot), 3, 255);
    if (!value) return std::nullopt;
    ip = (ip << 8) | *value;
    text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  }
  if (ip == 0) return std::nullopt;  // 0.0.0.0 names no device and reads as "not set"
  address.ip = ip;
  return address;
}

std::string AtemDcAddressText(const Settings& settings) {
  if (!settings.HasAtemDcAddress()) return {};
  const uint32_t ip = settings.atemDcIp;
  return Format("%u.%u.%u.%u:%u", (ip >> 24) & 0xffu, (ip >> 16) & 0xffu, (ip >> 8) & 0xffu, ip & 0xffu,
                static_cast<unsigned>(settings.atemDcPort));
}

namespace {
struct VtrRateName {
  VtrFrameRate rate;
  const char* text;
};
constexpr VtrRateName kVtrRateNames[] = {{VtrFrameRate::k24, "24"},
                                         {VtrFrameRate::k25, "25"},
                                         {VtrFrameRate::k2997Drop, "29.97df"},
                                         {VtrFrameRate::k30, "30"}};
}  // namespace

std::optional<VtrFrameRate> ParseVtrFrameRate(std::string_view text) {
  for (const VtrRateName& name : kVtrRateNames) {
    if (text == name.text) return name.rate;
  }
  return std::nullopt;
}

const char* VtrFrameRateText(VtrFrameRate rate) {
  for (const VtrRateName& name : kVtrRateNames) {
    if (name.rate == rate) return name.text;
  }
  return "25";
}

std::string AtemDcAddressNotSetText() {
  return "DC link address not set: start ondrel or ondrel-cli with --atem-dc IPV4[:PORT] "
         "(the window remembers it)";
}

}  // namespace ondrel
