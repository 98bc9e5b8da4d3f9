// The workbench's stand-in for the system's thread ids; the DLL uses thread_id_win.cpp.
#ifndef _WIN32
#include <atomic>

#include "block/thread_id.h"

namespace ach {

uint32_t this_thread_system_id() noexcept {
  static std::atomic<uint32_t> next{1};
  thread_local const uint32_t id = next.fetch_add(1, std::memory_order_relaxed);
  return id;
}

}  // namespace ach
#endif
