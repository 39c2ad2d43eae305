#pragma once
// The sixteen pages: one table holds each page's tab, label, PageId, class name,
// creation order and the factory that makes it. A page is registered by its row alone;
// its PageId (also its template's number) is stated once, as its class's kPageId.
#include <array>
#include <memory>
#include <string_view>

#include "geometry/angles.h"
#include "pages/basic/ascii_view.h"
#include "pages/page.h"

namespace ondrel {

// Until the main dialog names its first page by the class, as every other user does.
inline constexpr int kPageAscii = AsciiView::kPageId;

constexpr size_t kPageCount = 16;

// What a factory gets: the row's PageId and the state the pages of one set share.
struct PageContext {
  int pageId;
  AngleHistory& angleHistory;  // previous pan and roll of the pages that show a pose
};

using PageFactory = std::unique_ptr<Page> (*)(const PageContext& context);

struct PageTableEntry {
  int tab;
  const char* label;
  int pageId;
  const char* className;
  int creationOrder;  // when the main dialog creates the page at start (0 first)
  PageFactory create;
};

// In tab order.
extern const std::array<PageTableEntry, kPageCount> kPageTable;

// Case-insensitive label ("free d"), or the PageId as decimal text ("140").
const PageTableEntry* FindPage(std::string_view labelOrId);
const PageTableEntry* FindPageById(int pageId);

// One object of each page class, created at start-up in the table's creation order,
// and kept for the whole run.
class PageSet {
 public:
  PageSet();
  // The page with that PageId, or nullptr for numbers that name no page.
  Page* ById(int pageId) const;
  Page* ByTab(int tab) const;

 private:
  AngleHistory m_angleHistory;                            // made before the pages that hold it
  std::array<std::unique_ptr<Page>, kPageCount> m_pages;  // in tab order
};

}  // namespace ondrel
