#pragma once
// The program's settings: values a user sets once per machine. The window keeps them
// with QSettings; ondrel-cli takes them as options each run.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel {

constexpr uint16_t kDefaultAtemDcPort = 8898;

// The frame rate the VTR emulator runs its tape counter and reads its time code at.
enum class VtrFrameRate { k24, k25, k2997Drop, k30 };

struct Settings {
  uint32_t atemDcIp = 0;  // host byte order; 0 = not set
  uint16_t atemDcPort = kDefaultAtemDcPort;
  // An open serial port whose device goes away is reopened when the same path is back.
  bool serialReconnect = true;
  VtrFrameRate vtrRate = VtrFrameRate::k25;
  bool HasAtemDcAddress() const { return atemDcIp != 0; }
};

// The ATEM bridge's address as the option --atem-dc takes it: IPV4[:PORT], four
// decimal fields 0 to 255 and a port 1 to 65535 (8898 when left out). Nothing else
// is accepted: no spaces, signs, empty fields or trailing text.
struct AtemDcAddress {
  uint32_t ip = 0;
  uint16_t port = kDefaultAtemDcPort;
};
std::optional<AtemDcAddress> ParseAtemDcAddress(std::string_view text);

// "IPV4:PORT" of the setting, as ParseAtemDcAddress reads it back; empty when unset.
std::string AtemDcAddressText(const Settings& settings);

// The VTR frame rate as --vtr-rate takes it and the settings store it: "24", "25",
// "29.97df" or "30", nothing else.
std::optional<VtrFrameRate> ParseVtrFrameRate(std::string_view text);
const char* VtrFrameRateText(VtrFrameRate rate);

// The status text shown while the DC link address is unset: what is missing and how
// to set it.
std::string AtemDcAddressNotSetText();

}  // namespace ondrel
