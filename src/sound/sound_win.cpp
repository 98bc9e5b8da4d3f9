#include <windows.h>
#include <mmsystem.h>

#include "sound/sound.h"

namespace ach {

void play_sound(const NotificationSound& sound) {
  if (sound.units.empty()) return;
  // Asynchronous and from memory: returns at once, cuts off a sound still playing, and never
  // falls back to the system's default sound.
  PlaySoundW(reinterpret_cast<LPCWSTR>(sound.units.data()), nullptr, SND_MEMORY | SND_NODEFAULT | SND_ASYNC);
}

}  // namespace ach
