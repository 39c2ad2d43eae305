#pragma once
// Not built yet: an empty page that consumes every chunk.
#include "pages/page.h"

namespace ondrel {

class OscOutView : public Page {
 public:
  int Id() const override { return 148; }
  const DialogTemplate& Template() const override;
  void OnData(PageHost&, char*, int) override {}
};

}  // namespace ondrel
