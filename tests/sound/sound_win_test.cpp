#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include "sound/sound.h"

namespace ach {
namespace {

// The player is asynchronous: handing it the container returns at once, also when a sound is
// still playing or the machine has no audio device, and the buffer can be replaced afterwards.
TEST(SoundPlayer, ReturnsAtOnce) {
  NotificationSound s = synthesise_sound(ThemeId::own, 80);
  DWORD start = GetTickCount();
  play_sound(s);
  play_sound(s);
  EXPECT_LT(GetTickCount() - start, 1000u);
  PlaySoundW(nullptr, nullptr, 0);  // stop before the buffer goes away
  play_sound(NotificationSound{});  // an empty sound is ignored
}

}  // namespace
}  // namespace ach
