#include "pages/page.h"

namespace ondrel {

Window& Page::CreateWindow(PageHost& host) {
  m_window = std::make_unique<Window>(Template());
  OnInitDialog(host);
  return *m_window;
}

void Page::DestroyWindow() { m_window.reset(); }

}  // namespace ondrel
