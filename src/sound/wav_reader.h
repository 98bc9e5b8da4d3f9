// The player's own sound: a sound.wav read as PCM (8 or 16 bit, mono or stereo, 8 to 192 kHz),
// played instead of the look's synthesised sound at the volume setting.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sound/sound.h"

namespace ach {

inline constexpr std::string_view kOwnSoundFile = "sound.wav";
// Larger files are not read: a notification sound is a few seconds long.
inline constexpr size_t kOwnSoundMaxBytes = 16u << 20;

struct PcmSound {
  uint32_t rate = 0;
  uint16_t channels = 0;
  std::vector<int16_t> samples;  // 16-bit, interleaved when stereo
};

struct WavRead {
  std::optional<PcmSound> sound;
  std::string error;  // why not, when there is no sound: "not a RIFF WAVE file", ...
};

// Reads a whole WAV file. A data chunk that runs past the end of the file (a file cut short) keeps
// the whole sample frames that are there; everything else that does not fit is an error.
WavRead read_wav(std::span<const uint8_t> bytes);

// The sound at `volume` percent (0..100; higher counts as 100), as the player takes it.
NotificationSound own_sound_at(const PcmSound& sound, uint32_t volume);

}  // namespace ach
