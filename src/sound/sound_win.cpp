#include <windows.h>
#include <mmsystem.h>

#include <memory>
#include <vector>

#include "base/detached.h"
#include "sound/sound.h"
#include "sound/sound_queue.h"

namespace ach {

namespace {

class WinMmPlayer final : public SoundPlayerBackend {
 public:
  void stop() override { PlaySoundW(nullptr, nullptr, 0); }
  void start(const std::vector<uint16_t>& wav) override {
    // Asynchronous and from memory: returns at once and never falls back to the system's own sound.
    PlaySoundW(reinterpret_cast<LPCWSTR>(wav.data()), nullptr, SND_MEMORY | SND_NODEFAULT | SND_ASYNC);
  }
};

}  // namespace

SoundQueue& sound_queue() {
  // Never freed: the process may end while a sound plays, and the thread lives as long as it.
  static auto* queue = new SoundQueue(std::make_unique<WinMmPlayer>(),
                                      [](std::function<void()> body) { return start_detached(std::move(body)); });
  return *queue;
}

void play_sound(const NotificationSound& sound) {
  if (sound.units.empty()) return;
  try {
    // The player reads its own copy for as long as it plays, so the caller may synthesise a new
    // sound at any moment.
    sound_queue().play(std::make_shared<const std::vector<uint16_t>>(sound.units));
  } catch (...) {
  }
}

}  // namespace ach
