#pragma once
// Every received chunk as one list line of hexadecimal byte values.
#include <string>

#include "pages/page.h"

namespace ondrel {

class HexView : public Page {
 public:
  static constexpr int kIdOk = 1;
  static constexpr int kIdList = 1030;
  static constexpr int kMaxBytes = 1023;

  static constexpr int kPageId = 136;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnData(PageHost& host, char* data, int length) override;
  void OnEvent(PageHost& host, const ControlEvent& event) override;

  // The line for n bytes: each as "%2x " then "\n\r", 5 * n characters.
  static std::string HexLine(const unsigned char* bytes, int length);
};

}  // namespace ondrel
