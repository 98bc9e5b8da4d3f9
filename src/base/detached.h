#pragma once
// Worker threads that are never joined: started detached, and whatever the body throws stays on
// its own thread.
#include <thread>
#include <utility>

namespace ach {

// False when the system refuses a thread. The body may be move-only.
template <typename Body>
bool start_detached(Body body) noexcept {
  try {
    std::thread([body = std::move(body)]() mutable {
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
