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

TEST(SoundPlayback, SkippedWhenOffOrSilent) {
  EXPECT_TRUE(sound_should_play(true, 1));
  EXPECT_TRUE(sound_should_play(true, 100));
  EXPECT_FALSE(sound_should_play(true, 0));
  EXPECT_FALSE(sound_should_play(false, 80));
}

}  // namespace
}  // namespace ach
