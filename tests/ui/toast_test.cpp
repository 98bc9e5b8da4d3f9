#include "ui/toast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>

#include "gfx/frame.h"
#include "gfx/image.h"
#include "skin/theme.h"
#include "text/text.h"
#include "ui/toast_effects.h"
#include "ui/toast_text.h"

namespace ach {
namespace {

class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override { set_glyph_source(&fixed_glyph_source()); }
  void TearDown() override { set_glyph_source(nullptr); }

  static ToastInput input(ThemeId theme, uint32_t number, float phase, float scale = 1.0f) {
    ToastInput in;
    in.theme = theme;
    in.number = number;
    in.name = "Welcome to Leonida";
    in.unlocked = 3;
    in.total = 54;
    in.scale = scale;
    in.phase = phase;
    return in;
  }
  // Phase well after every animation of the theme.
  static float settled(ThemeId theme) { return 3.0f / toast_timing(theme).enter_seconds; }

  static Pixel at(const Canvas& c, float x, float y) {
    return c.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  }
  static Rgba straight(const Pixel& p) {
    if (p.a <= 0) return {};
    return Rgba{p.r / p.a, p.g / p.a, p.b / p.a, p.a};
  }
};

TEST_F(ToastTest, BuiltInTables) {
  uint32_t sum = 0;
  for (uint32_t n = 1; n <= 54; ++n) {
    sum += toast_score(n);
    EXPECT_EQ(toast_rare(n), toast_score(n) >= 40) << n;
    TrophyGrade want = toast_score(n) >= 40 ? TrophyGrade::gold
                       : toast_score(n) >= 20 ? TrophyGrade::silver
                                              : TrophyGrade::bronze;
    EXPECT_EQ(toast_grade(n), want) << n;
  }
  EXPECT_EQ(sum, 1000u);
  EXPECT_EQ(toast_grade(6), TrophyGrade::gold);
  EXPECT_EQ(toast_grade(2), TrophyGrade::silver);
  EXPECT_EQ(toast_grade(1), TrophyGrade::bronze);
  EXPECT_EQ(toast_grade(55), TrophyGrade::bronze);
  EXPECT_EQ(toast_grade(0), TrophyGrade::bronze);
  EXPECT_FALSE(toast_rare(60));
  EXPECT_EQ(xbox_second_line(13, "Big Score"), "100 G  \u2013  Big Score");
  EXPECT_EQ(xbox_second_line(60, "Own One"), "Own One");
}

TEST_F(ToastTest, CanvasSizesPerThemeAndScale) {
  ToastFrame own = render_toast(input(ThemeId::own, 1, 1.0f));
  EXPECT_EQ(own.canvas.width, 576u);
  EXPECT_EQ(own.canvas.height, 132u);
  ToastFrame own2 = render_toast(input(ThemeId::own, 1, 1.0f, 2.0f));
  EXPECT_EQ(own2.canvas.width, 1152u);
  EXPECT_EQ(own2.canvas.height, 264u);

  // xbox and playstation grow with the text between their limits.
  ToastInput shortname = input(ThemeId::xbox, 60, 2.0f);
  shortname.name = "A";
  EXPECT_EQ(render_toast(shortname).canvas.width, 440u);
  EXPECT_EQ(render_toast(shortname).canvas.height, 96u);
  std::string long_name(200, 'W');
  ToastInput longname = input(ThemeId::xbox, 60, 2.0f);
  longname.name = long_name;
  EXPECT_EQ(render_toast(longname).canvas.width, 730u);
  longname.theme = ThemeId::playstation;
  EXPECT_EQ(render_toast(longname).canvas.width, 24u + 670u);
  EXPECT_EQ(render_toast(longname).canvas.height, 108u);
  shortname.theme = ThemeId::playstation;
  EXPECT_EQ(render_toast(shortname).canvas.width, 24u + 426u);
  // Between the limits: 165 + the measured name (fixed source: 21 px text is 42 device pixels,
  // 21 per ordinary character, halved back to canvas pixels).
  ToastInput mid = input(ThemeId::playstation, 60, 2.0f);
  const std::string thirty(30, 'x');
  mid.name = thirty;
  float w = 165.0f + measure_text(mid.name, 21, 500);
  ASSERT_GT(w, 426.0f);
  ASSERT_LT(w, 670.0f);
  EXPECT_EQ(render_toast(mid).canvas.width, static_cast<uint32_t>(std::ceil(24.0f + w)));
  // own keeps its pill whatever the name.
  ToastInput own_long = input(ThemeId::own, 1, 2.0f);
  own_long.name = long_name;
  EXPECT_EQ(render_toast(own_long).canvas.width, 576u);
}

TEST_F(ToastTest, AnimatingFlagAndContentTransform) {
  ToastFrame f = render_toast(input(ThemeId::own, 1, 0.0f));
  EXPECT_TRUE(toast_animating());
  ASSERT_TRUE(f.has_transform);
  EXPECT_EQ(f.opacity, 0.0f);
  EXPECT_EQ(f.dy, 10);
  EXPECT_EQ(f.dx, 0);
  ASSERT_TRUE(f.canvas.transform.has_value());
  EXPECT_EQ(f.canvas.transform->offset_y, 10.0f);

  f = render_toast(input(ThemeId::playstation, 1, 0.5f, 2.0f));
  ASSERT_TRUE(f.has_transform);
  EXPECT_EQ(f.dx, static_cast<int32_t>(std::lround(2.0f * 0.125f * 12)));
  EXPECT_EQ(f.dy, 0);
  EXPECT_FLOAT_EQ(f.opacity, 0.875f);

  EXPECT_FALSE(render_toast(input(ThemeId::xbox, 1, 0.1f)).has_transform);
  // Just past the enter time: settled, no transform.
  f = render_toast(input(ThemeId::own, 1, 1.0001f));
  EXPECT_FALSE(f.has_transform);
  EXPECT_FALSE(f.canvas.transform.has_value());
  // t = 1.15 s ends the animation.
  render_toast(input(ThemeId::own, 1, 1.14f / 0.3f));
  EXPECT_TRUE(toast_animating());
  render_toast(input(ThemeId::own, 1, 1.16f / 0.3f));
  EXPECT_FALSE(toast_animating());
}

TEST_F(ToastTest, WindowAlphaTimeline) {
  struct Case {
    ThemeId theme;
    float t;
    float alpha;
  };
  const float hold = 5.5f;
  const Case cases[] = {
      {ThemeId::own, 0.0f, 0.0f},          {ThemeId::own, 0.15f, 0.5f},       {ThemeId::own, 0.3f, 1.0f},
      {ThemeId::own, 5.79f, 1.0f},         {ThemeId::own, 5.8f + 0.225f, 0.5f}, {ThemeId::own, 6.25f, 0.0f},
      {ThemeId::xbox, 0.0f, 1.0f},         {ThemeId::xbox, 0.3f, 1.0f},       {ThemeId::xbox, 6.08f + 0.45f, 0.0f},
      {ThemeId::playstation, 0.125f, 0.5f}, {ThemeId::playstation, 5.75f, 1.0f},
  };
  for (const Case& c : cases) {
    float phase = c.t / toast_timing(c.theme).enter_seconds;
    EXPECT_NEAR(toast_window_alpha(c.theme, phase, c.t, hold), c.alpha, 1e-4)
        << theme_setting_text(c.theme) << " t " << c.t;
  }
  EXPECT_EQ(toast_alpha_byte(1.0f), 255);
  EXPECT_EQ(toast_alpha_byte(0.5f), 127);
  EXPECT_EQ(toast_alpha_byte(-0.2f), 0);
  EXPECT_EQ(toast_alpha_byte(1.7f), 255);
  // Visible for enter + hold + 0.45: 0.3 + 2 + 0.45 = 2.75 s for own.
  EXPECT_TRUE(toast_visible(ThemeId::own, 2.749f, 2.0f));
  EXPECT_FALSE(toast_visible(ThemeId::own, 2.75f, 2.0f));
  EXPECT_TRUE(toast_visible(ThemeId::xbox, 6.529f, 5.5f));
  EXPECT_FALSE(toast_visible(ThemeId::xbox, 6.53f, 5.5f));
}

TEST_F(ToastTest, BadgeOnlyForHiddenOrRare) {
  // Badge centre is anchor + (0.72 r, 0.68 r); its inner disc (radius 10) shows at +8.5 px in x.
  struct Anchor {
    ThemeId theme;
    float cx, cy, r;
  };
  const Rgba lilac = rgb8(197, 185, 255), cream = rgb8(255, 219, 135);
  auto close = [](Rgba a, Rgba b) {
    return std::fabs(a.r - b.r) < 0.02f && std::fabs(a.g - b.g) < 0.02f && std::fabs(a.b - b.b) < 0.02f;
  };
  for (Anchor an : {Anchor{ThemeId::own, 66, 66, 36}, Anchor{ThemeId::playstation, 54, 54, 30}}) {
    float phase = settled(an.theme);
    float bx = an.cx + 0.72f * an.r + 8.5f, by = an.cy + 0.68f * an.r;
    ToastInput plain = input(an.theme, 1, phase);
    EXPECT_FALSE(close(straight(at(render_toast(plain).canvas, bx, by)), lilac));
    EXPECT_FALSE(close(straight(at(render_toast(plain).canvas, bx, by)), cream));
    ToastInput hidden = plain;
    hidden.hidden = true;
    EXPECT_TRUE(close(straight(at(render_toast(hidden).canvas, bx, by)), lilac)) << theme_setting_text(an.theme);
    ToastInput rare = input(an.theme, 13, phase);
    EXPECT_TRUE(close(straight(at(render_toast(rare).canvas, bx, by)), cream)) << theme_setting_text(an.theme);
  }
  // xbox: the hidden badge waits for phase 0.25; a rare one without a picture gets none.
  ToastInput xh = input(ThemeId::xbox, 60, 2.0f);
  xh.hidden = true;
  ToastFrame f = render_toast(xh);
  float bx = 48 + 0.72f * 33 + 8.5f, by = 48 + 0.68f * 33;
  EXPECT_TRUE(close(straight(at(f.canvas, bx, by)), lilac));
  ToastInput xr = input(ThemeId::xbox, 13, 2.0f);
  EXPECT_FALSE(close(straight(at(render_toast(xr).canvas, bx, by)), cream));
}

TEST_F(ToastTest, PulseSparkleBesideTheIconPeaksEarlyAndGoes) {
  // The pulse sparkle sits up and right of the icon anchor in its theme's colour at 0.135 s and is
  // gone once the pulse is over.
  struct Case {
    ThemeId theme;
    float x, y;
    Rgba colour;
  };
  const Case cases[] = {
      {ThemeId::own, 66 + 36, 66 - 36, rgb8(244, 194, 91)},
      {ThemeId::playstation, 54 + 1.6f * 30, 54 - 0.75f * 30, rgb8(255, 242, 200)},
  };
  auto close = [](Rgba a, Rgba b) {
    return std::fabs(a.r - b.r) < 0.03f && std::fabs(a.g - b.g) < 0.03f && std::fabs(a.b - b.b) < 0.03f;
  };
  for (const Case& c : cases) {
    const float enter = toast_timing(c.theme).enter_seconds;
    Rgba peak = straight(at(render_toast(input(c.theme, 1, 0.135f / enter)).canvas, c.x, c.y));
    Rgba after = straight(at(render_toast(input(c.theme, 1, 0.3f / enter)).canvas, c.x, c.y));
    EXPECT_TRUE(close(peak, c.colour)) << theme_setting_text(c.theme) << " " << peak.r << "," << peak.g << "," << peak.b;
    EXPECT_FALSE(close(after, c.colour)) << theme_setting_text(c.theme);
  }
}

TEST_F(ToastTest, OwnRingOnlyWithTotal) {
  // A point on the ring's track (radius 27, width 4) at the bottom, which the 3/54 arc leaves grey.
  ToastInput with = input(ThemeId::own, 1, settled(ThemeId::own));
  ToastInput without = with;
  without.total = 0;
  Pixel ring = at(render_toast(with).canvas, 500, 66 + 25);
  Pixel none = at(render_toast(without).canvas, 500, 66 + 25);
  Rgba track = straight(ring);
  EXPECT_NEAR(track.r, 58 / 255.0f, 0.02f);
  EXPECT_NEAR(track.b, 70 / 255.0f, 0.02f);
  EXPECT_GT(std::fabs(straight(none).r - track.r) + std::fabs(straight(none).b - track.b), 0.01f);
  // The arc itself starts at 12 o'clock in gold.
  Rgba arc = straight(at(render_toast(with).canvas, 501, 66 - 25));
  EXPECT_GT(arc.r, 0.8f);
  EXPECT_LT(arc.b, 0.45f);
}

TEST_F(ToastTest, PlaystationGradeColoursTheTrophy) {
  // The large trophy's cup (no picture) takes the grade colour: gold is warm, silver cool.
  float phase = settled(ThemeId::playstation);
  Rgba gold = straight(at(render_toast(input(ThemeId::playstation, 6, phase)).canvas, 54, 50));
  Rgba silver = straight(at(render_toast(input(ThemeId::playstation, 2, phase)).canvas, 54, 50));
  Rgba bronze = straight(at(render_toast(input(ThemeId::playstation, 60, phase)).canvas, 54, 50));
  EXPECT_GT(gold.r - gold.b, 0.2f);
  EXPECT_LT(silver.r - silver.b, 0.0f);
  EXPECT_GT(bronze.r - bronze.g, 0.12f);
  EXPECT_GT(gold.g - bronze.g, 0.05f);
}

TEST_F(ToastTest, XboxDiscPopsThenSlidesLeft) {
  // Right at the start the disc is a point in the middle; at the end it sits 48 from the left.
  ToastInput in = input(ThemeId::xbox, 60, 0.0f);
  in.name = "A";
  ToastFrame start = render_toast(in);
  EXPECT_EQ(at(start.canvas, 220, 48).a, 0.0f);
  in.phase = 0.3f;  // popped, not yet moving
  ToastFrame popped = render_toast(in);
  Rgba mid = straight(at(popped.canvas, 220 + 30, 48));  // green, under the pulse's glow
  EXPECT_GT(mid.g, mid.r + 0.2f);
  EXPECT_EQ(at(popped.canvas, 40, 48).a, 0.0f);  // no pill yet
  in.phase = 2.0f;
  ToastFrame done = render_toast(in);
  EXPECT_NEAR(straight(at(done.canvas, 48 - 30, 48)).g, 131 / 255.0f, 0.05f);
  // The rare disc is teal.
  ToastInput rare = input(ThemeId::xbox, 13, 2.0f);
  EXPECT_NEAR(straight(at(render_toast(rare).canvas, 48 - 30, 48)).b, 104 / 255.0f, 0.05f);
}

TEST_F(ToastTest, BurstParticlesFollowTheirSeed) {
  EXPECT_EQ(burst_particles_alive(1, false, 0.05f), 0);
  EXPECT_EQ(burst_particles_alive(1, false, 1.2f), 0);
  int most = 0, most_rare = 0;
  for (float t = 0.1f; t < 1.15f; t += 0.01f) {
    most = std::max(most, burst_particles_alive(1, false, t));
    most_rare = std::max(most_rare, burst_particles_alive(13, true, t));
  }
  EXPECT_LE(most, 8);
  EXPECT_GT(most, 3);
  EXPECT_GT(most_rare, 8);
  EXPECT_LE(most_rare, 12);

  // Each particle's start and life come from its seed word: the count alive at any moment is the
  // count of seeds whose window holds it.
  auto alive = [](uint32_t number, uint32_t n, float t) {
    int count = 0;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t v = ((number * 0x9E3779B9u) ^ (i * 0x85EBCA6Bu)) * 0xC2B2AE35u;
      float delay = static_cast<float>(v & 0xFF) / 255.0f * 0.25f;
      float life = static_cast<float>((v >> 8) & 0xFF) / 255.0f * 0.25f + 0.7f;
      float a = (t - 0.1f - delay) / life;
      if (a >= 0 && a < 1) ++count;
    }
    return count;
  };
  for (uint32_t number : {1u, 7u, 13u, 54u, 60u, 4096u}) {
    const bool rare = toast_rare(number);
    for (float t = 0.11f; t < 1.15f; t += 0.013f)
      EXPECT_EQ(burst_particles_alive(number, rare, t), alive(number, rare ? 12 : 8, t)) << number << " t " << t;
  }
}

Image red_icon() {
  Image im;
  im.width = im.height = 16;
  im.pixels.assign(256, rgba_unit(230, 20, 20, 255));
  return im;
}

TEST_F(ToastTest, PictureOrItsStandIn) {
  const Image icon = red_icon();
  auto is_red = [](Rgba c) { return c.r > 0.8f && c.g < 0.2f && c.b < 0.2f; };
  // own: the picture in the gold ring, else the star emblem (gold star centre).
  ToastInput own = input(ThemeId::own, 1, settled(ThemeId::own));
  own.icon = &icon;
  EXPECT_TRUE(is_red(straight(at(render_toast(own).canvas, 66, 50))));
  own.icon = nullptr;
  Rgba star = straight(at(render_toast(own).canvas, 66, 60));
  EXPECT_GT(star.r, 0.8f);
  EXPECT_GT(star.g, 0.5f);
  EXPECT_LT(star.b, 0.45f);
  // playstation: the square picture at (24, 24, 60).
  ToastInput ps = input(ThemeId::playstation, 1, settled(ThemeId::playstation));
  ps.icon = &icon;
  EXPECT_TRUE(is_red(straight(at(render_toast(ps).canvas, 30, 30))));
  // xbox: the picture covers the disc only after phase 0.83.
  ToastInput xb = input(ThemeId::xbox, 60, 0.8f);
  xb.icon = &icon;
  EXPECT_FALSE(is_red(straight(at(render_toast(xb).canvas, 48 - 20, 48))));
  xb.phase = 2.0f;
  EXPECT_TRUE(is_red(straight(at(render_toast(xb).canvas, 48 - 20, 48))));
}

TEST(ToastText, HeadlinesUpperCaseInEveryScript) {
  EXPECT_EQ(to_upper_text("Achievement unlocked"), "ACHIEVEMENT UNLOCKED");
  EXPECT_EQ(to_upper_text("Достижение получено"), "ДОСТИЖЕНИЕ ПОЛУЧЕНО");
  EXPECT_EQ(to_upper_text("Досягнення отримано ї є ґ"), "ДОСЯГНЕННЯ ОТРИМАНО Ї Є Ґ");
  EXPECT_EQ(to_upper_text("Succès débloqué"), "SUCCÈS DÉBLOQUÉ");
  EXPECT_EQ(to_upper_text("Odblokowano osiągnięcie źż"), "ODBLOKOWANO OSIĄGNIĘCIE ŹŻ");
  EXPECT_EQ(to_upper_text("Başarım açıldı"), "BAŞARIM AÇILDI");
  EXPECT_EQ(to_upper_text("Straße"), "STRASSE");
  EXPECT_EQ(to_upper_text("成就已解锁"), "成就已解锁");
}

}  // namespace
}  // namespace ach
