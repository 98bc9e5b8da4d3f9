/*
 * Builds each look's notification sound as decaying sine tones and packs it as a 16-bit PCM WAV.
 * synthesise_sound has synthesise_samples call sound_mix once per sample time, then hands the
 * result to make_wav. A sample depends only on the theme, its time and the volume, so nothing
 * carries over between samples.
 */
#include "sound/sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ach {
namespace {

// Single precision throughout: the constants are the exact angular multipliers of each partial.
struct Partial {
  float mult;
  float amp;
};

struct BellNote {
  float start;
  float gain;
  Partial partials[3];
};

// Multipliers are 2π times the frequency: 5529.203 is 880 Hz, and its second partial is twice
// that.
constexpr BellNote kOwnNotes[3] = {
    {0.0f, 1.0f, {{5529.203f, 1.0f}, {11058.406f, 0.35f}, {16642.9f, 0.12f}}},
    {0.12f, 1.0f, {{8284.38f, 1.0f}, {16568.76f, 0.35f}, {24935.982f, 0.12f}}},
    {0.24f, 0.6f, {{11058.406f, 1.0f}, {22116.813f, 0.35f}, {33285.8f, 0.12f}}},
};

float own_mix(float t) {
  float sum = 0.0f;
  for (const BellNote& n : kOwnNotes) {
    // Before its start a note must be skipped: a negative x would turn the attack negative and
    // make the decay grow.
    if (t < n.start) continue;
    float x = t - n.start;
    // The 5 ms linear attack starts from zero to avoid a click; the decay falls to about 37% after
    // 0.32 s.
    float env = std::min(x / 0.005f, 1.0f) * std::exp(-x / 0.32f);
    float tone = 0.0f;
    for (const Partial& p : n.partials) tone += p.amp * std::sin(p.mult * x);
    sum += n.gain * env * tone;
  }
  return 0.2f * sum;
}

float xbox_note(float t, float start, float base, float gain) {
  if (t < start) return 0.0f;
  float x = t - start;
  float a = std::min(x / 0.008f, 1.0f);
  float d = std::exp(-x / 0.16f);
  float g = std::exp(-x / 0.03f);
  // g falls from 1 to 0, so the multiplier f glides up by 6%: 466.2 tends towards about 494.2.
  float f = base * (1.0f + 0.06f * (1.0f - g));
  float tone = std::sin(6.283185f * f * x) + 0.25f * std::sin(3.141593f * f * x);
  return gain * a * d * tone;
}

float xbox_mix(float t) { return 0.3f * (xbox_note(t, 0.0f, 466.2f, 1.0f) + xbox_note(t, 0.085f, 698.5f, 0.9f)); }

float chime_note(float t, float start, float gain, float m1, float m2, float m3) {
  if (t < start) return 0.0f;
  float x = t - start;
  float a = std::min(x / 0.003f, 1.0f);
  float d = std::exp(-2.0f * x);
  // The upper partials have their own faster decays on top of d, so the tone grows purer as it
  // rings.
  float tone = std::sin(m1 * x) + 0.22f * std::exp(-x / 0.12f) * std::sin(m2 * x) +
               0.1f * std::exp(-x / 0.05f) * std::sin(m3 * x);
  return gain * a * d * tone;
}

float playstation_mix(float t) {
  return 0.22f * (chime_note(t, 0.0f, 1.0f, 9851.909f, 27191.27f, 53200.313f) +
                  chime_note(t, 0.06f, 0.45f, 14761.088f, 40740.605f, 79709.875f));
}

// Shifts write the low byte first, as WAV requires, whatever the host's byte order.
void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_u16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

float sound_mix(ThemeId theme, float t) {
  switch (theme) {
    case ThemeId::xbox: return xbox_mix(t);
    case ThemeId::playstation: return playstation_mix(t);
    default: return own_mix(t);
  }
}

std::vector<int16_t> synthesise_samples(ThemeId theme, uint32_t volume) {
  const float v = static_cast<float>(std::min<uint32_t>(volume, 100)) / 100.0f;
  std::vector<int16_t> out;
  out.reserve(kSoundSamples);
  for (std::size_t i = 0; i < kSoundSamples; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(kSoundRate);
    // Clamping before scaling caps peaks at ±32000. A mix of 0.5 at volume 50 gives 0.25, hence
    // 8000.
    float s = std::clamp(sound_mix(theme, t) * v, -1.0f, 1.0f) * 32000.0f;
    s = std::clamp(s, -32768.0f, 32767.0f);
    out.push_back(static_cast<int16_t>(std::trunc(s)));
  }
  return out;
}

NotificationSound make_wav(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels) {
  const uint32_t data_len = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> bytes(kWavHeaderBytes + data_len);
  uint8_t* h = bytes.data();
  std::memcpy(h + 0, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, so 36 header bytes are added to the data.
  put_u32(h + 4, data_len + 36);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  put_u32(h + 16, 16);
  put_u16(h + 20, 1);
  put_u16(h + 22, channels);
  put_u32(h + 24, rate);
  put_u32(h + 28, rate * 2u * channels);
  put_u16(h + 32, static_cast<uint16_t>(2 * channels));
  put_u16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put_u32(h + 40, data_len);
  for (std::size_t i = 0; i < samples.size(); ++i)
    put_u16(h + kWavHeaderBytes + 2 * i, static_cast<uint16_t>(samples[i]));

  NotificationSound s;
  s.bytes = bytes.size();
  // Rounds up so that an odd byte count would still fit; bytes keeps the exact length.
  s.units.assign((bytes.size() + 1) / 2, 0);
  std::memcpy(s.units.data(), bytes.data(), bytes.size());
  return s;
}

NotificationSound synthesise_sound(ThemeId theme, uint32_t volume) {
  return make_wav(synthesise_samples(theme, volume));
}

}  // namespace ach
