#pragma once
// A page without controls: it consumes every chunk and shows nothing.
#include "pages/page.h"

namespace ondrel {

class MiscView : public Page {
 public:
  static constexpr int kPageId = 141;
  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnData(PageHost&, char*, int) override {}
};

}  // namespace ondrel
