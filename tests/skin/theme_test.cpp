/*
 * Checks the numbers that size, place, time and colour the toast and the list for each theme. The
 * tests call plain functions with fixed inputs and compare the results with fixed values, sharing
 * no state, so their order does not matter. The pieces meet in toast_origin, whose expected
 * positions combine the automatic place, the margins and the easing curve; a change to the curve
 * or to a theme's default place therefore shows up there as well as in the narrower tests.
 */
#include "skin/theme.h"

#include <gtest/gtest.h>

namespace ach {
namespace {

// The configured scale is multiplied by height / 1080, then limited: 1.5 at 2160 gives 3.0 and is
// cut to 2.0, while 0.6 at 720 gives 0.4 and is raised to 0.6.
TEST(ThemeScale, ToastScaleFollowsHeightWithinLimits) {
  EXPECT_FLOAT_EQ(toast_scale(1.0f, 1080), 1.0f);
  EXPECT_FLOAT_EQ(toast_scale(1.5f, 2160), 2.0f);
  EXPECT_FLOAT_EQ(toast_scale(0.6f, 720), 0.6f);
  EXPECT_FLOAT_EQ(toast_scale(1.0f, 900), 900.0f / 1080.0f);
  EXPECT_FLOAT_EQ(toast_scale(2.0f, 1080), 2.0f);
}

TEST(ThemeScale, ListScaleFitsReferenceWithoutFloor) {
  // The 1440 × 810 reference fills a 1920 × 1080 area.
  EXPECT_FLOAT_EQ(list_scale(ThemeId::xbox, 1.0f, 1920, 1080), 1920.0f / 1440.0f);
  // Height limits this fit: 1080 / 934 times the own factor 0.8648148 is 1 only up to rounding,
  // hence the tolerance.
  EXPECT_NEAR(list_scale(ThemeId::own, 1.0f, 1920, 1080), 1.0f, 1e-6);
  // The fit alone is 3840 / 1440, about 2.67; the result stops at the upper limit of 2.
  EXPECT_FLOAT_EQ(list_scale(ThemeId::xbox, 1.5f, 3840, 2160), 2.0f);
  EXPECT_NEAR(list_scale(ThemeId::xbox, 0.6f, 1280, 720), 0.5333333f, 1e-6);
  // The smaller ratio wins so that both sides fit: 400 / 1440 is about 0.278, 300 / 810 about
  // 0.370.
  EXPECT_NEAR(list_scale(ThemeId::playstation, 1.0f, 400, 300), 400.0f / 1440.0f, 1e-6);
  // A configured scale above 1 does not enlarge the list beyond the fit.
  EXPECT_FLOAT_EQ(list_scale(ThemeId::xbox, 2.0f, 1440, 810), 1.0f);
}

TEST(ThemeEase, EaseOutCubic) {
  EXPECT_FLOAT_EQ(enter_ease(0), 0.0f);
  EXPECT_FLOAT_EQ(enter_ease(0.5f), 0.875f);
  EXPECT_FLOAT_EQ(enter_ease(1), 1.0f);
  // Progress past 1 is held at 1; the bare cubic 1 - (1 - 3)^3 would give 9.
  EXPECT_FLOAT_EQ(enter_ease(3), 1.0f);
}

struct OriginCase {
  ThemeId theme;
  ToastPlace place;
  float progress;
  WindowPos expect;
};

// Scale stretches only the slide: the last check doubles it, so 26 becomes 52 while the resting y
// stays 934, because the margins come from the client size.
TEST(ThemeToastOrigin, PlacesMarginsAndSlides) {
  // Client 1920 × 1080 at (100, 50); toast 576 × 132; scale 1.
  // Side margin trunc(48) = 48, top trunc(37.8) = 37, bottom trunc(64.8) = 64.
  const ClientRect c{100, 50, 2020, 1130};
  // Resting x is 772 centred, 148 = 100 + 48 left, 1396 = 2020 - (48 + 576) right; resting y is 87
  // = 50 + 37 top, 934 bottom. The slide is added to these.
  const OriginCase cases[] = {
      // own, auto = bottom centred, rising from 26 units below at the start.
      {ThemeId::own, ToastPlace::automatic, 1.0f, {100 + (1920 - 576) / 2, 1130 - (64 + 132)}},
      {ThemeId::own, ToastPlace::automatic, 0.0f, {772, 934 + 26}},
      {ThemeId::own, ToastPlace::bottom_left, 0.5f, {148, 934 + 3}},  // trunc(0.125 × 26)
      {ThemeId::own, ToastPlace::top, 0.0f, {772, 87 - 26}},        // comes down from above
      {ThemeId::own, ToastPlace::top_right, 1.0f, {2020 - (48 + 576), 87}},
      // playstation, auto = top right, sliding in from the right.
      {ThemeId::playstation, ToastPlace::automatic, 0.0f, {1396 + 24, 87}},
      {ThemeId::playstation, ToastPlace::top, 0.0f, {772 + 24, 87}},  // centred places come from the right too
      {ThemeId::playstation, ToastPlace::top_left, 0.0f, {148 - 24, 87}},
      {ThemeId::playstation, ToastPlace::bottom_left, 2.0f, {148, 934}},
      // xbox: no slide at all.
      {ThemeId::xbox, ToastPlace::automatic, 0.0f, {772, 934}},
      {ThemeId::xbox, ToastPlace::bottom_right, 0.0f, {1396, 934}},
  };
  for (const OriginCase& k : cases) {
    WindowPos p = toast_origin(k.theme, k.place, c, 576, 132, 1.0f, k.progress);
    EXPECT_EQ(p, k.expect) << theme_setting_text(k.theme) << " " << place_setting_text(k.place) << " "
                           << k.progress << ": " << p.x << "," << p.y;
  }
  // The slide follows the toast scale.
  EXPECT_EQ(toast_origin(ThemeId::own, ToastPlace::bottom, c, 576, 132, 2.0f, 0.0f).y, 934 + 52);
}

TEST(ThemeToastOrigin, WiderThanClientGivesNegativeCentredOffset) {
  WindowPos p = toast_origin(ThemeId::xbox, ToastPlace::top, ClientRect{0, 0, 401, 300}, 730, 96, 1.0f, 1.0f);
  // Flooring would give -165 here.
  EXPECT_EQ(p.x, (401 - 730) / 2);  // -164, truncated toward zero
  EXPECT_EQ(p.y, 10);
}

TEST(ThemePalette, TablesPerTheme) {
  EXPECT_FLOAT_EQ(theme_palette(ThemeId::own).accent.r, 244 / 255.0f);
  EXPECT_FLOAT_EQ(theme_palette(ThemeId::xbox).radius, 4.0f);
  EXPECT_FLOAT_EQ(theme_palette(ThemeId::playstation).track.a, 0.14f);
  // Not derived from the effect accent: its green, 194 / 255, is about 0.7608 and would fail this
  // comparison.
  EXPECT_FLOAT_EQ(theme_palette(ThemeId::own).accent_wash.g, 0.76f);
  EXPECT_FLOAT_EQ(theme_effect_accent(ThemeId::playstation).b, 1.0f);
  EXPECT_EQ(resolve_place(ThemeId::playstation, ToastPlace::automatic), ToastPlace::top_right);
  EXPECT_EQ(resolve_place(ThemeId::own, ToastPlace::automatic), ToastPlace::bottom);
  EXPECT_EQ(resolve_place(ThemeId::xbox, ToastPlace::top_left), ToastPlace::top_left);
}

TEST(ThemeConstants, ToastTimingAccentAndListReferencePerTheme) {
  struct Case {
    ThemeId theme;
    ToastTiming timing;
    // Channels from 0 to 255, divided by 255 below because Rgba holds fractions.
    int accent[3];
    ListReference list;
  };
  const Case cases[] = {
      {ThemeId::own, {0.3f, 0.5f, 0.11f}, {244, 194, 91}, {1134, 934, 0.8648148f}},
      {ThemeId::xbox, {0.58f, 0.58f, 0.065f}, {128, 237, 131}, {1440, 810, 1.0f}},
      {ThemeId::playstation, {0.25f, 0.5f, 0.09f}, {197, 224, 255}, {1440, 810, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(theme_setting_text(c.theme));
    ToastTiming t = toast_timing(c.theme);
    EXPECT_FLOAT_EQ(t.enter_seconds, c.timing.enter_seconds);
    EXPECT_FLOAT_EQ(t.content_seconds, c.timing.content_seconds);
    EXPECT_FLOAT_EQ(t.sound_delay_seconds, c.timing.sound_delay_seconds);
    Rgba a = theme_effect_accent(c.theme);
    EXPECT_FLOAT_EQ(a.r, c.accent[0] / 255.0f);
    EXPECT_FLOAT_EQ(a.g, c.accent[1] / 255.0f);
    EXPECT_FLOAT_EQ(a.b, c.accent[2] / 255.0f);
    EXPECT_FLOAT_EQ(a.a, 1.0f);
    ListReference r = list_reference(c.theme);
    EXPECT_FLOAT_EQ(r.width, c.list.width);
    EXPECT_FLOAT_EQ(r.height, c.list.height);
    EXPECT_FLOAT_EQ(r.factor, c.list.factor);
  }
}

}  // namespace
}  // namespace ach
