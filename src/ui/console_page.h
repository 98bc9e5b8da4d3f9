#pragma once
// The full-screen list of the xbox and playstation looks: a 1440 × 810 page over a backdrop with a
// header, the tab bar, a strip of the latest unlocks, ten rows a page with the selected one shown
// large beside them, the hint bar and the page indicator. What the two looks share is drawn by
// draw_page_frame; each look adds its header and rows.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "list/list_content.h"
#include "pack/pack.h"
#include "progress/progress_store.h"
#include "skin/theme.h"
#include "ui/list_cache.h"
#include "ui/list_view.h"

namespace ach {

// Trophy grades of the playstation look; platinum only counts the finished list in its header.
enum class ConsoleGrade : uint8_t { bronze = 0, silver = 1, gold = 2, platinum = 3 };
ConsoleGrade console_grade(uint32_t id);  // from the built-in tables; bronze outside them
Rgba console_grade_colour(ConsoleGrade grade);

// What both headers count over the listed ids.
struct ConsoleCounts {
  uint32_t total = 0;
  uint32_t unlocked = 0;
  uint32_t score_total = 0;     // the built-in gamerscore of every listed id
  uint32_t score_unlocked = 0;  // of the unlocked ones
  std::array<uint32_t, 4> grades{};  // unlocked ids per grade; platinum 1 when all of at least one are
};
ConsoleCounts console_counts(const std::vector<uint32_t>& ids, const ProgressMap& progress);

// The xbox summary share (truncated) and the playstation share (rounded), as shown: "66%", "67%".
std::string xbox_share_text(const ConsoleCounts& counts);
std::string playstation_share_text(const ConsoleCounts& counts);

// Where the rows of a page go, in design units: the first row's top and the row pitch. The strip
// of latest unlocks pushes the rows down.
struct ConsoleRows {
  float first_y = 0;
  float pitch = 0;
};
ConsoleRows console_rows(ThemeId theme, bool strip);
inline constexpr uint32_t kConsoleRowsPerPage = 10;

// The strip shows on every page of All while at least one listed achievement is unlocked.
bool console_strip_shown(Tab tab, const ConsoleCounts& counts);

// The trophy glyph in a grade's colour: bright and solid when unlocked, paler and slightly see-through
// when locked. Lengths in pixels.
void draw_grade_trophy(Canvas& canvas, float cx, float cy, float size, Rgba grade, bool unlocked);
// A closed padlock centred at (cx, cy): shackle and body in `body`, the keyhole in `hole`.
void draw_closed_padlock(Canvas& canvas, float cx, float cy, float size, Rgba body, Rgba hole);

// What both looks share: the strip, play time, tab bar, separator, hint bar and the tab's body
// (the Settings rows, the page indicator or the empty text). Returns the ids of the current page's
// rows (none for Hundred and Settings). What moves over a kept page (the tab band, the Settings
// highlight) is left to the frames that reuse it: `parts` says where it goes.
std::vector<uint32_t> draw_page_frame(Canvas& canvas, ThemeId theme, const ThemePalette& palette, uint8_t language,
                                      const Pack& pack, const ProgressMap& progress, ListIcons& icons,
                                      const ListView& view, float scale, PageParts& parts);

// The page of each look at the list scale, to be kept: the tab bar settled, no highlight.
Canvas draw_xbox_page(uint8_t language, float scale, const Pack& pack, const ProgressMap& progress,
                      ListIcons& icons, const ListView& view, PageParts& parts);
Canvas draw_playstation_page(uint8_t language, float scale, const Pack& pack, const ProgressMap& progress,
                             ListIcons& icons, const ListView& view, PageParts& parts);
// The whole picture for the view at this moment, the Settings highlight included.
Canvas draw_xbox_page(uint8_t language, float scale, const Pack& pack, const ProgressMap& progress,
                      ListIcons& icons, const ListView& view);
Canvas draw_playstation_page(uint8_t language, float scale, const Pack& pack, const ProgressMap& progress,
                             ListIcons& icons, const ListView& view);

namespace console_detail {
// The page's content box of the Settings tab and of the Hundred tab, in design units.
struct Box {
  float x, y, w, h;
};
inline constexpr Box kSettingsBox{155, 172, 1130, 576};
inline constexpr Box kHundredBox{60, 172, 1320, 576};
// A kept page with what moves over it drawn for this moment.
Canvas whole_page(ThemeId theme, const Canvas& kept, const PageParts& parts, const ListView& view, float scale);
// The selected row of the page, held to the rows it has.
uint32_t selected_row(const ListView& view, size_t rows);

// One row as both looks show it.
struct Entry {
  EntryText text;
  bool unlocked = false;
  std::string status;
  const Image* icon = nullptr;  // never asked for a masked entry
  uint32_t percent = 0;         // for the progress bar: 0 unless locked, not masked and under way; at most 100
};
Entry console_entry(uint8_t language, const Pack& pack, const ProgressMap& progress, ListIcons& icons, uint32_t id,
                    bool show_hidden);
}  // namespace console_detail

}  // namespace ach
