#pragma once
// The "Wheels" page: hand-wheel records from a text stream. For seven axes it shows
// the position, the velocity since the previous shown record and its magnitude as a bar.
#include <array>

#include "pages/page.h"
#include "protocols/wheels/wheel_decoder.h"

namespace ondrel {

class WheelView : public Page {
 public:
  static constexpr int kAxes = 7;
  static constexpr int kIdRawData = 1002;
  static constexpr int kIdElapsed = 1031;
  static constexpr int kIdSpare = 1056;
  // Axis 1 to 7: vertical bars 0 to 100, position and velocity edits.
  static constexpr std::array<int, kAxes> kIdBars = {1019, 1020, 1021, 1044, 1047, 1050, 1053};
  static constexpr std::array<int, kAxes> kIdPositions = {1022, 1025, 1026, 1045, 1048, 1051, 1054};
  static constexpr std::array<int, kAxes> kIdVelocities = {1027, 1028, 1029, 1046, 1049, 1052, 1055};
  static constexpr int kBarRange = 100;
  // Sequence numbers count modulo this.
  static constexpr int kSequenceModulus = 60;

  static constexpr int kPageId = 132;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnInitDialog(PageHost& host) override;
  void OnData(PageHost& host, char* data, int length) override;

  const WheelDecoder& Decoder() const { return m_decoder; }
  // Each wheel's position and velocity as the page shows them, and the elapsed count.
  std::span<const FieldInfo> Fields() const override;
  const DecoderCounters* Counters() const override { return &m_decoder.Counters(); }

 protected:
  void OnDisplayTick(PageHost& host) override;

 private:
  void Show(PageHost& host, const WheelRecord& record);

  // All of it outlives the window and is reset by nothing.
  WheelDecoder m_decoder;
  int m_previousSequence = 0;
  int m_elapsed = 0;  // counts between the last two records, shown with them
  std::array<float, kAxes> m_position{};
  std::array<float, kAxes> m_velocity{};
};

}  // namespace ondrel
