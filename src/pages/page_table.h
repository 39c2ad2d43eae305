#pragma once
// The sixteen pages: tab order, labels, PageIds (template numbers) and the objects.
#include <array>
#include <memory>
#include <string_view>

#include "geometry/angles.h"
#include "pages/page.h"

namespace ondrel {

enum PageId : int {
  kPageWheels = 132,
  kPageRtOutput = 133,
  kPageAscii = 134,
  kPageVtr = 135,
  kPageHex = 136,
  kPageHhb = 137,
  kPageTango = 139,
  kPageFreed = 140,
  kPageMisc = 141,
  kPageTracker = 142,
  kPageOsc = 143,
  kPageDoggi = 145,
  kPageSpace = 146,
  kPageAtem = 147,
  kPageOscOut = 148,
  kPageTimecode = 150,
};

constexpr size_t kPageCount = 16;

struct PageTableEntry {
  int tab;
  const char* label;
  int pageId;
  const char* className;
};

// In tab order.
extern const std::array<PageTableEntry, kPageCount> kPageTable;

// Case-insensitive label ("free d"), or the PageId as decimal text ("140").
const PageTableEntry* FindPage(std::string_view labelOrId);
const PageTableEntry* FindPageById(int pageId);

// One object of each page class, created at start-up in the order the main dialog
// creates them, and kept for the whole run.
class PageSet {
 public:
  PageSet();
  // The page with that PageId, or nullptr for numbers that name no page.
  Page* ById(int pageId) const;
  Page* ByTab(int tab) const;

 private:
  AngleHistory m_angleHistory;  // the tracking pages' shared previous pan and roll
  std::array<std::unique_ptr<Page>, kPageCount> m_pages;  // in creation order
};

}  // namespace ondrel
