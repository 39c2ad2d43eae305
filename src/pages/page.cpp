#include "pages/page.h"

namespace ondrel {

Window& Page::CreateWindow(PageHost& host) {
  m_tickWanted = false;
  m_window = std::make_unique<Window>(Template());
  OnInitDialog(host);
  return *m_window;
}

void Page::DestroyWindow() {
  m_tickWanted = false;
  m_window.reset();
}

void Page::ShowAtNextTick() {
  if (m_window == nullptr) return;
  m_tickWanted = true;
  m_window->WantTick();
}

void Page::DisplayTick(PageHost& host) {
  if (!m_tickWanted || m_window == nullptr) return;
  m_tickWanted = false;
  OnDisplayTick(host);
}

}  // namespace ondrel
