#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <vector>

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
  // The caller's sound may go away (a new synthesis) while the player still plays its copy.
  {
    NotificationSound brief = synthesise_sound(ThemeId::xbox, 50);
    play_sound(brief);
  }
  std::vector<uint16_t> junk(60000, 0xDDDD);  // likely reuses the freed memory
  Sleep(50);
  play_sound(NotificationSound{});  // an empty sound is ignored
  PlaySoundW(nullptr, nullptr, 0);
}

}  // namespace
}  // namespace ach
