// The 9-pin controller: the commands an edit controller sends a deck, and the check of
// each reply (framing, checksum, the reply the command calls for).
//
// Message 0 asks the device type, 1 cues up to the cue point, 2 plays; from then on a
// cycle of 40: 38 current-time senses, a stop and a play.
#include <array>
#include <vector>

#include "generate/generators_impl.h"
#include "protocols/vtr/vtr_frame.h"
#include "protocols/vtr/vtr_machine.h"

namespace ondrel::generate_detail {
namespace {

constexpr uint64_t kCycle = 40;

enum class Step { DeviceType, Cue, Play, Stop, TimeSense };

Step StepOf(uint64_t n) {
  if (n == 0) return Step::DeviceType;
  if (n == 1) return Step::Cue;
  if (n == 2) return Step::Play;
  const uint64_t i = (n - 3) % kCycle;
  if (i == kCycle - 2) return Step::Stop;
  if (i == kCycle - 1) return Step::Play;
  return Step::TimeSense;
}

// CMD1 and CMD2 of the reply each command calls for.
std::array<uint8_t, 2> ExpectedReply(Step step) {
  switch (step) {
    case Step::DeviceType: return {0x12, 0x11};
    case Step::TimeSense: return {0x74, 0x04};
    default: return {0x10, 0x01};  // ACK
  }
}

class VtrController : public Generator {
 public:
  explicit VtrController(const GeneratorValues& v) : m_v(v) {}
  std::string Message(uint64_t n) const override {
    switch (StepOf(n)) {
      case Step::DeviceType: return vtr_command::DeviceTypeRequest().str();
      case Step::Cue:
        return vtr_command::CueUpWithData(VtrMachine::ToBcd(m_v.Int("frames")), VtrMachine::ToBcd(m_v.Int("seconds")),
                                          VtrMachine::ToBcd(m_v.Int("minutes")), VtrMachine::ToBcd(m_v.Int("hours")))
            .str();
      case Step::Play: return vtr_command::Play().str();
      case Step::Stop: return vtr_command::Stop().str();
      case Step::TimeSense: return vtr_command::CurrentTimeSense().str();
    }
    return {};
  }
  bool ExpectsReplies() const override { return true; }

 private:
  GeneratorValues m_v;
};

class VtrReplyChecker : public ReplyChecker {
 public:
  void Expect(uint64_t n) override {
    m_expected = ExpectedReply(StepOf(n));
    m_size = 0;
    m_done = false;
  }
  Verdict Feed(ByteSpan bytes) override {
    // A frame is at most kVtrMaxFrame bytes, so it always fits. Bytes after a whole
    // reply, before the next command, belong to nothing: dropped.
    for (size_t i = 0; i < bytes.size() && !m_done; ++i) {
      m_frame[m_size++] = bytes[i];
      const size_t frameLength = VtrFrameLength(m_frame[0]);
      if (m_size < frameLength) continue;
      m_done = true;
      const bool checksumOk = VtrChecksum(m_frame.data(), frameLength - 1) == m_frame[frameLength - 1];
      const bool expected = m_frame[0] == m_expected[0] && m_frame[1] == m_expected[1];
      return checksumOk && expected ? Verdict::Good : Verdict::Bad;
    }
    return Verdict::Pending;
  }
  bool PartialAtTimeout() const override { return !m_done && m_size > 0; }

 private:
  std::array<uint8_t, kVtrMaxFrame> m_frame{};
  size_t m_size = 0;
  bool m_done = false;
  std::array<uint8_t, 2> m_expected{};
};

}  // namespace

std::unique_ptr<Generator> MakeVtrController(const GeneratorValues& v) { return std::make_unique<VtrController>(v); }
std::unique_ptr<ReplyChecker> MakeVtrReplyChecker(const GeneratorValues&) {
  return std::make_unique<VtrReplyChecker>();
}

}  // namespace ondrel::generate_detail
