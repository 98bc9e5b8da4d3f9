#pragma once
// The completion tab ("100%"): the game's own completion share, the save it came from, play time
// per character and the checklist lines, drawn into the area each page layout gives it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "skin/theme.h"
#include "skin/theme_id.h"
#include "stats/stats_types.h"

namespace ach {

// The tab's content, filled by the runtime from the save reader and the latest statistics.
struct HundredView {
  PlayTime time;
  std::optional<float> percent;  // 0..100; absent when neither a save nor the game gave one
  bool live = false;             // the share came from the running game's statistics
  std::string save;              // the save's title
  std::string when;              // the save's date, formatted for the language
  std::vector<Goal> goals;       // checklist lines in table order
  bool operator==(const HundredView&) const = default;
};

// The share bar fills in during this long after switching to the tab.
inline constexpr float kCompletionGrowSeconds = 0.38f;

// "3 / 5", "12+ / 39", "$92,500 / $250,000" (English), "$92 500 / $250 000", "? / 101".
std::string goal_count_text(const Goal& goal, uint8_t language);
// "57.34%", or "?" without a share.
std::string completion_share_text(const HundredView& view);
// Under the share: "Now in the game", the save's name and date, or the text for no save.
std::string completion_second_line(const HundredView& view, uint8_t language);
// A play time as the cells show it: "5 h 07 min".
std::string play_time_value_text(uint64_t ms, uint8_t language);
// The same after its label, as the list pages' headers show it: "Time played: 5 h 07 min".
std::string play_time_line(uint64_t ms, uint8_t language);

// The tab's content in the box (x, y, width, height, canvas pixels) at `scale`. The own theme puts
// the second line beside the share; the xbox and playstation themes put the play time there and
// the second line above it, and size each checklist column by its own lines.
// `since_switch`: seconds since the tab was switched to (the share bar grows in over the first
// 0.38 s); a large value draws the bar settled.
void draw_completion(Canvas& canvas, ThemeId theme, const ThemePalette& palette, uint8_t language, float x, float y,
                     float width, float height, const HundredView& view, float since_switch, float scale);

// The share bar alone, for frames that redraw it over a kept page while it grows in.
struct CompletionBar {
  float x = 0, y = 0, w = 0, h = 0;  // canvas pixels
};
CompletionBar completion_bar(float x, float y, float width, float scale);
// Track and fill at grow-in progress `grow` (0 nothing filled .. 1 settled), at an offset of
// (dx, dy) pixels from the bar's place (to draw it into a smaller layer).
void draw_completion_bar(Canvas& canvas, const ThemePalette& palette, const CompletionBar& bar,
                         std::optional<float> percent, float grow, float scale, float dx = 0, float dy = 0);
// enter_ease over the grow-in time; 1 once it is over.
float completion_bar_grow(float since_switch);

}  // namespace ach
