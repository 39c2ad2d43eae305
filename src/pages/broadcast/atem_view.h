#pragma once
// The "Atem" page: one-line text commands for an ATEM vision switcher, sent over the
// TCP link to its DC link bridge, and the start of what the bridge answers.
//
// A switcher on air must never receive a command nobody gave: the transition slider
// sends only while the user moves it, never because it was drawn or shown.
#include <string>

#include "pages/page.h"

namespace ondrel {

class AtemView : public Page {
 public:
  static constexpr int kIdSettings = 1135;
  static constexpr int kIdInput1 = 1275;
  static constexpr int kIdInput2 = 1276;
  static constexpr int kIdInput3 = 1277;
  static constexpr int kIdInput4 = 1278;
  static constexpr int kIdGoLive = 1259;
  static constexpr int kIdGoStill = 1261;
  static constexpr int kIdStill1 = 1262;
  static constexpr int kIdStill2 = 1263;
  static constexpr int kIdStill3 = 1264;
  static constexpr int kIdStill4 = 1265;
  static constexpr int kIdMix = 1266;
  static constexpr int kIdHorizWipe = 1267;
  static constexpr int kIdVertWipe = 1268;
  static constexpr int kIdSetStill1 = 1269;  // to kIdSetStill1 + 3
  static constexpr int kIdResponse = 1273;
  static constexpr int kIdCommand = 1274;
  static constexpr int kIdSlider = 1279;

  static constexpr int kSliderMax = 9999;
  static constexpr size_t kResponseChars = 20;

  static constexpr int kPageId = 147;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnInitDialog(PageHost& host) override;
  void OnData(PageHost& host, char* data, int length) override;
  void OnEvent(PageHost& host, const ControlEvent& event) override;

  // The command a button sends, or nullptr for the buttons that do nothing.
  static const char* CommandFor(int id);

 private:
  // Sends one line; true when all of it went. With the link closed, a box when asked.
  bool SendCommand(PageHost& host, const std::string& line, bool boxWhenClosed);
  void OnSlider(PageHost& host);

  int m_lastSentPos = -1;  // the slider position last sent since the page was shown
};

}  // namespace ondrel
