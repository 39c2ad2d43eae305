#pragma once
// The "VTR" page: a deck that answers a 9-pin controller on the serial port. The deck
// (its transport and counter) lives in the page object, so it keeps running while
// another page is on show; replies go out as soon as each frame is complete.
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
  static constexpr int kIdFast = 1041;     // "<<", speed 5
  static constexpr int kIdReverse = 1042;  // ">>", speed -5

  static constexpr int kPageId = 135;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnData(PageHost& host, char* data, int length) override;
  void OnEvent(PageHost& host, const ControlEvent& event) override;

  const VtrMachine& Machine() const { return m_machine; }

 private:
  VtrMachine m_machine;
};

}  // namespace ondrel
