#pragma once
// The plain terminal: every received chunk becomes one line of the list.
#include "pages/page.h"

namespace ondrel {

class AsciiView : public Page {
 public:
  static constexpr int kIdList = 1005;
  static constexpr int kIdClear = 1011;
  static constexpr int kIdSend = 1132;       // "Goodbye World\n"
  static constexpr int kIdSendHello = 1136;  // "Hello World\n"

  static constexpr int kPageId = 134;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnData(PageHost& host, char* data, int length) override;
  void OnEvent(PageHost& host, const ControlEvent& event) override;
};

}  // namespace ondrel
