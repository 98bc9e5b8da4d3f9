// The own sound's WAV reader on any bytes: never reads outside them, and whatever it accepts makes
// a container the player can take.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sound/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ach::WavRead r = ach::read_wav(std::span<const uint8_t>(data, size));
  if (r.sound) {
    if (r.sound->samples.empty() || r.sound->samples.size() % r.sound->channels != 0) std::abort();
    const ach::NotificationSound s = ach::own_sound_at(*r.sound, 80);
    if (s.bytes != 44 + r.sound->samples.size() * 2) std::abort();
  } else if (r.error.empty()) {
    std::abort();
  }
  return 0;
}
