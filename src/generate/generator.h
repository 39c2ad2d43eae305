#pragma once
// Generators: a moving, plausible stream for each protocol Ondrel reads, built on the
// encoders beside the decoders, so that a receiver can be tested without the rig.
//
// Deterministic: message n is a function of the parameters and n alone. Time within
// the stream is t = n / rate seconds, where rate is the nominal message rate (the rate
// the stream is sent at, or kNominalRate when it is sent as fast as possible), so a
// sweep looks the same at any pace.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/decoder.h"

namespace ondrel {

// One numeric parameter: its name (as in --param name=value), default, allowed range
// and a few words of help.
struct GeneratorParam {
  std::string_view name;
  double defaultValue;
  double min;
  double max;
  std::string_view help;
};

// A parameter set after the defaults were applied; every name is one of the
// generator's own.
class GeneratorValues {
 public:
  double Get(std::string_view name) const;
  int Int(std::string_view name) const { return static_cast<int>(Get(name)); }
  double Rate() const { return m_rate; }

 private:
  friend std::optional<GeneratorValues> ResolveGeneratorValues(std::string_view, const std::vector<std::string>&,
                                                               double, std::string&);
  std::map<std::string, double, std::less<>> m_values;
  double m_rate = 0;
};

class Generator {
 public:
  virtual ~Generator() = default;
  // The bytes of message n: one datagram, or one write on a stream.
  virtual std::string Message(uint64_t n) const = 0;
  // Bytes sent once after the last message, for decoders that see the end of a frame
  // only when the next one starts (empty for most).
  virtual std::string Trailer() const { return {}; }
  // Whether the far end answers each message (the 9-pin controller).
  virtual bool ExpectsReplies() const { return false; }
};

// Checks what a device answers to each message: the 9-pin controller's replies.
class ReplyChecker {
 public:
  enum class Verdict { Pending, Good, Bad };
  virtual ~ReplyChecker() = default;
  // Starts the reply to message n: anything still buffered from before is stray.
  virtual void Expect(uint64_t n) = 0;
  // Bytes that arrived; Good or Bad once the reply to the expected message is complete.
  // Not a stream decoder: one verdict per command, and what follows a whole reply
  // before the next command belongs to nothing.
  virtual Verdict Feed(ByteSpan bytes) = 0;
  // The wait is over without a verdict: a part-reply is bad (true), none is missing (false).
  virtual bool PartialAtTimeout() const = 0;
};

struct GeneratorInfo {
  std::string_view name;
  std::string_view description;  // one line, for the usage text
  std::vector<GeneratorParam> params;
};

// The stream time base when none is given: also the default rate of ondrel-cli.
inline constexpr double kNominalRate = 25.0;

// Every generator, in the order the usage text lists them.
const std::vector<GeneratorInfo>& GeneratorTable();
const GeneratorInfo* FindGenerator(std::string_view name);

// Applies the defaults and then each "name=value" of params; rate is the message rate
// (0 or below: kNominalRate). On failure returns nullopt and a one-line reason.
std::optional<GeneratorValues> ResolveGeneratorValues(std::string_view generator,
                                                      const std::vector<std::string>& params, double rate,
                                                      std::string& error);

// The generator of that name with those values (resolved for it).
std::unique_ptr<Generator> MakeGenerator(std::string_view name, const GeneratorValues& values);
// The checker of a generator that expects replies, else null.
std::unique_ptr<ReplyChecker> MakeReplyChecker(std::string_view name, const GeneratorValues& values);

// "NAME  description" lines, then each generator's parameters with their defaults.
std::string GeneratorListText();

}  // namespace ondrel
