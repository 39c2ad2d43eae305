#pragma once
// A page whose protocol is not built yet: an empty template that consumes every chunk.
#include "pages/page.h"

namespace ondrel {

class PlaceholderPage : public Page {
 public:
  explicit PlaceholderPage(int pageId) { m_template.id = pageId; }
  int Id() const override { return m_template.id; }
  const DialogTemplate& Template() const override { return m_template; }
  void OnData(PageHost&, char*, int) override {}

 private:
  DialogTemplate m_template;
};

}  // namespace ondrel
