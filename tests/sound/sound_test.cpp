#include "sound/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace ach {
namespace {

constexpr ThemeId kThemes[] = {ThemeId::own, ThemeId::xbox, ThemeId::playstation};

uint32_t u32_at(const NotificationSound& s, std::size_t off) {
  const uint8_t* p = s.data() + off;
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t u16_at(const NotificationSound& s, std::size_t off) {
  const uint8_t* p = s.data() + off;
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

TEST(SoundContainer, ExactSizeAndHeaderForEveryTheme) {
  for (ThemeId theme : kThemes) {
    NotificationSound s = synthesise_sound(theme, 80);
    ASSERT_EQ(s.bytes, 105884u);
    ASSERT_EQ(s.units.size() * 2, 105884u);
    EXPECT_EQ(std::memcmp(s.data(), "RIFF", 4), 0);
    EXPECT_EQ(u32_at(s, 4), 105840u + 36);
    EXPECT_EQ(std::memcmp(s.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u32_at(s, 16), 16u);
    EXPECT_EQ(u16_at(s, 20), 1u);
    EXPECT_EQ(u16_at(s, 22), 1u);
    EXPECT_EQ(u32_at(s, 24), 44100u);
    EXPECT_EQ(u32_at(s, 28), 88200u);
    EXPECT_EQ(u16_at(s, 32), 2u);
    EXPECT_EQ(u16_at(s, 34), 16u);
    EXPECT_EQ(std::memcmp(s.data() + 36, "data", 4), 0);
    EXPECT_EQ(u32_at(s, 40), 105840u);
    // The samples follow the header as little-endian 16-bit values.
    std::vector<int16_t> samples = synthesise_samples(theme, 80);
    for (std::size_t i : {std::size_t{0}, std::size_t{1000}, std::size_t{52919}})
      EXPECT_EQ(static_cast<int16_t>(u16_at(s, 44 + 2 * i)), samples[i]);
  }
}

TEST(SoundContainer, OddSampleCountIsPaddedToWholeUnits) {
  NotificationSound s = make_wav(std::vector<int16_t>(3, 0));
  EXPECT_EQ(s.bytes, 50u);
  EXPECT_EQ(s.units.size(), 25u);
}

// Note 1 of the own theme alone, in double precision, as a reference for where note 2 begins.
double own_note1(double t) {
  double env = std::min(t / 0.005, 1.0) * std::exp(-t / 0.32);
  return 0.2 * env * (std::sin(5529.203 * t) + 0.35 * std::sin(11058.406 * t) + 0.12 * std::sin(16642.9 * t));
}

TEST(SoundSynthesis, OwnNotesBeginAtTheirSamples) {
  // Up to sample 5292 only note 1 sounds (its value at 5292 is still exactly note 1, since the
  // new note starts at zero); from 5293 on note 2 adds to it.
  for (std::size_t i : {std::size_t{5000}, std::size_t{5291}, std::size_t{5292}}) {
    float t = static_cast<float>(i) / 44100.0f;
    EXPECT_NEAR(sound_mix(ThemeId::own, t), own_note1(t), 2e-4) << i;
  }
  float t5293 = 5293.0f / 44100.0f;
  EXPECT_GT(std::fabs(sound_mix(ThemeId::own, t5293) - own_note1(t5293)), 1e-4);

  // Note 3 at 10584: the mix jumps by its first partial's onset right after that sample.
  auto two_notes = [](double t) {
    double x = t - 0.12;
    double env = std::min(x / 0.005, 1.0) * std::exp(-x / 0.32);
    return own_note1(t) +
           0.2 * env * (std::sin(8284.38 * x) + 0.35 * std::sin(16568.76 * x) + 0.12 * std::sin(24935.982 * x));
  };
  for (std::size_t i : {std::size_t{10500}, std::size_t{10583}, std::size_t{10584}}) {
    float t = static_cast<float>(i) / 44100.0f;
    EXPECT_NEAR(sound_mix(ThemeId::own, t), two_notes(t), 3e-4) << i;
  }
  float t10585 = 10585.0f / 44100.0f;
  EXPECT_GT(std::fabs(sound_mix(ThemeId::own, t10585) - two_notes(t10585)), 1e-4);
}

TEST(SoundSynthesis, VolumeScalesAndNeverExceedsOutputScale) {
  for (ThemeId theme : kThemes) {
    std::vector<int16_t> full = synthesise_samples(theme, 100);
    std::vector<int16_t> silent = synthesise_samples(theme, 0);
    int peak = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
      peak = std::max(peak, std::abs(static_cast<int>(full[i])));
      ASSERT_EQ(silent[i], 0) << i;
    }
    EXPECT_LE(peak, 32000);
    EXPECT_GT(peak, 3000);  // audible: the sound is not accidentally empty
    // Volume 50 is half of the unclipped mix, truncated toward zero.
    std::vector<int16_t> half = synthesise_samples(theme, 50);
    for (std::size_t i = 0; i < half.size(); i += 997) {
      float t = static_cast<float>(i) / 44100.0f;
      float expect = std::clamp(sound_mix(theme, t) * 0.5f, -1.0f, 1.0f) * 32000.0f;
      EXPECT_EQ(half[i], static_cast<int16_t>(std::trunc(expect))) << i;
    }
  }
}

TEST(SoundSynthesis, ThemesSoundDifferentAndStartSilent) {
  std::vector<int16_t> own = synthesise_samples(ThemeId::own, 80);
  std::vector<int16_t> xbox = synthesise_samples(ThemeId::xbox, 80);
  std::vector<int16_t> ps = synthesise_samples(ThemeId::playstation, 80);
  EXPECT_EQ(own[0], 0);
  EXPECT_EQ(xbox[0], 0);
  EXPECT_EQ(ps[0], 0);
  EXPECT_NE(own, xbox);
  EXPECT_NE(xbox, ps);
  // The xbox second note begins at 0.085 s: before it only the first note sounds.
  float t = 3700.0f / 44100.0f;
  EXPECT_NE(sound_mix(ThemeId::xbox, t), 0.0f);
}

// The xbox and playstation mixes written out in double precision from their notes, so a wrong
// constant, envelope or note start shows as a mismatch somewhere along the sound.
double xbox_reference(double t) {
  auto note = [t](double start, double base, double gain) {
    if (t < start) return 0.0;
    double x = t - start;
    double f = base * (1 + 0.06 * (1 - std::exp(-x / 0.03)));
    double tone = std::sin(6.283185 * f * x) + 0.25 * std::sin(3.141593 * f * x);
    return gain * std::min(x / 0.008, 1.0) * std::exp(-x / 0.16) * tone;
  };
  return 0.3 * (note(0, 466.2, 1) + note(0.085, 698.5, 0.9));
}

double playstation_reference(double t) {
  auto note = [t](double start, double gain, double m1, double m2, double m3) {
    if (t < start) return 0.0;
    double x = t - start;
    double tone = std::sin(m1 * x) + 0.22 * std::exp(-x / 0.12) * std::sin(m2 * x) +
                  0.1 * std::exp(-x / 0.05) * std::sin(m3 * x);
    return gain * std::min(x / 0.003, 1.0) * std::exp(-2 * x) * tone;
  };
  return 0.22 * (note(0, 1, 9851.909, 27191.27, 53200.313) + note(0.06, 0.45, 14761.088, 40740.605, 79709.875));
}

TEST(SoundSynthesis, XboxAndPlaystationFollowTheirNotes) {
  struct Case {
    ThemeId theme;
    double (*reference)(double);
  };
  for (const Case& c : {Case{ThemeId::xbox, xbox_reference}, Case{ThemeId::playstation, playstation_reference}}) {
    // Every 37th sample, through both attacks, the glide and the long tail; single precision drifts a
    // little with the angle, hence the tolerance.
    double worst = 0;
    for (std::size_t i = 1; i < kSoundSamples; i += 37) {
      float t = static_cast<float>(i) / 44100.0f;
      worst = std::max(worst, std::fabs(sound_mix(c.theme, t) - c.reference(t)));
    }
    EXPECT_LT(worst, 2e-4) << theme_setting_text(c.theme);
  }
}

TEST(SoundPlayback, SkippedWhenOffOrSilent) {
  EXPECT_TRUE(sound_should_play(true, 1));
  EXPECT_TRUE(sound_should_play(true, 100));
  EXPECT_FALSE(sound_should_play(true, 0));
  EXPECT_FALSE(sound_should_play(false, 80));
}

}  // namespace
}  // namespace ach
