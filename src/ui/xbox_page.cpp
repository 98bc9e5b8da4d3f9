// The xbox look's list page: title and pack name, the gamerscore summary on the left above the
// selected achievement's details, and ten rows with picture, name, description, progress, score
// and status.
#include <algorithm>

#include "base/fmt.h"
#include "gfx/backdrop.h"
#include "gfx/image.h"
#include "lang/lang.h"
#include "list/list_content.h"
#include "text/text.h"
#include "ui/console_page.h"
#include "ui/toast.h"
#include "ui/toast_glyphs.h"

namespace ach {
namespace {

constexpr Rgba kWhite{1, 1, 1, 1};
constexpr Rgba kPale = rgb8(228, 228, 232);
constexpr Rgba kGrey = rgb8(169, 169, 176);
constexpr Rgba kGreen = rgb8(103, 223, 81);
constexpr Rgba kBarTrack = rgb8(60, 60, 63);
constexpr Rgba kRowFill = rgb8(44, 44, 46);
constexpr Rgba kRowSelected = rgb8(60, 60, 60);

// Positions and sizes are design units and each is multiplied by s at the call, so the summary
// keeps its proportions at any scale. The column runs from 60 to 365 units: the share text ends at
// 278 + 87 = 365, which is also the bar's right end.
void draw_summary(Canvas& c, uint8_t language, const ConsoleCounts& k, float s) {
  draw_text(c, format("{} / {} G", k.score_unlocked, k.score_total), 60 * s, 178 * s, 315 * s, 55 * s, 35 * s, 600,
            kWhite, kAlignLeft);
  draw_text(c, fill_placeholders(texts(language).count_of, std::to_string(k.unlocked), std::to_string(k.total)),
            60 * s, 239 * s, 210 * s, 40 * s, 21 * s, 400, kPale, kAlignLeft);
  draw_text(c, xbox_share_text(k), 278 * s, 239 * s, 87 * s, 40 * s, 21 * s, 600, kWhite, kAlignRight);
  fill_round_rect(c, 60 * s, 296 * s, 305 * s, 7 * s, 2 * s, kBarTrack);
  // A score of zero draws the track alone, so no rounded rectangle of zero width is asked for.
  if (k.score_unlocked != 0) {
    // The divisor is at least 1, which keeps a total of zero from dividing by zero. With 250 of
    // 1000, q is 0.25 and the green part is 76.25 of the 305 units.
    const float q = static_cast<float>(k.score_unlocked) / static_cast<float>(std::max(k.score_total, 1u));
    fill_round_rect(c, 60 * s, 296 * s, 305 * q * s, 7 * s, 2 * s, kGreen);
  }
}

// One of four pictures is chosen, in this order: souvenir, padlock, the achievement's picture,
// trophy. The masked test stands before the picture test, so a masked achievement shows the
// padlock here even when a picture was passed in.
void draw_details(Canvas& c, const EntryText& et, const Image* img, const Image* souvenir, const std::string& status,
                  float s) {
  if (souvenir) {
    // The picture of the game taken at the unlock fills the picture's place, 16:9 across the
    // column, with the achievement's own picture as a badge in its corner.
    fill_round_rect(c, 60 * s, 338 * s, 305 * s, 172 * s, 5 * s, rgb8(27, 27, 28));
    draw_image_cover(c, *souvenir, 60 * s, 338 * s, 305 * s, 172 * s, 5 * s);
    if (img) {
      // The dark plate is 2 units larger than the badge on each side (68 to 124 around 70 to 122)
      // and sets it off from the souvenir. It must be drawn between the two.
      fill_round_rect(c, 68 * s, 446 * s, 56 * s, 56 * s, 6 * s, rgb8(27, 27, 28));
      draw_image(c, *img, 70 * s, 448 * s, 52 * s, 4 * s, false);
    }
  } else if (et.masked) {
    // 212.5 is the middle of the column (60 + 305 / 2) and 423 the middle of a 170-unit picture
    // starting at 338, so padlock, trophy and picture share one centre.
    draw_closed_padlock(c, 212.5f * s, 423 * s, 80 * s, kGrey, rgb8(27, 27, 28));
  } else if (img) {
    draw_image(c, *img, 127.5f * s, 338 * s, 170 * s, 5 * s, false);
  } else {
    draw_trophy_glyph(c, 212.5f * s, 423 * s, 66 * s, Paint::solid(kGrey), rgb8(27, 27, 28));
  }
  draw_text_fit(c, et.name, 60 * s, 522 * s, 305 * s, 54 * s, 20 * s, 600, kWhite, kAlignCentre);
  draw_text_fit(c, et.description, 60 * s, 578 * s, 305 * s, 60 * s, 15 * s, 400, kPale, kAlignCentre);
  draw_text(c, status, 60 * s, 644 * s, 305 * s, 26 * s, 15 * s, 400, kGrey, kAlignCentre);
}

// Takes its centre in unscaled units and applies s itself; passing scaled values would scale them
// twice. The two strokes share the point (bx - 0.96, by + 2.64), which forms the tick's corner.
void draw_check_badge(Canvas& c, float bx, float by, float s) {
  fill_circle(c, bx * s, by * s, 7 * s, rgb8(16, 131, 19));
  draw_line(c, (bx - 3.6f) * s, by * s, (bx - 0.96f) * s, (by + 2.64f) * s, 2.08f * s, kWhite);
  draw_line(c, (bx - 0.96f) * s, (by + 2.64f) * s, (bx + 3.84f) * s, (by - 2.4f) * s, 2.08f * s, kWhite);
}

}  // namespace

// Draws the title, the frame, the summary and the rows, and lets draw_page_frame fill `parts`. The
// details panel is drawn from inside the row loop, when the selected row comes up, so that row's
// entry is built only once.
Canvas draw_xbox_page(uint8_t language, float s, const Pack& pack, const ProgressMap& progress, ListIcons& icons,
                      const ListView& view, PageParts& parts) {
  // The scope object needs its name: it lives until the function returns and so covers the text
  // drawn below, where an unnamed one would end on this line.
  FontFaceScope face(false);
  const ThemePalette pal = theme_palette(ThemeId::xbox);
  Canvas c = backdrop_canvas(kBackdropGrey, s);
  draw_text(c, texts(language).list_title, 60 * s, 32 * s, 800 * s, 66 * s, 46 * s, 600, kWhite, kAlignLeft);
  draw_text(c, pack.name, 980 * s, 36 * s, 400 * s, 52 * s, 26 * s, 500, kPale, kAlignRight);

  const std::vector<uint32_t> rows =
      draw_page_frame(c, ThemeId::xbox, pal, language, pack, progress, icons, view, s, parts);
  // Without rows there is no selection to detail, so the page ends with title, pack name and
  // frame, and the summary is left out too.
  if (rows.empty()) return c;

  // Counted from the pack and the progress without the view, so scrolling or moving the selection
  // doesn't change the summary.
  const ConsoleCounts k = console_counts(list_ids(pack, progress), progress);
  draw_summary(c, language, k, s);

  const ConsoleRows geo = console_rows(ThemeId::xbox, console_strip_shown(view.tab, k));
  // Each row is 6 units shorter than the pitch, which leaves the gap between rows. A pitch of 60
  // gives h = 54.
  const float P = geo.pitch, h = P - 6;
  const uint32_t sel = console_detail::selected_row(view, rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const uint32_t id = rows[i];
    const bool selected = i == sel;
    // The text starts 8 units after a square as wide as the row is high. With h = 54 the picture
    // covers 414 to 460 and the text begins at t = 472.
    const float y = geo.first_y + static_cast<float>(i) * P, cy = y + h / 2, t = 410 + h + 8;
    const console_detail::Entry e =
        console_detail::console_entry(language, pack, progress, icons, id, view.show_hidden);
    const EntryText& et = e.text;
    const bool unlocked = e.unlocked;
    const std::string& status = e.status;
    const Image* img = e.icon;

    if (selected) {
      // The outline lies 3 units outside the row on every side (407 = 410 - 3, 976 = 970 + 6),
      // inside the 6-unit gap.
      stroke_round_rect(c, 407 * s, (y - 3) * s, 976 * s, (h + 6) * s, 7 * s, 2.5f * s, kGreen);
      // The souvenir is asked for only for the selected row, and only when it is unlocked and not
      // masked; otherwise null makes draw_details fall back to its other pictures.
      draw_details(c, et, img, unlocked && !et.masked ? icons.souvenir(id) : nullptr, status, s);
    }
    fill_round_rect(c, 410 * s, y * s, 970 * s, h * s, 5 * s, selected ? kRowSelected : kRowFill);
    if (img) {
      draw_image(c, *img, 414 * s, (y + 4) * s, (h - 8) * s, 3 * s, !unlocked);
    } else if (et.masked) {
      draw_closed_padlock(c, (410 + h / 2) * s, cy * s, 22 * s, kGrey, kRowFill);
    } else {
      // The glyph shrinks with the row and stops growing at 20 units: h = 54 gives 16.2.
      draw_trophy_glyph(c, (410 + h / 2) * s, cy * s, std::min(20.0f, 0.3f * h) * s, Paint::solid(kPale), kRowFill);
    }
    // The badge's centre lies 5 units in from the picture's lower right corner, given unscaled as
    // draw_check_badge expects.
    if (unlocked) draw_check_badge(c, 414 + h - 8 - 5, y + 4 + h - 8 - 5, s);
    // The name and description stand 3 units above the row's middle and the bar 1 unit above its
    // foot, so that with the strip's shorter rows the bar keeps clear of the description's letters.
    draw_text_fit(c, et.name, t * s, (cy - 22) * s, 560 * s, 20 * s, 16 * s, 600, kWhite, kAlignLeft);
    draw_text_fit(c, et.description, t * s, (cy - 2) * s, 560 * s, 18 * s, 13 * s, 400, kPale, kAlignLeft);
    const uint32_t percent = e.percent;
    if (percent != 0) {
      fill_round_rect(c, t * s, (y + h - 3.5f) * s, 560 * s, 2.5f * s, 1.2f * s, kBarTrack);
      // 5.6 is the 560-unit track divided by 100, so 50 percent fills 280 units.
      fill_round_rect(c, t * s, (y + h - 3.5f) * s, static_cast<float>(percent) * 5.6f * s, 2.5f * s, 1.2f * s,
                      kGreen);
    }
    const std::string score = format("{} G", toast_score(id));
    // The returned width is already in canvas pixels, so it is subtracted from 1366 * s below
    // without another s. 1366 is the right edge of this box (1281 + 85) and of the status box.
    const float score_drawn = draw_text(c, score, 1281 * s, (cy - 19) * s, 85 * s, 20 * s, 15 * s, 600, kWhite,
                                        kAlignRight);
    // The rare diamond stands just before the score, however wide the score is.
    if (toast_rare(id)) fill_diamond(c, 1366 * s - score_drawn - 10 * s, (cy - 8) * s, 5 * s, kGreen);
    draw_text_fit(c, status, 1150 * s, (cy + 1) * s, 216 * s, 18 * s, 12 * s, 400, kGrey, kAlignRight);
  }
  return c;
}

// Draws the page and its parts in one go. The inner call has to finish first, because it fills
// `parts`, which whole_page then combines with the kept canvas.
Canvas draw_xbox_page(uint8_t language, float s, const Pack& pack, const ProgressMap& progress, ListIcons& icons,
                      const ListView& view) {
  PageParts parts;
  const Canvas kept = draw_xbox_page(language, s, pack, progress, icons, view, parts);
  return console_detail::whole_page(ThemeId::xbox, kept, parts, view, s);
}

}  // namespace ach
