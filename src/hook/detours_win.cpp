#include "hook/detours_win.h"

#include <atomic>

#include "hook/body_detour.h"

namespace ach {

namespace {
std::atomic<BodyBytesFn> g_bytes_target{nullptr};
std::atomic<BodyStringFn> g_string_target{nullptr};
}  // namespace

void set_body_targets(BodyBytesFn bytes, BodyStringFn text) noexcept {
  g_bytes_target.store(bytes, std::memory_order_release);
  g_string_target.store(text, std::memory_order_release);
}

BodyBytesFn saved_bytes_target() noexcept { return g_bytes_target.load(std::memory_order_acquire); }
BodyStringFn saved_string_target() noexcept { return g_string_target.load(std::memory_order_acquire); }

HRESULT body_bytes_detour(void* call, const uint8_t* bytes, uint32_t size) noexcept {
  hand_bytes_body(bytes, size);
  BodyBytesFn target = saved_bytes_target();
  // Targets are saved before a slot can lead here; the test only keeps a stray call from jumping to 0.
  return target ? target(call, bytes, size) : E_FAIL;
}

HRESULT body_string_detour(void* call, const char* text) noexcept {
  hand_string_body(text);
  BodyStringFn target = saved_string_target();
  return target ? target(call, text) : E_FAIL;
}

}  // namespace ach
