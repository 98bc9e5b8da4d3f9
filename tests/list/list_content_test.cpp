// What the list shows: ids per tab and their order, masking, status texts, dates and paging.
#include "list/list_content.h"

#include <gtest/gtest.h>

#include "lang/lang.h"

namespace ach {
namespace {

// The ids are out of numeric order on purpose of the order checks: a sorted result would differ
// from pack order. Id 2 is the hidden one, and id 1 has a name but an empty description.
Pack small_pack() {
  Pack p;
  p.ids = {3, 1, 2};
  p.hidden = {2};
  p.names[3] = {"Third", "The third one"};
  p.names[1] = {"First", ""};
  p.names[2] = {"Secret", "Shh"};
  return p;
}

// Ids 4 and 9 have progress but are not in the pack, so they follow it in ascending order. Id 1 is
// in both and appears once.
TEST(ListIds, PackOrderThenUnlistedProgressIdsAscending) {
  ProgressMap progress;
  // The two values are the percentage and the unlock time in Unix seconds.
  progress[9] = {100, 5};
  progress[1] = {100, 7};
  progress[4] = {10, 0};
  EXPECT_EQ(list_ids(small_pack(), progress), (std::vector<uint32_t>{3, 1, 2, 4, 9}));
}

TEST(TabIds, UnlockedMostRecentFirstStableOnTiesLockedInListOrder) {
  const std::vector<uint32_t> ids = {5, 6, 7, 8, 9};
  ProgressMap progress;
  progress[5] = {100, 200};
  progress[6] = {40, 0};
  progress[7] = {100, 300};
  progress[8] = {100, 200};
  EXPECT_EQ(tab_ids(ids, progress, Tab::All), ids);
  // Id 7 has the latest time, 300. Ids 5 and 8 tie at 200 and keep their list order.
  EXPECT_EQ(tab_ids(ids, progress, Tab::Unlocked), (std::vector<uint32_t>{7, 5, 8}));
  // Partial progress still counts as locked (6 at 40 percent), and so does an id with no record
  // (9).
  EXPECT_EQ(tab_ids(ids, progress, Tab::Locked), (std::vector<uint32_t>{6, 9}));
  EXPECT_TRUE(tab_ids(ids, progress, Tab::Hundred).empty());
  EXPECT_TRUE(tab_ids(ids, progress, Tab::Settings).empty());
}

TEST(EntryText, HiddenLockedIsMaskedUntilUnlockedOrShown) {
  const Pack pack = small_pack();
  ProgressMap progress;
  EntryText masked = entry_text(0, pack, progress, 2, false);
  EXPECT_TRUE(masked.masked);
  EXPECT_EQ(masked.name, "Hidden achievement");
  EXPECT_EQ(masked.description, "Keep playing to reveal it");
  // The last argument reveals hidden entries even while they are locked.
  EXPECT_FALSE(entry_text(0, pack, progress, 2, true).masked);
  progress[2] = {100, 1};
  EntryText shown = entry_text(0, pack, progress, 2, false);
  EXPECT_FALSE(shown.masked);
  EXPECT_EQ(shown.name, "Secret");
  EXPECT_EQ(shown.description, "Shh");
  // Unknown and unnamed ids are named after their number, with no description.
  EntryText unknown = entry_text(0, pack, progress, 7, false);
  EXPECT_EQ(unknown.name, "Achievement 7");
  EXPECT_EQ(unknown.description, "");
}

TEST(UnlockDate, UtcDayInEachLanguagesForm) {
  struct Case {
    const char* tag;
    // The 2100 row is above 2147483647, so a signed 32-bit time would not hold it.
    uint64_t unix;
    const char* want;
  } cases[] = {
      {"en", 0, "1970-01-01"},
      {"en", 951782400, "2000-02-29"},
      {"de", 1766361599, "21.12.2025"},  // 23:59:59 UTC
      {"ru", 1766361600, "22.12.2025"},  // the next UTC day, whatever the local zone
      {"fr", 1709208000, "29/02/2024"},
      {"zh-TW", 4102444800, "2100-01-01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_unlock_date(language_from_tag(c.tag), c.unix), c.want) << c.tag << " " << c.unix;
  }
}

TEST(EntryStatus, DateUnknownCountedPercentAndLocked) {
  ProgressMap progress;
  progress[1] = {100, 1766361600};
  progress[2] = {100, 1};
  // The count is worked out from the percentage: 40 percent of 250 is 100.
  progress[14] = {40, 0};   // counts stunts: 100 of 250
  progress[20] = {35, 0};   // no counted goal
  progress[21] = {0, 0};
  EXPECT_EQ(entry_status(0, progress, 1, false), "2025-12-22");
  // An unlock time of 1 gives an empty status, not a date in 1970.
  EXPECT_EQ(entry_status(0, progress, 2, false), "");
  EXPECT_EQ(entry_status(0, progress, 14, false), "100 / 250");
  EXPECT_EQ(entry_status(0, progress, 20, false), "35%");
  EXPECT_EQ(entry_status(0, progress, 21, false), "Locked");
  EXPECT_EQ(entry_status(0, progress, 99, false), "Locked");
  // With the last argument true, the 35 percent seen above is withheld.
  EXPECT_EQ(entry_status(0, progress, 20, true), "Locked");
}

TEST(PageCount, StripSlotsAndEmptyLists) {
  // An empty list still has one page.
  EXPECT_EQ(page_count(0, 16, 0), 1u);
  EXPECT_EQ(page_count(16, 16, 0), 1u);
  EXPECT_EQ(page_count(17, 16, 0), 2u);
  EXPECT_EQ(page_count(54, 16, 2), 4u);  // the own All tab with something unlocked
  EXPECT_EQ(page_count(40, 16, 0), 3u);
  // A part page counts as a whole one: 4096 / 10 is 409.6, so 410.
  EXPECT_EQ(page_count(4096, 10, 0), 410u);
}

// Only full unlocks count: id 2 at 50 percent adds nothing, and id 3 without a record is locked,
// so the share is 1 / 3.
TEST(ListCounts, UnlockedAndShareOverListedIds) {
  ProgressMap progress;
  progress[1] = {100, 10};
  progress[2] = {50, 0};
  ListCounts c = list_counts({1, 2, 3}, progress);
  EXPECT_EQ(c.total, 3u);
  EXPECT_EQ(c.unlocked, 1u);
  EXPECT_EQ(c.locked(), 2u);
  EXPECT_FLOAT_EQ(c.share(), 1.0f / 3.0f);
  // With no ids the share is 0, not the result of dividing by zero.
  EXPECT_EQ(list_counts({}, progress).share(), 0.0f);
}

}  // namespace
}  // namespace ach
