/*
 * Paints one frame of the unlock toast and answers the timing questions around it. render_toast
 * measures the text, sizes the canvas, paints the theme's body, passes the icon anchor and shine
 * box to draw_toast_effects, and last attaches a fade-and-slide transform for the themes that need
 * one. A frame depends on its input alone; the one thing kept between calls is a per-thread flag
 * saying whether the content still moves. The window functions work from the same enter time, so
 * the fade, the hold and the end of the toast line up.
 */
#include "ui/toast.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/fmt.h"
#include "gfx/image.h"
#include "lang/lang.h"
#include "skin/theme.h"
#include "text/text.h"
#include "ui/toast_effects.h"
#include "ui/toast_glyphs.h"
#include "ui/toast_text.h"

namespace ach {
namespace {

// Overwritten by each render_toast and false before the first one. Being per thread, it has to be
// read on the thread that renders.
thread_local bool t_animating = false;

// Indexed by id - 1: id 1 scores 5, id 6 scores 50 and id 13 scores 100.
constexpr uint8_t kScores[54] = {5,  20, 20, 20, 20, 50, 10, 25, 15, 15, 25, 25, 100, 40, 20, 40, 15, 20,
                                 10, 10, 15, 15, 15, 30, 20, 15, 10, 15, 30, 30, 5,   20, 20, 20, 10, 10,
                                 10, 10, 40, 10, 20, 20, 5,  5,  5,  5,  5,  5,  5,   5,  20, 15, 15, 15};

const Rgba kWhite = rgb8(255, 255, 255);

// Rounds up so a fractional last pixel isn't cut off (105.6 becomes 106), and gives at least 1,
// even for NaN, because std::max keeps its first argument when the comparison fails.
uint32_t canvas_side(float v) { return static_cast<uint32_t>(std::max(1.0f, std::ceil(v))); }

// ---- own ----

void own_body(Canvas& c, const ToastInput& in) {
  const float s = in.scale;
  // The margin of 18 on each side leaves room for the shadow. render_toast sizes the canvas with
  // the same figures, 540 + 36 by 96 + 36, so both places must change together.
  const float m = 18 * s, W = 540 * s, H = 96 * s;
  draw_shadow(c, m, m + 4 * s, W, H, H / 2, 14 * s, rgb8(0, 0, 0, 0.55f));
  fill_round_rect(c, m, m, W, H, H / 2,
                  Paint::linear(m, m, m, m + H, rgb8(40, 33, 55, 0.97f), rgb8(18, 17, 24, 0.97f)));
  stroke_round_rect(c, m, m, W, H, H / 2, 1.2f * s, rgb8(255, 255, 255, 0.07f));

  // The centre is the margin plus half the pill's height, 18 + 48 = 66. render_toast passes the
  // same centre and radius to the effects.
  const float cx = 66 * s, cy = 66 * s, r = 36 * s;
  fill_circle(c, cx, cy, r + 3 * s,
              Paint::linear(cx - r, cy - r, cx + r, cy + r, rgb8(244, 194, 91), rgb8(217, 130, 43)));
  if (in.icon) {
    fill_circle(c, cx, cy, r, rgb8(18, 17, 24));
    draw_image(c, *in.icon, cx - r, cy - r, 2 * r, r, false);
  } else {
    draw_star_emblem(c, cx, cy, r, true);
  }

  const TextSet& tx = texts(in.language);
  // The text column ends at 118 + 352 = 470, just short of the progress ring, which starts at 500
  // - 27 = 473.
  const float tx0 = 118 * s, tw = 352 * s;
  draw_text(c, to_upper_text(tx.toast_unlocked), tx0, 36 * s, tw, 24 * s, 14.5f * s, 700, rgb8(244, 194, 91),
            kAlignLeft);
  draw_text(c, in.name, tx0, 60 * s, tw, 36 * s, 23 * s, 600, rgb8(245, 243, 250), kAlignLeft);

  // The test also guards the division below. With 27 of 54 unlocked the fraction is 0.5 and the
  // ring is half filled.
  if (in.total > 0) {
    const float rx = 500 * s, ry = 66 * s;
    draw_ring(c, rx, ry, 27 * s, 4 * s, 1.0f, rgb8(58, 55, 70));
    float fraction = static_cast<float>(in.unlocked) / static_cast<float>(in.total);
    draw_ring(c, rx, ry, 27 * s, 4 * s, fraction,
              Paint::linear(473 * s, ry, 527 * s, ry, rgb8(244, 194, 91), rgb8(217, 130, 43)));
    draw_text(c, format("{}", in.unlocked), 473 * s, 51 * s, 54 * s, 20 * s, 15.5f * s, 700, rgb8(245, 243, 250),
              kAlignCentre);
    draw_text(c, format("/{}", in.total), 473 * s, 67 * s, 54 * s, 14 * s, 11 * s, 600, rgb8(166, 162, 181),
              kAlignCentre);
  }
}

// ---- xbox ----

struct XboxGeometry {
  float width;   // pixels
  float centre;  // disc centre x, pixels
  float radius;  // disc radius, pixels
};

// Two movements in sequence: up to phase 0.3 the disc grows in the middle, then it slides to its
// place at the left by phase 1. The text must be measured at the size and weight xbox_body draws
// it with, or the width won't suit it.
XboxGeometry xbox_geometry(const ToastInput& in, const std::string& second) {
  const float s = in.scale;
  float measured = second.empty() ? 0.0f : measure_text(second, 19 * s, 500);
  // At scale 1 a 400 pixel line gives 544, while a 200 pixel line would give 344 and is raised to
  // 440. Inside the limits the text box, W - 132, has 12 units to spare.
  float W = std::clamp(144 * s + measured, 440 * s, 730 * s);
  float u0 = in.phase / 0.3f, u1 = (in.phase - 0.3f) / 0.7f;
  // Phase isn't clamped, and the even power would turn the slide back once u1 passes 1 (at u1 = 2
  // it gives 0 again), so d is pinned to 1.
  float d = u1 > 1 ? 1.0f : 1.0f - std::pow(1.0f - std::max(u1, 0.0f), 4.0f);
  float w0 = std::clamp(u0, 0.0f, 1.0f) - 1.0f;
  // The bracket is 1 - 2.7 + 1.7 = 0 at w0 = -1 and 1 at w0 = 0. In between it overshoots to about
  // 1.1 near w0 = -0.42, which makes the disc pop.
  float A = 35 * s * (1 + 2.7f * w0 * w0 * w0 + 1.7f * w0 * w0);
  // For W = 440 at scale 1 the centre travels from 220 to 48.
  float c = W / 2 - d * (W / 2 - 48 * s);
  return {W, c, A};
}

void xbox_body(Canvas& c, const ToastInput& in, const XboxGeometry& g, const std::string& second) {
  const float s = in.scale;
  const float W = g.width, cx = g.centre, A = g.radius, cy = 48 * s;
  const bool rare = toast_rare(in.number);
  const Rgba disc = rare ? rgb8(5, 120, 104) : rgb8(16, 131, 19);
  // The pill is kept symmetric about the canvas centre. With the disc in the middle it is 80 units
  // wide, as wide as it is high; at rest, with cx at 48, it spans W - 16.
  const float px = cx - 40 * s, pw = W - 2 * px;
  if (in.phase > 0.3f)
    fill_round_rect(c, px, 8 * s, pw, 80 * s, 40 * s, Paint::linear(px, cy, px + 0.44f * pw, cy, disc, rgb8(27, 27, 27)));
  if (in.phase > 0.44f) {
    // The opacity is canvas state, so it has to go back to 1 before the disc is drawn.
    c.opacity = enter_ease((in.phase - 0.44f) / 0.32f);
    draw_text(c, texts(in.language).toast_unlocked, cx + 52 * s, 18 * s, W - 132 * s, 28 * s, 20 * s, 600, kWhite,
              kAlignLeft);
    draw_text_fit(c, second, cx + 52 * s, 44 * s, W - 132 * s, 38 * s, 19 * s, 500, kWhite, kAlignLeft);
    c.opacity = 1.0f;
    // While cx is right of 60 units the text box ends beyond the pill's right end, so the canvas
    // is clipped to the pill. At phase 1 the disc rests at 48 and the text box lies inside.
    if (in.phase < 1.0f) clip_round_rect(c, px, 8 * s, pw, 80 * s, 40 * s);
  }
  // Drawn after the pill and the text so that the disc covers them where they meet.
  fill_circle(c, cx, cy, A, disc);
  if (!rare) {
    draw_trophy_glyph(c, cx, cy, 0.86f * A, Paint::solid(kWhite), disc);
  } else {
    // The radius starts at 0, so diamonds under half a pixel are skipped.
    if (0.7f * A >= 0.5f) fill_diamond(c, cx, cy, 0.7f * A, kWhite);
    if (0.46f * A >= 0.5f) fill_diamond(c, cx, cy, 0.46f * A, disc);
  }
  // The picture fades in over the finished disc and glyph, reaching the end of its ramp at phase
  // 1.
  if (in.icon && in.phase > 0.83f) {
    c.opacity = enter_ease((in.phase - 0.83f) / 0.17f);
    draw_image(c, *in.icon, cx - A, cy - A, 2 * A, A, false);
    c.opacity = 1.0f;
  }
}

// ---- playstation ----

Paint grade_paint(Rgba g, float cx, float cy, float S) {
  auto mix = [](Rgba a, Rgba b, float t) {
    return Rgba{a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b), 1.0f};
  };
  // Runs from a tint 68% of the way to white at the upper left to a shade 32% of the way to dark
  // at the lower right.
  return Paint::linear(cx - 0.42f * S, cy - 0.33f * S, cx + 0.45f * S, cy + 0.5f * S, mix(g, kWhite, 0.68f),
                       mix(g, rgb8(16, 21, 33), 0.32f));
}

// The name box in playstation_body is W - 146, so inside the limits a name has 19 units to spare:
// 300 pixels at scale 1 gives W = 465 and a box of 319. Size and weight must match the drawing
// there.
float playstation_width(const ToastInput& in) {
  const float s = in.scale;
  float measured = in.name.empty() ? 0.0f : measure_text(in.name, 21 * s, 500);
  return std::clamp(165 * s + measured, 426 * s, 670 * s);
}

void playstation_body(Canvas& c, const ToastInput& in, float W) {
  const float s = in.scale;
  draw_shadow(c, 12 * s, 15 * s, W, 84 * s, 17 * s, 11 * s, rgb8(0, 0, 0, 0.54f));
  fill_round_rect(c, 12 * s, 12 * s, W, 84 * s, 17 * s,
                  Paint::linear(12 * s, 12 * s, W, 80 * s, rgb8(52, 53, 58, 0.98f), rgb8(35, 36, 40, 0.98f)));
  const Rgba g = grade_colour(toast_grade(in.number));
  const Rgba detail = rgb8(35, 36, 40);
  // Picture and fallback trophy share the centre (54, 54), the effects' anchor. The small trophy
  // beside the name is drawn either way, so the grade shows even with a picture.
  if (in.icon) {
    draw_image(c, *in.icon, 24 * s, 24 * s, 60 * s, 5 * s, false);
  } else {
    float S = 28 * s;
    draw_trophy_glyph(c, 54 * s, 54 * s, S, grade_paint(g, 54 * s, 54 * s, S), detail);
  }
  float S = 13 * s;
  draw_trophy_glyph(c, 112 * s, 39 * s, S, grade_paint(g, 112 * s, 39 * s, S), detail);
  draw_text_fit(c, in.name, 136 * s, 20 * s, W - 146 * s, 38 * s, 21 * s, 500, kWhite, kAlignLeft);
  draw_text(c, texts(in.language).toast_trophy, 101 * s, 56 * s, W - 110 * s, 29 * s, 17 * s, 400,
            rgb8(218, 218, 222), kAlignLeft);
}

}  // namespace

uint32_t toast_score(uint32_t number) { return number >= 1 && number <= 54 ? kScores[number - 1] : 0; }

// These are exactly the ids whose table score is 40 or more; a change to kScores doesn't carry
// over by itself.
bool toast_rare(uint32_t number) {
  return number == 6 || number == 13 || number == 14 || number == 16 || number == 39;
}

// Rare is tested first, because by score alone id 13 with 100 would fall through to bronze. Id 8
// with 25 is silver; id 7 with 10 and ids outside the table are bronze.
TrophyGrade toast_grade(uint32_t number) {
  if (toast_rare(number)) return TrophyGrade::gold;
  uint32_t score = toast_score(number);
  return score >= 20 && score <= 30 ? TrophyGrade::silver : TrophyGrade::bronze;
}

Rgba grade_colour(TrophyGrade grade) {
  switch (grade) {
    case TrophyGrade::gold: return rgb8(240, 199, 94);
    case TrophyGrade::silver: return rgb8(197, 204, 216);
    case TrophyGrade::bronze:
    default: return rgb8(208, 138, 85);
  }
}

// Id 13 gives "100 G  –  " and the name. A built-in id keeps its score prefix even when the name
// is empty.
std::string xbox_second_line(uint32_t number, std::string_view name) {
  if (number < 1 || number > 54) return std::string(name);
  return format("{} G  \u2013  ", toast_score(number)) + std::string(name);
}

ToastFrame render_toast(const ToastInput& in) {
  const float enter = toast_timing(in.theme).enter_seconds;
  // Turns phase back into seconds, since the effects run on a clock of their own that doesn't
  // stretch with the enter time.
  const float t = in.phase * enter;
  const float s = in.scale;
  // The same limit at which draw_burst stops; the two need to move together.
  t_animating = t < 1.15f;

  // Has to stand before the switch, so that measuring and drawing use the same face.
  FontFaceScope face(theme_uses_segoe(in.theme));
  ToastEffects fx;
  fx.theme = in.theme;
  fx.number = in.number;
  fx.hidden = in.hidden;
  fx.has_icon = in.icon != nullptr;
  fx.phase = in.phase;
  fx.t = t;
  fx.scale = s;

  ToastFrame frame;
  switch (in.theme) {
    case ThemeId::xbox: {
      std::string second = xbox_second_line(in.number, in.name);
      XboxGeometry g = xbox_geometry(in, second);
      frame.canvas = Canvas(canvas_side(g.width), canvas_side(96 * s));
      xbox_body(frame.canvas, in, g, second);
      fx.cx = g.centre, fx.cy = 48 * s, fx.r = 33 * s;
      fx.shine_x = g.centre - 33 * s, fx.shine_y = 15 * s, fx.shine_w = 66 * s, fx.shine_h = 66 * s;
      fx.shine_radius = 33 * s, fx.shine_strength = 0.21f;
      break;
    }
    case ThemeId::playstation: {
      float W = playstation_width(in);
      frame.canvas = Canvas(canvas_side(24 * s + W), canvas_side(108 * s));
      playstation_body(frame.canvas, in, W);
      fx.cx = 54 * s, fx.cy = 54 * s, fx.r = 30 * s;
      fx.shine_x = 24 * s, fx.shine_y = 24 * s, fx.shine_w = 60 * s, fx.shine_h = 60 * s;
      fx.shine_radius = 5 * s, fx.shine_strength = 0.22f;
      break;
    }
    case ThemeId::own:
    default: {
      frame.canvas = Canvas(canvas_side((540 + 36) * s), canvas_side((96 + 36) * s));
      own_body(frame.canvas, in);
      fx.cx = 66 * s, fx.cy = 66 * s, fx.r = 36 * s;
      fx.shine_x = 18 * s, fx.shine_y = 18 * s, fx.shine_w = 540 * s, fx.shine_h = 96 * s;
      fx.shine_radius = 48 * s, fx.shine_strength = 0.1f;
      break;
    }
  }
  draw_toast_effects(frame.canvas, fx);

  // The content settles into place while it fades in (own rises, playstation slides left).
  const float J = enter_ease(std::max(in.phase, 0.0f));
  // The xbox body animates through its own geometry and gets no transform.
  if (in.theme != ThemeId::xbox) {
    float off = in.theme == ThemeId::own ? s * (1 - J) * 10 : s * (1 - J) * 12;
    int32_t o = static_cast<int32_t>(std::lround(off));
    // Both tests matter: at scale 1 and J = 0.97 the own offset of 0.3 already rounds to 0 while
    // the content is still fading.
    if (!(J >= 0.999f && o == 0)) {
      frame.has_transform = true;
      frame.opacity = J;
      frame.dx = in.theme == ThemeId::playstation ? o : 0;
      frame.dy = in.theme == ThemeId::own ? o : 0;
      frame.canvas.transform = Transform{J, static_cast<float>(frame.dx), static_cast<float>(frame.dy), 1.0f};
    }
  }
  return frame;
}

bool toast_animating() { return t_animating; }

// The xbox window is opaque from the start because its disc grows from nothing; the others fade in
// with phase. After the hold the value falls linearly and drops below 0 past the end, which
// toast_alpha_byte clamps.
float toast_window_alpha(ThemeId theme, float phase, float t, float toast_seconds) {
  const float enter = toast_timing(theme).enter_seconds;
  if (t < enter) return theme == ThemeId::xbox ? 1.0f : phase;
  if (t < enter + toast_seconds) return 1.0f;
  return 1.0f - (t - enter - toast_seconds) / kToastExitSeconds;
}

uint8_t toast_alpha_byte(float opacity) {
  float o = std::clamp(opacity, 0.0f, 1.0f);
  // NaN passes through std::clamp, and converting it to an integer is undefined, so it becomes 0.
  if (!(o == o)) o = 0.0f;
  return static_cast<uint8_t>(std::trunc(255.0f * o));
}

// Ends at the moment toast_window_alpha reaches 0.
bool toast_visible(ThemeId theme, float t, float toast_seconds) {
  return t < toast_timing(theme).enter_seconds + toast_seconds + kToastExitSeconds;
}

}  // namespace ach
