#pragma once
// One page's window under strict ids, fed and clicked the way the host does it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "dialog/window.h"
#include "feed_chunk.h"
#include "recording_host.h"

namespace ondrel::test {

template <typename View>
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Window::SetStrictIds(true);
    page.CreateWindow(host);
  }
  void TearDown() override { Window::SetStrictIds(false); }
  void Feed(const std::string& bytes) { FeedChunk(page, host, bytes); }
  void Click(int id) {
    Win().InputClick(id);
    page.OnEvent(host, {id, EventKind::Click});
  }
  Window& Win() { return *page.window(); }

  RecordingHost host;
  View page;
};

// Every labelled control's text and every box's state, for comparing whole screens.
inline std::map<int, std::string> Screen(const Window& win) {
  std::map<int, std::string> screen;
  for (size_t i = 0; i < win.ControlCount(); ++i) {
    const Control& control = win.At(i);
    if (control.id != kNoId) screen[control.id] = control.text + (control.checked ? " [x]" : "");
  }
  return screen;
}

}  // namespace ondrel::test
