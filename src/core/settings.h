#pragma once
// The program's settings: values a user sets once per machine. The window keeps them
// with QSettings; ondrel-cli takes them as options each run.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel {

constexpr uint16_t kDefaultAtemDcPort = 8898;

struct Settings {
  uint32_t atemDcIp = 0;  // host byte order; 0 = not set
  uint16_t atemDcPort = kDefaultAtemDcPort;
  // An open serial port whose device goes away is reopened when the same path is back.
  bool serialReconnect = true;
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

// The status text shown while the DC link address is unset: what is missing and how
// to set it.
std::string AtemDcAddressNotSetText();

}  // namespace ondrel
