#pragma once
// The notification sound: synthesised in memory per theme and volume, kept as a ready WAV container.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "skin/theme_id.h"

namespace ach {

inline constexpr uint32_t kSoundRate = 44100;
inline constexpr std::size_t kSoundSamples = 52920;  // 1.2 s
inline constexpr std::size_t kWavHeaderBytes = 44;
inline constexpr std::size_t kSoundDataBytes = kSoundSamples * 2;
inline constexpr std::size_t kSoundContainerBytes = kWavHeaderBytes + kSoundDataBytes;  // 105884

// The finished WAV file. The player takes it through a wide-character pointer, so it is held in
// 16-bit units; `bytes` is the exact byte count (an odd count is padded with one zero byte).
struct NotificationSound {
  std::vector<uint16_t> units;
  std::size_t bytes = 0;
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(units.data()); }
};

// The theme's mix m(t) before volume and scaling, t in seconds.
float sound_mix(ThemeId theme, float t);
// The 52920 samples for a theme at `volume` percent (0..100; higher counts as 100).
std::vector<int16_t> synthesise_samples(ThemeId theme, uint32_t volume);
// Wraps 16-bit samples (interleaved when there are two channels) in a WAV container.
NotificationSound make_wav(const std::vector<int16_t>& samples, uint32_t rate = kSoundRate, uint16_t channels = 1);
// Both steps: the current sound for a theme and volume.
NotificationSound synthesise_sound(ThemeId theme, uint32_t volume);

// Playback rule: only with the sound setting on and a volume above 0.
inline bool sound_should_play(bool sound_on, uint32_t volume) { return sound_on && volume > 0; }

// Hands the container to the sound thread (sound_queue.h), which starts the system's player with
// it; a sound still playing is cut off. Returns without waiting for the player, which keeps a copy
// while it plays, so the caller may replace its sound at any time. Windows build only.
void play_sound(const NotificationSound& sound);

class SoundQueue;
// The process's one sound thread and its queue, which every sound of the overlay goes through.
// Windows build only.
SoundQueue& sound_queue();

}  // namespace ach
