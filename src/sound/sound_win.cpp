#include <windows.h>
#include <mmsystem.h>

#include <vector>

#include "sound/sound.h"

namespace ach {

void play_sound(const NotificationSound& sound) {
  if (sound.units.empty()) return;
  // The player reads the container from our memory for as long as it plays, while a settings change
  // may synthesise a new sound and free the old one at any moment. So the player gets a copy of its
  // own, replaced only after the old sound has been stopped. Never freed: the process may end while
  // a sound plays. Runtime thread only.
  static auto* playing = new std::vector<uint16_t>();
  PlaySoundW(nullptr, nullptr, 0);
  *playing = sound.units;
  // Asynchronous and from memory: returns at once and never falls back to the system's own sound.
  PlaySoundW(reinterpret_cast<LPCWSTR>(playing->data()), nullptr, SND_MEMORY | SND_NODEFAULT | SND_ASYNC);
}

}  // namespace ach
