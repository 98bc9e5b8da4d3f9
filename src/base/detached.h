#pragma once
// Worker threads that are never joined: started detached, and whatever the body throws stays on
// its own thread.
#include <functional>
#include <thread>
#include <utility>

namespace ach {

// False when the system refuses a thread.
inline bool start_detached(std::function<void()> body) noexcept {
  try {
    std::thread([body = std::move(body)] {
      try {
        body();
      } catch (...) {
      }
    }).detach();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace ach
