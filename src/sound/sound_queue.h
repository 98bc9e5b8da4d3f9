#pragma once
// The sound thread: the system's player is started and stopped on a thread of our own, fed by a
// queue, so that the thread that asks for a sound (a runtime pass) never waits for the sound
// system. Stopping a sound waits until it has stopped, and the first sound of the process sets up
// the audio device; either can take tens of milliseconds.
//
// The queue keeps the buffer that plays alive until the player has been stopped, so the caller
// may drop or replace its sound at any time. Several sounds queued before the thread gets to them
// are one sound: each cuts off the one before, so only the last is played.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ach {

// A WAV container in the 16-bit units the player takes.
using SoundWav = std::shared_ptr<const std::vector<uint16_t>>;

// The system's player, called on the sound thread only.
class SoundPlayerBackend {
 public:
  virtual ~SoundPlayerBackend() = default;
  // Stops whatever plays and returns once it has stopped: its buffer may go then.
  virtual void stop() = 0;
  // Starts playing asynchronously; the buffer stays alive until the next stop.
  virtual void start(const std::vector<uint16_t>& wav) = 0;
};

class SoundQueue {
 public:
  // Starts a detached thread running the body; false when the system refuses one.
  using StartThread = std::function<bool(std::function<void()>)>;

  SoundQueue(std::unique_ptr<SoundPlayerBackend> backend, StartThread start_thread);

  // Queues a sound: the one playing is cut off and this one plays. An empty container only stops.
  // Takes a short lock and returns; the thread starts with the first request. Where no thread can
  // be started, the player is called on the caller's thread, as before there was a queue.
  void play(SoundWav wav) noexcept;
  // Stops what plays.
  void stop() noexcept { play(nullptr); }
  // Waits until the sound thread has handed everything queued so far to the player.
  void wait_idle();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace ach
