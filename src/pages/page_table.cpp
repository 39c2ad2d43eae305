#include "pages/page_table.h"

#include <cctype>
#include <charconv>

#include "pages/basic/ascii_view.h"
#include "pages/basic/hex_view.h"
#include "pages/osc/osc_out_view.h"
#include "pages/osc/osc_view.h"
#include "pages/placeholder_page.h"
#include "pages/rig/freed_view.h"
#include "pages/rig/misc_view.h"
#include "pages/tracking/tango_view.h"
#include "pages/tracking/tracker_view.h"

namespace ondrel {

const std::array<PageTableEntry, kPageCount> kPageTable = {{
    {0, "Ascii", kPageAscii, "AsciiView"},
    {1, "VTR", kPageVtr, "VTRView"},
    {2, "Wheels", kPageWheels, "WheelView"},
    {3, "RT Output", kPageRtOutput, "RTOutputView"},
    {4, "Hexadecimal", kPageHex, "HexView"},
    {5, "HHB", kPageHhb, "CHHBView"},
    {6, "Tango", kPageTango, "TangoView"},
    {7, "Free D", kPageFreed, "FreedView"},
    {8, "Misc", kPageMisc, "MiscView"},
    {9, "Tracker", kPageTracker, "TrackerView"},
    {10, "OSC", kPageOsc, "OscView"},
    {11, "Doggi", kPageDoggi, "DoggiView"},
    {12, "Space", kPageSpace, "SpaceballView"},
    {13, "Atem", kPageAtem, "AtemView"},
    {14, "Osc Out", kPageOscOut, "OscOutView"},
    {15, "TC", kPageTimecode, "TimecodeView"},
}};

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

const PageTableEntry* FindPageById(int pageId) {
  for (const PageTableEntry& entry : kPageTable) {
    if (entry.pageId == pageId) return &entry;
  }
  return nullptr;
}

const PageTableEntry* FindPage(std::string_view labelOrId) {
  for (const PageTableEntry& entry : kPageTable) {
    if (EqualsIgnoringCase(entry.label, labelOrId)) return &entry;
  }
  int pageId = 0;
  const char* end = labelOrId.data() + labelOrId.size();
  auto [ptr, ec] = std::from_chars(labelOrId.data(), end, pageId);
  if (ec == std::errc() && ptr == end) return FindPageById(pageId);
  return nullptr;
}

PageSet::PageSet() {
  // The main dialog's creation order, which differs from the tab order.
  m_pages = {
      std::make_unique<AsciiView>(),
      std::make_unique<HexView>(),
      std::make_unique<PlaceholderPage>(kPageWheels),
      std::make_unique<PlaceholderPage>(kPageRtOutput),
      std::make_unique<PlaceholderPage>(kPageVtr),
      std::make_unique<TangoView>(m_angleHistory),
      std::make_unique<PlaceholderPage>(kPageHhb),
      std::make_unique<FreedView>(),
      std::make_unique<MiscView>(),
      std::make_unique<TrackerView>(m_angleHistory),
      std::make_unique<OscView>(),
      std::make_unique<PlaceholderPage>(kPageDoggi),
      std::make_unique<PlaceholderPage>(kPageSpace),
      std::make_unique<PlaceholderPage>(kPageAtem),
      std::make_unique<OscOutView>(),
      std::make_unique<PlaceholderPage>(kPageTimecode),
  };
}

Page* PageSet::ById(int pageId) const {
  for (const auto& page : m_pages) {
    if (page->Id() == pageId) return page.get();
  }
  return nullptr;
}

Page* PageSet::ByTab(int tab) const {
  if (tab < 0 || tab >= static_cast<int>(kPageCount)) return nullptr;
  return ById(kPageTable[static_cast<size_t>(tab)].pageId);
}

}  // namespace ondrel
