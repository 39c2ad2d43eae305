// Every page with fresh state per input: receive chunks (stream reads of up to 90
// bytes or datagrams of up to 1024) interleaved with the user's control events,
// written into the page's window first as the hosts do, wake-ups and tab switches.
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "pages/page_table.h"
#include "recording_host.h"

namespace {

using ondrel::ControlKind;
using ondrel::EventKind;

void UserEvent(ondrel::Page& page, ondrel::PageHost& host, FuzzedDataProvider& in) {
  ondrel::Window* window = page.window();
  if (window == nullptr || window->ControlCount() == 0) return;
  const ondrel::Control& control = window->At(in.ConsumeIntegralInRange<size_t>(0, window->ControlCount() - 1));
  const int id = control.id;
  switch (control.kind) {
    case ControlKind::Button:
    case ControlKind::CheckBox:
    case ControlKind::Radio:
      window->InputClick(id);
      page.OnEvent(host, {id, EventKind::Click});
      break;
    case ControlKind::Edit:
    case ControlKind::IpAddress:
      window->InputText(id, in.ConsumeRandomLengthString(40));
      page.OnEvent(host, {id, EventKind::TextChanged});
      break;
    case ControlKind::Combo:
    case ControlKind::List:
      window->InputSelection(id, in.ConsumeIntegralInRange<int>(-1, static_cast<int>(control.items.size())));
      page.OnEvent(host, {id, EventKind::SelectionChanged});
      break;
    case ControlKind::Slider:
      window->InputPos(id, in.ConsumeIntegral<int16_t>());
      page.OnEvent(host, {id, in.ConsumeBool() ? EventKind::SliderMoved : EventKind::SliderReleased});
      break;
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  ondrel::test::RecordingHost host;  // fresh per input, as are the pages
  host.serialOpen = in.ConsumeBool();
  host.tcpOpen = in.ConsumeBool();
  host.captureUdp = true;
  auto pages = std::make_unique<ondrel::PageSet>();
  ondrel::Page* page = pages->ByTab(in.ConsumeIntegralInRange<int>(0, ondrel::kPageCount - 1));
  page->CreateWindow(host);
  const bool datagrams = in.ConsumeBool();
  std::vector<char> buffer(1025);
  size_t chunks = 0;
  for (int step = 0; step < 256 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
      case 0: UserEvent(*page, host, in); break;
      case 1: {  // another tab and back: the window comes back fresh, the page keeps its state
        page->window()->TakeChanges();
        page->OnHide(host);
        page->DestroyWindow();
        page = pages->ByTab(in.ConsumeIntegralInRange<int>(0, ondrel::kPageCount - 1));
        page->CreateWindow(host);
        break;
      }
      case 2:
        host.AdvanceMs(in.ConsumeIntegralInRange<uint64_t>(0, 5000));
        if (page->SupportsStopAll() && in.ConsumeBool()) page->StopAll(host);
        break;
      case 3:  // a wake-up the page asked for comes due
        if (!host.wakeUps.empty()) {
          host.AdvanceMs(host.wakeUps.back());
          host.wakeUps.clear();
          page->OnTimer(host);
        }
        page->DisplayTick(host);  // the host's display tick falls between any two chunks
        break;
      default: {
        const std::string chunk = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(1, datagrams ? 1024 : 90));
        if (chunk.empty()) break;
        std::memcpy(buffer.data(), chunk.data(), chunk.size());
        page->OnData(host, buffer.data(), static_cast<int>(chunk.size()));
        ++chunks;
        break;
      }
    }
  }
  ondrel::fuzz::SeedReaches(size, chunks > 0, "a chunk handed to a page");
  page->DisplayTick(host);
  page->window()->TakeChanges();
  page->DestroyWindow();
  return 0;
}
