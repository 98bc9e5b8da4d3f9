#include "sound/sound_queue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace ach {

struct SoundQueue::Shared {
  std::unique_ptr<SoundPlayerBackend> backend;
  StartThread start_thread;

  std::mutex mutex;
  std::condition_variable wake;  // the thread: something was queued
  std::condition_variable idle;  // waiters: the queue was handed to the player
  std::deque<SoundWav> queued;   // an empty entry stops
  bool running = false;          // the thread was started (or could not be: see inline_play)
  bool inline_play = false;      // no thread: the caller plays
  bool busy = false;             // the thread is with the player

  // The container the player may be reading: alive until the player has been stopped. Touched
  // only by the one thread that calls the player.
  SoundWav playing;

  void hand_to_player(SoundWav wav) {
    backend->stop();
    playing = std::move(wav);
    if (playing && !playing->empty()) backend->start(*playing);
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return !queued.empty(); });
      // Each sound cuts off the one before: only the last of what waits is played.
      SoundWav next = std::move(queued.back());
      queued.clear();
      busy = true;
      lock.unlock();
      try {
        hand_to_player(std::move(next));
      } catch (...) {
      }
      lock.lock();
      busy = false;
      if (queued.empty()) idle.notify_all();
    }
  }
};

SoundQueue::SoundQueue(std::unique_ptr<SoundPlayerBackend> backend, StartThread start_thread)
    : shared_(std::make_shared<Shared>()) {
  shared_->backend = std::move(backend);
  shared_->start_thread = std::move(start_thread);
}

void SoundQueue::play(SoundWav wav) noexcept {
  try {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    if (!shared_->running) {
      shared_->running = true;
      std::shared_ptr<Shared> shared = shared_;  // the thread outlives nothing it uses
      bool started = false;
      try {
        started = shared_->start_thread && shared_->start_thread([shared] { shared->run(); });
      } catch (...) {
      }
      shared_->inline_play = !started;
    }
    if (shared_->inline_play) {
      // The caller's thread is the only one that calls the player then; the lock keeps it so.
      shared_->hand_to_player(std::move(wav));
      return;
    }
    shared_->queued.push_back(std::move(wav));
    shared_->wake.notify_one();
  } catch (...) {
    // Out of memory: no sound this time.
  }
}

void SoundQueue::wait_idle() {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->idle.wait(lock, [&] { return shared_->queued.empty() && !shared_->busy; });
}

}  // namespace ach
