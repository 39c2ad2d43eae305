// The OSC writer: an address, up to three tags with their arguments and a capacity
// from the input. Whatever it writes must read back with the same address.
#include <cstring>
#include <list>
#include <vector>

#include "fuzz_support.h"
#include "osc/osc_codec.h"

namespace {

struct Call {
  std::vector<char> buffer;  // exactly the capacity, so a write past it is caught
  std::string address;
  std::string tags;
  std::list<std::string> kept;  // storage for string and blob arguments
  FuzzedDataProvider* in;
};

// Appends one argument per tag (two for a blob) with the type the writer reads for
// it, then writes; three tags at most, each a compile-time step.
template <int Step, typename... Args>
int Write(Call& call, Args... args) {
  if constexpr (Step == 3) {
    return ondrel::OscWriteMessage(call.buffer.data(), call.buffer.size(), call.address.c_str(), call.tags.c_str(),
                                   args...);
  } else {
    if (static_cast<size_t>(Step) >= call.tags.size()) return Write<3>(call, args...);
    FuzzedDataProvider& in = *call.in;
    switch (call.tags[Step]) {
      case 'i': return Write<Step + 1>(call, args..., in.ConsumeIntegral<int32_t>());
      case 'f':
      case 'd': return Write<Step + 1>(call, args..., in.ConsumeFloatingPoint<double>());
      case 'h':
      case 't': return Write<Step + 1>(call, args..., in.ConsumeIntegral<int64_t>());
      case 'm': {
        std::string& bytes = call.kept.emplace_back(in.ConsumeBytesAsString(4));
        bytes.resize(4);
        return Write<Step + 1>(call, args..., static_cast<const char*>(bytes.c_str()));
      }
      case 's': {
        const std::string& text = call.kept.emplace_back(in.ConsumeRandomLengthString(64));
        return Write<Step + 1>(call, args..., static_cast<const char*>(text.c_str()));
      }
      case 'b': {
        const std::string& blob = call.kept.emplace_back(in.ConsumeRandomLengthString(64));
        return Write<Step + 1>(call, args..., static_cast<int32_t>(blob.size()), static_cast<const void*>(blob.data()));
      }
      default:  // no argument: the writer takes none, or stops at an unknown tag
        return Write<Step + 1>(call, args...);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Call call;
  call.in = &in;
  call.buffer.resize(in.ConsumeIntegralInRange<size_t>(1, 256));
  call.address = in.ConsumeRandomLengthString(48);
  call.tags = in.ConsumeRandomLengthString(3);
  const int written = Write<0>(call);
  ondrel::fuzz::SeedReaches(size, written >= 0, "a written message");
  if (written < 0) return 0;
  if (static_cast<size_t>(written) > call.buffer.size() || written % 4 != 0) ondrel::fuzz::Finding("bad length");
  ondrel::OscMessage message;
  if (ondrel::OscParseMessage(message, call.buffer.data(), written) < 0) ondrel::fuzz::Finding("does not read back");
  const std::string address(call.address.c_str());  // up to its first zero, as written
  if (address != ondrel::OscAddress(message)) ondrel::fuzz::Finding("address changed");
  return 0;
}
