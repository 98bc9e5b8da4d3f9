#include "sound/sound_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ach {
namespace {

using namespace std::chrono_literals;

// A player that writes what it is asked into a journal, reads the buffer it plays again when it is
// stopped (so that a buffer freed while playing shows under the address sanitiser), and whose stop
// can be made to hang, as a synchronous stop does on a slow sound system.
struct Journal {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> calls;
  std::vector<std::thread::id> threads;
  bool gate_open = true;
  bool in_stop = false;
};

class FakePlayer : public SoundPlayerBackend {
 public:
  explicit FakePlayer(Journal& j) : j_(j) {}
  void stop() override {
    std::unique_lock<std::mutex> lock(j_.mutex);
    if (playing_) {
      // Still the container handed to start: the queue kept it alive.
      unsigned sum = 0;
      for (uint16_t u : *playing_) sum += u;
      EXPECT_EQ(sum, playing_sum_);
    }
    j_.in_stop = true;
    j_.changed.notify_all();
    // A hang is bounded, so that a queue that waits for the player fails instead of hanging.
    j_.changed.wait_for(lock, 10s, [&] { return j_.gate_open; });
    j_.in_stop = false;
    playing_ = nullptr;
    j_.calls.push_back("stop");
    j_.threads.push_back(std::this_thread::get_id());
  }
  void start(const std::vector<uint16_t>& wav) override {
    std::lock_guard<std::mutex> lock(j_.mutex);
    playing_ = &wav;
    playing_sum_ = 0;
    for (uint16_t u : wav) playing_sum_ += u;
    j_.calls.push_back("start " + std::to_string(wav.front()));
    j_.threads.push_back(std::this_thread::get_id());
  }

 private:
  Journal& j_;
  const std::vector<uint16_t>* playing_ = nullptr;
  unsigned playing_sum_ = 0;
};

SoundWav wav(uint16_t tag) { return std::make_shared<const std::vector<uint16_t>>(4096, tag); }

SoundQueue::StartThread real_threads() {
  return [](std::function<void()> body) {
    std::thread(std::move(body)).detach();
    return true;
  };
}

TEST(SoundQueue, ThePlayerRunsOnItsOwnThreadAndTheCallerNeverWaitsForIt) {
  Journal j;
  SoundQueue queue(std::make_unique<FakePlayer>(j), real_threads());
  queue.play(wav(1));  // the caller drops its buffer at once
  queue.wait_idle();

  {
    std::unique_lock<std::mutex> lock(j.mutex);
    j.gate_open = false;
  }
  queue.play(wav(2));
  {
    std::unique_lock<std::mutex> lock(j.mutex);
    ASSERT_TRUE(j.changed.wait_for(lock, 10s, [&] { return j.in_stop; }));
  }
  // The player hangs in its stop: asking for more sounds still returns.
  queue.play(wav(3));
  queue.play(wav(4));
  bool returned_while_hanging = false;
  {
    std::lock_guard<std::mutex> lock(j.mutex);
    returned_while_hanging = j.in_stop;
    j.gate_open = true;
    j.changed.notify_all();
  }
  EXPECT_TRUE(returned_while_hanging);
  queue.wait_idle();
  queue.stop();
  queue.wait_idle();

  std::lock_guard<std::mutex> lock(j.mutex);
  // 3 was cut off by 4 before it could start, so it never reaches the player.
  EXPECT_EQ(j.calls, (std::vector<std::string>{"stop", "start 1", "stop", "start 2", "stop", "start 4", "stop"}));
  for (std::thread::id t : j.threads) {
    EXPECT_EQ(t, j.threads.front());
    EXPECT_NE(t, std::this_thread::get_id());
  }
}

TEST(SoundQueue, WithoutAThreadTheCallerPlays) {
  Journal j;
  int starts = 0;
  SoundQueue queue(std::make_unique<FakePlayer>(j), [&](std::function<void()>) {
    ++starts;
    return false;
  });
  queue.play(wav(7));
  queue.play(std::make_shared<const std::vector<uint16_t>>());  // an empty container only stops
  queue.play(wav(8));
  queue.wait_idle();
  EXPECT_EQ(starts, 1);  // asked once, not per sound
  EXPECT_EQ(j.calls, (std::vector<std::string>{"stop", "start 7", "stop", "stop", "start 8"}));
  for (std::thread::id t : j.threads) EXPECT_EQ(t, std::this_thread::get_id());
}

}  // namespace
}  // namespace ach
