#pragma once
// The "VTR" page: a deck that answers a 9-pin controller on the serial port. The deck
// (its transport, counter and frame rate) and its command log live in the page object,
// so they keep running while another page is on show; replies go out as soon as each
// frame is complete.
#include <deque>
#include <optional>
#include <string>

#include "pages/page.h"
#include "protocols/vtr/vtr_machine.h"

namespace ondrel {

class VTRView : public Page {
 public:
  static constexpr int kIdStatus = 1033;
  static constexpr int kIdError = 1034;
  static constexpr int kIdCode = 1035;
  static constexpr int kIdTime = 1036;
  static constexpr int kIdStop = 1037;
  static constexpr int kIdInfo = 1038;
  static constexpr int kIdPlay = 1039;
  static constexpr int kIdRewind = 1041;   // "<<", speed -5
  static constexpr int kIdForward = 1042;  // ">>", speed 5
  static constexpr int kIdRate = 1043;     // frame rate: 24, 25, 29.97 drop-frame, 30
  static constexpr int kIdLog = 1044;      // every command and reply, newest last
  static constexpr size_t kLogLines = 500;

  static constexpr int kPageId = 135;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnInitDialog(PageHost& host) override;
  void OnData(PageHost& host, char* data, int length) override;
  void OnEvent(PageHost& host, const ControlEvent& event) override;

  const VtrMachine& Machine() const { return m_machine; }
  // The tape's time code, frame count and speed after each command received.
  std::span<const FieldInfo> Fields() const override;
  const DecoderCounters* Counters() const override { return &m_machine.FrameCounters(); }
  const std::deque<std::string>& Log() const { return m_log; }
  // Appends one line to the log, in the page object and on show.
  void AddLogLine(std::string line);
  // When the page was first shown or used: the log's times count from it.
  uint64_t OriginMs() const { return m_originMs.value_or(0); }

 private:
  // The rate chosen on the page, else the one in the settings; notes the log's origin.
  void FollowRate(PageHost& host);

  VtrMachine m_machine;
  std::optional<VtrFrameRate> m_chosenRate;
  std::optional<uint64_t> m_originMs;
  std::deque<std::string> m_log;
};

}  // namespace ondrel
