/*
 * Takes the calling thread's id straight from Windows on each call.
 */
#include <windows.h>

#include "block/thread_id.h"

namespace ach {

uint32_t this_thread_system_id() noexcept { return GetCurrentThreadId(); }

}  // namespace ach
