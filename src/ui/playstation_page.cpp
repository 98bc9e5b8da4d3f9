// The playstation look's list page: "Trophies" with the pack name, the count per grade and the
// share in the header, ten rows with grade trophies, and the selected trophy in a panel on the right.
#include <algorithm>

#include "base/fmt.h"
#include "gfx/backdrop.h"
#include "gfx/image.h"
#include "lang/lang.h"
#include "list/list_content.h"
#include "text/text.h"
#include "ui/console_page.h"
#include "ui/toast_glyphs.h"

namespace ach {
namespace {

constexpr Rgba kWhite{1, 1, 1, 1};
constexpr Rgba kBlueGrey = rgb8(179, 184, 198);
constexpr Rgba kHole = rgb8(16, 21, 33);

Rgba white(float a) { return Rgba{1, 1, 1, a}; }

// Positions here and in the functions below are design units; multiplying by s turns them into
// canvas pixels, so a new length needs the factor too.
void draw_header(Canvas& c, uint8_t language, const Pack& pack, const ConsoleCounts& k, float s) {
  const TextSet& t = texts(language);
  draw_text(c, t.list_title_trophies, 60 * s, 25 * s, 580 * s, 60 * s, 42 * s, 400, kWhite, kAlignLeft);
  draw_text(c, pack.name, 60 * s, 80 * s, 460 * s, 26 * s, 19 * s, 400, kBlueGrey, kAlignLeft);
  for (size_t i = 0; i < 4; ++i) {
    // The four grades stand 89 units apart, with trophy centres at 605, 694, 783 and 872.
    const float x = 605 + 89 * static_cast<float>(i);
    draw_grade_trophy(c, x * s, 67 * s, 18 * s, console_grade_colour(static_cast<ConsoleGrade>(i)), true);
    // A list of up to 4096 can count four digits, wider at this size than the room before the next
    // trophy: the number is narrowed to keep clear of it, never cut.
    const std::string count = std::to_string(k.grades[i]);
    // The number starts at x + 22, so 49 units end at x + 71, which is 18 units before the next
    // trophy's centre at x + 89. The size falls in half-unit steps and stops at 12 even if the
    // text is still wider.
    float size = 24 * s;
    while (size > 12 * s && measure_text(count, size, 400) > 49 * s) size -= 0.5f * s;
    draw_text(c, count, (x + 22) * s, 48 * s, 53 * s, 38 * s, size, 400, kWhite, kAlignLeft);
  }
  draw_text(c, fill_placeholders(t.count_of, std::to_string(k.unlocked), std::to_string(k.total)), 1030 * s, 35 * s,
            220 * s, 45 * s, 22 * s, 400, kBlueGrey, kAlignLeft);
  draw_text(c, playstation_share_text(k), 1240 * s, 28 * s, 138 * s, 55 * s, 36 * s, 400, kWhite, kAlignRight);
  fill_round_rect(c, 1030 * s, 90 * s, 350 * s, 5 * s, 2.5f * s, white(0.14f));
  if (k.unlocked != 0) {
    // The divisor is at least 1, so a total of zero cannot divide by zero. With 25 of 50 unlocked
    // the share is 0.5 and the bar covers 175 of its 350 units.
    const float share = static_cast<float>(k.unlocked) / static_cast<float>(std::max(k.total, 1u));
    fill_round_rect(c, 1030 * s, 90 * s, 350 * share * s, 5 * s, 2.5f * s, kWhite);
  }
}

void draw_details(Canvas& c, const EntryText& et, const Image* img, Rgba g, bool unlocked, const std::string& status,
                  float s) {
  // The gradient is given in canvas coordinates, not relative to the panel: 519 is the panel's top
  // at 179 plus its height of 340. Moving the panel means moving both ends.
  fill_round_rect(c, 976 * s, 179 * s, 404 * s, 340 * s, 16 * s,
                  Paint::linear(0, 179 * s, 0, 519 * s, rgb8(56, 66, 82, 0.85f), rgb8(28, 32, 40, 0.9f)));
  stroke_round_rect(c, 976 * s, 179 * s, 404 * s, 340 * s, 16 * s, 1 * s, white(0.09f));
  // An icon wins over the padlock, and the padlock over the grade trophy. All three are centred on
  // (1178, 249); the icon's corner at (1128, 199) is that point less half its 100 units.
  if (img) {
    draw_image(c, *img, 1128 * s, 199 * s, 100 * s, 6 * s, false);
  } else if (et.masked) {
    draw_closed_padlock(c, 1178 * s, 249 * s, 50 * s, kBlueGrey, kHole);
  } else {
    draw_grade_trophy(c, 1178 * s, 249 * s, 40 * s, g, unlocked);
  }
  draw_text_fit(c, et.name, 1000 * s, 308 * s, 356 * s, 48 * s, 19 * s, 400, kWhite, kAlignCentre);
  draw_text_fit(c, et.description, 999 * s, 356 * s, 358 * s, 74 * s, 14 * s, 400, rgb8(224, 229, 238), kAlignCentre);
  fill_round_rect(c, 1000 * s, 445 * s, 356 * s, 1 * s, 0, white(0.14f));
  // With an icon or a padlock above, this small trophy is the one place in the panel that shows
  // the grade.
  draw_grade_trophy(c, 1016 * s, 482 * s, 15 * s, g, unlocked);
  draw_text(c, status, 1050 * s, 466 * s, 302 * s, 32 * s, 16 * s, 400, kWhite, kAlignRight);
}

// The picture of the game taken at the unlock, in a card of its own under the panel.
void draw_souvenir(Canvas& c, const Image& souvenir, float s) {
  fill_round_rect(c, 976 * s, 533 * s, 404 * s, 211 * s, 16 * s, rgb8(28, 32, 40, 0.9f));
  draw_image_cover(c, souvenir, 976 * s, 533 * s, 404 * s, 211 * s, 16 * s);
  // The outline comes last so that the picture does not cover it.
  stroke_round_rect(c, 976 * s, 533 * s, 404 * s, 211 * s, 16 * s, 1 * s, white(0.09f));
}

}  // namespace

// Draws the header, lets draw_page_frame choose the ids of the rows and fill `parts`, then draws
// those rows and, for the selected one, the panel. The caller needs both the returned canvas and
// `parts` to finish the page.
Canvas draw_playstation_page(uint8_t language, float s, const Pack& pack, const ProgressMap& progress,
                             ListIcons& icons, const ListView& view, PageParts& parts) {
  // This has to be a named local: it lasts until the function returns and so spans the text drawn
  // below, where an unnamed temporary would end on this line.
  FontFaceScope face(false);
  const ThemePalette pal = theme_palette(ThemeId::playstation);
  Canvas c = backdrop_canvas(kBackdropBlue, s);
  // Counted over the whole list, not over the rows of the current tab, so the header's numbers do
  // not depend on the view.
  const ConsoleCounts k = console_counts(list_ids(pack, progress), progress);
  draw_header(c, language, pack, k, s);

  const std::vector<uint32_t> rows =
      draw_page_frame(c, ThemeId::playstation, pal, language, pack, progress, icons, view, s, parts);
  // Without rows the header and frame are the whole picture; no selected row is looked up in an
  // empty list.
  if (rows.empty()) return c;

  const ConsoleRows geo = console_rows(ThemeId::playstation, console_strip_shown(view.tab, k));
  // A row is 4 units shorter than the pitch, which leaves the gap to the next one, and its icon 8
  // units shorter again. A pitch of 60 gives a row of 56 and an icon of 48, with 4 units above and
  // below it.
  const float P = geo.pitch, h = P - 4, m = P - 12;
  const uint32_t sel = console_detail::selected_row(view, rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const uint32_t id = rows[i];
    const bool selected = i == sel;
    const float y = geo.first_y + static_cast<float>(i) * P, cy = y + h / 2;
    const console_detail::Entry e =
        console_detail::console_entry(language, pack, progress, icons, id, view.show_hidden);
    const EntryText& et = e.text;
    const bool unlocked = e.unlocked;
    const Rgba g = console_grade_colour(console_grade(id));
    const std::string& status = e.status;
    const Image* img = e.icon;

    // Separators part the plain rows; the selected row stands on its own.
    if (i != 0 && !selected && i != sel + 1) fill_round_rect(c, 76 * s, (y - 3) * s, 840 * s, 1 * s, 0, white(0.075f));
    if (selected) {
      fill_round_rect(c, 60 * s, y * s, 876 * s, h * s, 12 * s, white(0.105f));
      stroke_round_rect(c, 60 * s, y * s, 876 * s, h * s, 12 * s, 2.5f * s,
                        Paint::linear(60 * s, y * s, 935 * s, y * s, kWhite, kBlueGrey));
      // Drawn from inside the loop because the panel shows the same entry, icon and grade colour
      // as the selected row.
      draw_details(c, et, img, g, unlocked, status, s);
      // The souvenir is asked for just for an unlocked, unmasked entry that is selected; a null
      // answer leaves the space under the panel empty.
      if (const Image* souvenir = unlocked && !et.masked ? icons.souvenir(id) : nullptr) draw_souvenir(c, *souvenir, s);
    }
    if (img) {
      // The last argument follows the unlock state here, while the panel passes false for the same
      // icon.
      draw_image(c, *img, (116 - m / 2) * s, (cy - m / 2) * s, m * s, 5 * s, !unlocked);
    } else if (et.masked) {
      draw_closed_padlock(c, 116 * s, cy * s, 24 * s, kBlueGrey, kHole);
    } else {
      draw_grade_trophy(c, 116 * s, cy * s, 18 * s, g, unlocked);
    }
    draw_text_fit(c, et.name, 150 * s, (cy - 19) * s, 680 * s, 21 * s, 16 * s, 400, kWhite, kAlignLeft);
    draw_text(c, status, 150 * s, (cy + 1) * s, 520 * s, 18 * s, 12.5f * s, 400, kBlueGrey, kAlignLeft);
    const uint32_t percent = e.percent;
    // The track runs under the row's text up to 20 units before the grade trophy at its right.
    if (percent != 0) {
      fill_round_rect(c, 150 * s, (y + h - 4) * s, 720 * s, 2 * s, 1 * s, white(0.14f));
      // At 7.2 units per percent, 100 fills the 720 units of the track and 50 fills 360.
      fill_round_rect(c, 150 * s, (y + h - 4) * s, static_cast<float>(percent) * 7.2f * s, 2 * s, 1 * s, kWhite);
    }
    draw_grade_trophy(c, 900 * s, cy * s, 15 * s, g, unlocked);
  }
  return c;
}

// Draws the page in one call for a caller that keeps no parts: the overload above fills the local
// `parts`, and whole_page makes the finished picture from them and the canvas.
Canvas draw_playstation_page(uint8_t language, float s, const Pack& pack, const ProgressMap& progress,
                             ListIcons& icons, const ListView& view) {
  PageParts parts;
  const Canvas kept = draw_playstation_page(language, s, pack, progress, icons, view, parts);
  return console_detail::whole_page(ThemeId::playstation, kept, parts, view, s);
}

}  // namespace ach
