#include "pages/page_table.h"

#include <charconv>

#include "core/ignore_case.h"
#include "pages/basic/ascii_view.h"
#include "pages/basic/hex_view.h"
#include "pages/broadcast/atem_view.h"
#include "pages/broadcast/timecode_view.h"
#include "pages/broadcast/vtr_view.h"
#include "pages/osc/osc_out_view.h"
#include "pages/osc/osc_view.h"
#include "pages/rig/doggi_view.h"
#include "pages/rig/freed_view.h"
#include "pages/rig/hhb_view.h"
#include "pages/rig/misc_view.h"
#include "pages/rig/rt_output_view.h"
#include "pages/tracking/spaceball_view.h"
#include "pages/tracking/tango_view.h"
#include "pages/tracking/tracker_view.h"
#include "pages/tracking/wheel_view.h"

namespace ondrel {
namespace {

template <class PageClass>
std::unique_ptr<Page> Make(const PageContext&) {
  return std::make_unique<PageClass>();
}

// A page that shows pan, tilt and roll unwraps them against the set's one history.
template <class PageClass>
std::unique_ptr<Page> MakeWithAngles(const PageContext& context) {
  return std::make_unique<PageClass>(context.angleHistory);
}

}  // namespace

// Tab order; the creation order is the main dialog's, which differs from it.
const std::array<PageTableEntry, kPageCount> kPageTable = {{
    // tab, label, PageId, class, creation, factory
    {0, "Ascii", AsciiView::kPageId, "AsciiView", 0, Make<AsciiView>},
    {1, "VTR", VTRView::kPageId, "VTRView", 4, Make<VTRView>},
    {2, "Wheels", WheelView::kPageId, "WheelView", 2, Make<WheelView>},
    {3, "RT Output", RTOutputView::kPageId, "RTOutputView", 3, Make<RTOutputView>},
    {4, "Hexadecimal", HexView::kPageId, "HexView", 1, Make<HexView>},
    {5, "HHB", CHHBView::kPageId, "CHHBView", 6, Make<CHHBView>},
    {6, "Tango", TangoView::kPageId, "TangoView", 5, MakeWithAngles<TangoView>},
    {7, "Free D", FreedView::kPageId, "FreedView", 7, Make<FreedView>},
    {8, "Misc", MiscView::kPageId, "MiscView", 8, Make<MiscView>},
    {9, "Tracker", TrackerView::kPageId, "TrackerView", 9, MakeWithAngles<TrackerView>},
    {10, "OSC", OscView::kPageId, "OscView", 10, Make<OscView>},
    {11, "Doggi", DoggiView::kPageId, "DoggiView", 11, Make<DoggiView>},
    {12, "Space", SpaceballView::kPageId, "SpaceballView", 12, Make<SpaceballView>},
    {13, "Atem", AtemView::kPageId, "AtemView", 13, Make<AtemView>},
    {14, "Osc Out", OscOutView::kPageId, "OscOutView", 14, Make<OscOutView>},
    {15, "TC", TimecodeView::kPageId, "TimecodeView", 15, Make<TimecodeView>},
}};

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
  for (int order = 0; order < static_cast<int>(kPageCount); ++order) {
    for (const PageTableEntry& entry : kPageTable) {
      if (entry.creationOrder != order) continue;
      m_pages[static_cast<size_t>(entry.tab)] = entry.create({entry.pageId, m_angleHistory});
    }
  }
}

Page* PageSet::ById(int pageId) const {
  const PageTableEntry* entry = FindPageById(pageId);
  return entry == nullptr ? nullptr : ByTab(entry->tab);
}

Page* PageSet::ByTab(int tab) const {
  if (tab < 0 || tab >= static_cast<int>(kPageCount)) return nullptr;
  return m_pages[static_cast<size_t>(tab)].get();
}

}  // namespace ondrel
