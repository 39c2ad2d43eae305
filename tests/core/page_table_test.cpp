// Every page's template and the table that finds pages by tab, label and PageId.
#include "pages/page_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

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
#include "recording_host.h"

namespace ondrel {
namespace {

TEST(PageTable, TabsLabelsAndIdsInOrder) {
  const int ids[] = {AsciiView::kPageId,     VTRView::kPageId,     WheelView::kPageId,  RTOutputView::kPageId,
                     HexView::kPageId,       CHHBView::kPageId,    TangoView::kPageId,  FreedView::kPageId,
                     MiscView::kPageId,      TrackerView::kPageId, OscView::kPageId,    DoggiView::kPageId,
                     SpaceballView::kPageId, AtemView::kPageId,    OscOutView::kPageId, TimecodeView::kPageId};
  const char* labels[] = {"Ascii", "VTR",     "Wheels", "RT Output", "Hexadecimal", "HHB",  "Tango",   "Free D",
                          "Misc",  "Tracker", "OSC",    "Doggi",     "Space",       "Atem", "Osc Out", "TC"};
  PageSet pages;
  for (size_t tab = 0; tab < kPageCount; ++tab) {
    SCOPED_TRACE(labels[tab]);
    EXPECT_EQ(kPageTable[tab].tab, static_cast<int>(tab));
    EXPECT_EQ(kPageTable[tab].pageId, ids[tab]);
    EXPECT_STREQ(kPageTable[tab].label, labels[tab]);
    ASSERT_NE(pages.ByTab(static_cast<int>(tab)), nullptr);
    EXPECT_EQ(pages.ByTab(static_cast<int>(tab))->Id(), ids[tab]);
  }
  for (int unused : {138, 144, 149, 0, 151}) EXPECT_EQ(pages.ById(unused), nullptr) << unused;
}

// Every row makes exactly one page, at its own place in the creation order, and the
// page made from a row answers to that row's PageId.
TEST(PageTable, OneRowGivesEachPageItsTabIdAndCreationOrder) {
  std::set<int> orders, ids;
  AngleHistory history;
  for (const PageTableEntry& entry : kPageTable) {
    SCOPED_TRACE(entry.label);
    EXPECT_TRUE(orders.insert(entry.creationOrder).second);
    EXPECT_TRUE(ids.insert(entry.pageId).second);
    EXPECT_GE(entry.creationOrder, 0);
    EXPECT_LT(entry.creationOrder, static_cast<int>(kPageCount));
    ASSERT_NE(entry.create, nullptr);
    EXPECT_EQ(entry.create({entry.pageId, history})->Id(), entry.pageId);
  }
  EXPECT_EQ(orders.size(), kPageCount);
}

TEST(PageTable, FindsPagesByLabelIgnoringCaseOrByPageId) {
  struct Row {
    std::string query;
    int pageId;
  } rows[] = {{"Free D", FreedView::kPageId},
              {"free d", FreedView::kPageId},
              {"OSC OUT", OscOutView::kPageId},
              {std::to_string(FreedView::kPageId), FreedView::kPageId},
              {"ascii", AsciiView::kPageId},
              {"138", 0},
              {"Freed", 0},
              {"", 0},
              {"14x", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.query);
    const PageTableEntry* entry = FindPage(row.query);
    EXPECT_EQ(entry ? entry->pageId : 0, row.pageId);
  }
}

// Builds every page's window in strict mode, so a page that writes an id its
// template lacks (or the wrong kind) fails here rather than silently on screen.
TEST(PageTable, EveryTemplateHasUniqueIdsAndEveryPageStartsAndTakesChunks) {
  Window::SetStrictIds(true);
  PageSet pages;
  test::RecordingHost host;
  for (const PageTableEntry& entry : kPageTable) {
    SCOPED_TRACE(entry.label);
    Page* page = pages.ById(entry.pageId);
    const DialogTemplate& dialog = page->Template();
    EXPECT_EQ(dialog.id, entry.pageId);
    std::set<int> seen;
    for (const ControlTemplate& control : dialog.controls) {
      if (control.id == kNoId) continue;
      EXPECT_TRUE(seen.insert(control.id).second) << "duplicate id " << control.id;
      EXPECT_LE(control.rect.x + control.rect.width, dialog.width) << control.id;
      EXPECT_LE(control.rect.y + control.rect.height, dialog.height) << control.id;
    }
    EXPECT_NO_THROW({
      page->CreateWindow(host);
      char chunk[1025] = "\xd1\x01 some bytes";
      page->OnData(host, chunk, 29);
      page->DestroyWindow();
    });
  }
  Window::SetStrictIds(false);
}

}  // namespace
}  // namespace ondrel
