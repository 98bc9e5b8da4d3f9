/*
 * Lays out the completion tab and makes the strings it shows. draw_completion works down one box:
 * title, share and second line, play time cells for the console themes, the share bar, the goal
 * columns and a closing note. The bar's place, growth and painting are separate calls, so a caller
 * can redraw it alone with the same numbers. Nothing is kept between calls.
 */
#include "ui/completion_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "base/fmt.h"
#include "lang/lang.h"
#include "pack/builtin.h"
#include "stats/goals.h"
#include "text/text.h"

namespace ach {

namespace {

Rgba with_alpha(Rgba c, float a) {
  c.a = a;
  return c;
}

// An unknown count is not done, even when the need is 0.
bool done(const Goal& g) { return g.have && *g.have >= g.need; }

// A NaN or infinite share counts as absent, as it does in draw_completion_bar.
bool share_known(const HundredView& v) { return v.percent && std::isfinite(*v.percent); }

}  // namespace

std::string goal_count_text(const Goal& goal, uint8_t language) {
  std::string need = goal_number_text(goal.need, goal.money, language);
  if (!goal.have) return "? / " + need;
  return goal_number_text(*goal.have, goal.money, language) + (goal.at_least ? "+" : "") + " / " + need;
}

std::string completion_share_text(const HundredView& view) {
  if (!share_known(view)) return "?";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f%%", static_cast<double>(*view.percent));
  return buf;
}

// The live flag is tested first, so a running game without a share still gets its own line. The
// save line needs a known share: a save title alone falls through to the text for no save.
std::string completion_second_line(const HundredView& view, uint8_t language) {
  const TextSet& t = texts(language);
  if (view.live) return std::string(t.now_in_game);
  if (share_known(view)) return fill_placeholders(t.save_line, view.save, view.when);
  return std::string(t.no_save);
}

// Whole minutes, seconds dropped, and hours that run on past 24: 18,420,000 ms is 307 minutes, so
// 5 hours and 7 minutes, with the zero put before the 7 here.
std::string play_time_value_text(uint64_t ms, uint8_t language) {
  const TextSet& t = texts(language);
  const uint64_t minutes = ms / 60000 % 60;
  return format("{} {} {}{} {}", ms / 3600000, t.unit_hours, minutes < 10 ? "0" : "", minutes, t.unit_minutes);
}

std::string play_time_line(uint64_t ms, uint8_t language) {
  return format("{} {}", texts(language).time_played, play_time_value_text(ms, language));
}

CompletionBar completion_bar(float x, float y, float width, float scale) {
  return CompletionBar{x, y + 96 * scale, width, 8 * scale};
}

float completion_bar_grow(float since_switch) {
  // The comparison of a value with itself fails only for NaN, which then gives a settled bar.
  if (!(since_switch == since_switch)) return 1.0f;
  return since_switch >= kCompletionGrowSeconds ? 1.0f : enter_ease(since_switch / kCompletionGrowSeconds);
}

void draw_completion_bar(Canvas& c, const ThemePalette& pal, const CompletionBar& bar, std::optional<float> percent,
                         float grow, float s, float dx, float dy) {
  const float x = bar.x + dx, y = bar.y + dy;
  fill_round_rect(c, x, y, bar.w, bar.h, 4 * s, pal.track);
  if (!percent || !std::isfinite(*percent)) return;
  // The floor of 8 * s is the bar height from completion_bar, leaving a tiny share room for its
  // round ends: at s = 1 and width 1000, 0.5% gives 5, raised to 8. Growth is applied after the
  // floor and the cap, so the fill still starts from nothing.
  float fill = std::max(8 * s, *percent * bar.w / 100.0f);
  fill = std::min(fill, bar.w) * std::clamp(grow, 0.0f, 1.0f);
  if (fill > 0.0f) fill_round_rect(c, x, y, fill, bar.h, 4 * s, pal.accent);
}

void draw_completion(Canvas& c, ThemeId theme, const ThemePalette& pal, uint8_t language, float x0, float y0,
                     float W, float H, const HundredView& view, float since_switch, float s) {
  const TextSet& t = texts(language);
  const bool own = theme == ThemeId::own;

  // 1.-4. Title, share, second line and (console pages) the play time cells.
  draw_text(c, t.completion_title, x0, y0 + 4 * s, W / 2, 30 * s, 17 * s, 600, pal.text_secondary, kAlignLeft);
  draw_text(c, completion_share_text(view), x0, y0 + 30 * s, W / 2, 60 * s, 46 * s, 700, pal.text, kAlignLeft);
  const std::string second = completion_second_line(view, language);
  if (own) {
    draw_text(c, second, x0 + 0.3f * W, y0 + 30 * s, 0.7f * W, 60 * s, 14 * s, 400, pal.text_secondary, kAlignRight);
  } else {
    draw_text(c, second, x0 + 0.31f * W, y0, 0.69f * W, 22 * s, 14 * s, 400, pal.text_secondary, kAlignRight);
    struct Cell {
      std::string_view label;
      uint64_t ms;
    };
    std::vector<Cell> cells;
    const PlayTime& pt = view.time;
    // Characters without a time get no cell; the rest share 70% of the width evenly. At W = 1000,
    // four cells are 175 wide, the first at 300.
    if (pt.total) cells.push_back({t.time_total, *pt.total});
    if (pt.jason) cells.push_back({t.time_jason, *pt.jason});
    if (pt.lucia) cells.push_back({t.time_lucia, *pt.lucia});
    if (pt.together) cells.push_back({t.time_together, *pt.together});
    const float cell_w = cells.empty() ? 0.0f : 0.7f * W / static_cast<float>(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      const float cx = x0 + 0.3f * W + static_cast<float>(i) * cell_w;
      fill_round_rect(c, cx, y0 + 29 * s, 1 * s, 50 * s, 0, pal.hairline);
      draw_text(c, cells[i].label, cx, y0 + 24 * s, cell_w, 26 * s, 15 * s, 400, pal.text_secondary, kAlignCentre);
      draw_text(c, play_time_value_text(cells[i].ms, language), cx, y0 + 48 * s, cell_w, 36 * s, 21 * s, 700, pal.text,
                kAlignCentre);
    }
  }

  // 5. The share bar, growing in after the switch to the tab.
  draw_completion_bar(c, pal, completion_bar(x0, y0, W, s), view.percent, completion_bar_grow(since_switch), s);

  // 6.-7. The three group columns with their lines.
  std::array<std::vector<const Goal*>, kGoalGroupCount> groups;
  // A goal whose group number is out of range is left out of the columns.
  for (const Goal& g : view.goals)
    if (g.group < kGoalGroupCount) groups[g.group].push_back(&g);
  // Starts at 1 because the own theme divides by it below.
  size_t most = 1;
  for (const auto& lines : groups) most = std::max(most, lines.size());

  // Three columns and two gaps of 14; both numbers have to follow kGoalGroupCount.
  const float cw = (W - 2 * 14 * s) / 3;
  const float yt = y0 + 118 * s;
  const float ch = H - 160 * s;
  for (uint8_t col = 0; col < kGoalGroupCount; ++col) {
    const float xc = x0 + static_cast<float>(col) * (cw + 14 * s);
    const auto& lines = groups[col];

    fill_round_rect(c, xc, yt, cw, ch, 10 * s, rgb8(0, 0, 0, 0.16f));
    fill_round_rect(c, xc, yt, cw, ch, 10 * s,
                    Paint::linear(xc, yt, xc, yt + ch, with_alpha(pal.accent_wash, 0.09f), with_alpha(pal.track, 0.06f)));
    stroke_round_rect(c, xc, yt, cw, ch, 10 * s, 1 * s,
                      Paint::linear(xc, yt, xc, yt + ch, with_alpha(pal.accent, 0.24f), with_alpha(pal.hairline, 0.05f)));

    const std::string_view name = goal_group_name(col, language);
    const float natural = measure_text(name, 15 * s, 700);
    float size = 15 * s;
    // Width is taken to scale with size: a name 300 wide with 240 of room goes from 15 to 12. The
    // room is 4 * s less than the box drawn into, a margin against the name being cut.
    if (natural > 0.0f && natural > cw - 70 * s) size = std::max(0.0f, 15 * s * (cw - 70 * s) / natural);
    draw_text(c, name, xc + 12 * s, yt + 8 * s, cw - 66 * s, 25 * s, size, 700, pal.text, kAlignLeft);
    // The heading's percentage sums the weights of all lines, finished or not, while the thin bar
    // under it shows the plain share of finished lines.
    uint32_t weight = 0, finished = 0;
    for (const Goal* g : lines) {
      weight += g->weight;
      finished += done(*g) ? 1 : 0;
    }
    draw_text(c, format("{}%", weight), xc + cw - 54 * s, yt + 8 * s, 42 * s, 25 * s, 13 * s, 600, pal.accent,
              kAlignRight);
    fill_round_rect(c, xc + 12 * s, yt + 42 * s, cw - 24 * s, 3 * s, 1.5f * s, pal.track);
    if (finished > 0) {
      const float part = static_cast<float>(finished) / static_cast<float>(lines.size());
      fill_round_rect(c, xc + 12 * s, yt + 42 * s, part * (cw - 24 * s), 3 * s, 1.5f * s, pal.accent);
    }

    // The own theme divides by the longest column, so rows line up across the columns; the others
    // divide by this column's own lines.
    const float lh = own ? std::min(32 * s, (ch - 64 * s) / static_cast<float>(most))
                         : std::min(32 * s, (ch - 56 * s) / static_cast<float>(std::max<size_t>(lines.size(), 1)));
    const float ts = own ? std::min(14 * s, 0.57f * lh) : std::min(15 * s, 0.73f * lh);
    for (size_t i = 0; i < lines.size(); ++i) {
      const Goal& g = *lines[i];
      const float yi = yt + 51 * s + static_cast<float>(i) * lh;
      const float cy = yi + (lh - 3 * s) / 2;
      const Rgba colour = done(g) ? pal.accent : g.have ? pal.text : with_alpha(pal.text_secondary, 0.78f);
      if (done(g)) {
        draw_line(c, xc + 12 * s, cy, xc + 15 * s, cy + 3 * s, 1.3f * s, pal.accent);
        draw_line(c, xc + 15 * s, cy + 3 * s, xc + 20 * s, cy - 3 * s, 1.3f * s, pal.accent);
      } else {
        fill_circle(c, xc + 16 * s, cy, 2 * s, with_alpha(colour, 0.45f));
      }
      const std::string count = goal_count_text(g, language);
      const float w = measure_text(count, ts, 600);
      draw_text(c, count, xc + 26 * s, yi, cw - 38 * s, lh - 3 * s, ts, 600, colour, kAlignRight);
      const float box = cw - w - 50 * s;
      const float name_w = measure_text(g.name, ts, 400);
      float name_size = ts;
      // Shrinks a long name to the room the count leaves, down to 10 * s, after which draw_text
      // cuts it. At s = 1, ts 14 and box 140, a width of 175 gives 11.2, while 280 gives 7, raised
      // to 10. The outer min keeps that floor from enlarging a name when ts is already smaller.
      if (name_w > 0.0f && name_w > box) name_size = std::min(ts, std::max(10 * s, ts * box / name_w));
      draw_text(c, g.name, xc + 26 * s, yi, box, lh - 3 * s, name_size, 400, colour, kAlignLeft);
      if (g.have) {
        fill_round_rect(c, xc + 26 * s, yi + lh - 2 * s, cw - 38 * s, 1.5f * s, 0.75f * s, with_alpha(pal.track, 0.3f));
        // A need of 0 divides by 1, and a count above the need stops at a full line.
        const float f = std::min(static_cast<float>(*g.have) / static_cast<float>(std::max<uint32_t>(g.need, 1)), 1.0f);
        if (f > 0.0f) {
          fill_round_rect(c, xc + 26 * s, yi + lh - 2 * s, std::max(f * (cw - 38 * s), 1.5f * s), 1.5f * s, 0.75f * s,
                          with_alpha(pal.accent, 0.6f));
        }
      }
    }
  }

  // 8. The note.
  draw_text(c, t.completion_note, x0, y0 + H - 26 * s, W, 22 * s, 13 * s, 400, pal.text_secondary, kAlignCentre);
}

}  // namespace ach
