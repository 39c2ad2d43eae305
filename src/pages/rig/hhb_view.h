#pragma once
// The "HHB" page: the hand held box's keys, switches, pots, joysticks and encoder
// live from its status packets; its four LCD lines and four LEDs written from the
// page's fields, sliders and check boxes.
//
// Bytes go to the box one at a time about a millisecond apart. The page never waits
// for that: it writes the byte that is due, then asks the host for a wake-up
// (OnTimer) when the next one is.
#include <array>
#include <cstdint>

#include "pages/page.h"
#include "protocols/hhb/hhb_link.h"

namespace ondrel {

class CHHBView : public Page {
 public:
  // Bars.
  static constexpr int kIdPot1 = 1064;
  static constexpr int kIdPot2 = 1065;
  static constexpr int kIdEncoder = 1067;
  static constexpr int kIdJoy1Vertical = 1058;    // analog 4
  static constexpr int kIdJoy1Horizontal = 1059;  // 255 - analog 3
  static constexpr int kIdJoy2Vertical = 1061;    // 255 - analog 6
  static constexpr int kIdJoy2Horizontal = 1062;  // 255 - analog 5
  // LCD line fields, lines 1 to 4.
  static constexpr std::array<int, 4> kLineIds = {1074, 1075, 1077, 1107};
  // LEDs 1 to 4: the slider of the upper-row value, of the lower-row value, and the
  // check box that switches the LED on.
  struct LedControls {
    int upperSlider;
    int lowerSlider;
    int onBox;
  };
  static constexpr std::array<LedControls, 4> kLedIds = {
      {{1108, 1109, 1110}, {1112, 1113, 1118}, {1114, 1115, 1119}, {1116, 1117, 1120}}};
  static constexpr int kLedMax = 7;

  // Keys 1 to 24: button id, status byte (column), bit (row - 1).
  struct KeyBit {
    int id;
    int byte;
    int bit;
  };
  static const std::array<KeyBit, 24> kKeys;
  // Switch radios by bit 0 to 4 (left, bottom, centre, right, top).
  static constexpr std::array<int, 5> kSwitch1Ids = {1099, 1098, 1105, 1100, 1070};
  static constexpr std::array<int, 5> kSwitch2Ids = {1103, 1102, 1106, 1104, 1101};
  static constexpr int kSwitch1Byte = 7;
  static constexpr int kSwitch2Byte = 6;

  static constexpr const char* kSplashLine1 = "Ondrel box check";  // 16 characters
  static constexpr const char* kSplashLine3 = "   HAND HELD BOX";
  // A write the port refused with an error is tried again after this long.
  static constexpr uint32_t kRetryMs = 30;
  // Tries at most this many writes to finish a packet when the page is left.
  static constexpr int kFinishTries = 4 * static_cast<int>(HhbLink::kLcdPacketSize);

  static constexpr int kPageId = 137;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnInitDialog(PageHost& host) override;
  void OnData(PageHost& host, char* data, int length) override;
  void OnEvent(PageHost& host, const ControlEvent& event) override;
  void OnTimer(PageHost& host) override;
  // Finishes, at its pace, a packet that has begun to leave.
  void OnHide(PageHost& host) override;

  const HhbLink& Link() const { return m_link; }
  // Pots, encoder, joysticks, switch positions and keys held of each status packet.
  std::span<const FieldInfo> Fields() const override;
  const DecoderCounters* Counters() const override { return &m_link.Counters(); }
  // The LED values the controls ask for: a cleared box is an LED off.
  static HhbLeds LedsFromControls(const Window& win);

 private:
  void ShowInputs(Window& win);
  void SendLeds(PageHost& host);
  // Writes the byte that is due, if any, and asks for a wake-up for the next one.
  void Pump(PageHost& host);

  HhbLink m_link;
};

}  // namespace ondrel
