#include "block/hold_detours.h"

#include <atomic>

#include "block/thread_id.h"
#include "block/hold_flag.h"

namespace ach {

namespace {

std::atomic<KeyStateFn> g_real_keyboard{nullptr};
std::atomic<XInputGetStateExFn> g_extended_xinput{nullptr};
std::atomic<XInputGetStateFn> g_slot_xinput{nullptr};
std::atomic<KeyStateFn> g_slot_keyboard{nullptr};
std::atomic<SdlButtonFn> g_sdl_button{nullptr};
std::atomic<SdlAxisFn> g_sdl_axis{nullptr};

bool held() noexcept { return input_hold_flag(); }
// The flag is tested first, so the thread lookup is skipped while nothing is held.
bool held_for_caller() noexcept { return input_hold_flag() && !input_bypassed(this_thread_system_id()); }

// Buttons, triggers and sticks: everything after the packet number.
void clear_pad(XInputPadState& s) noexcept {
  // Assigning a fresh record wipes every field, so the packet number is carried across by hand.
  const uint32_t packet = s.packet;
  s = XInputPadState{};
  s.packet = packet;
}

template <typename Fn>
bool offer(std::atomic<Fn>& slot, Fn fn) noexcept {
  // The exchange succeeds only while the slot is null. Offering a second function, even the same
  // one again, gives false and leaves the first in place.
  Fn empty = nullptr;
  return fn != nullptr && slot.compare_exchange_strong(empty, fn, std::memory_order_acq_rel);
}

}  // namespace

void save_real_keyboard(KeyStateFn fn) noexcept { g_real_keyboard.store(fn, std::memory_order_release); }
void save_extended_xinput(XInputGetStateExFn fn) noexcept { g_extended_xinput.store(fn, std::memory_order_release); }
bool offer_slot_xinput(XInputGetStateFn fn) noexcept { return offer(g_slot_xinput, fn); }
bool offer_slot_keyboard(KeyStateFn fn) noexcept { return offer(g_slot_keyboard, fn); }
void save_sdl_button(SdlButtonFn fn) noexcept { g_sdl_button.store(fn, std::memory_order_release); }
void save_sdl_axis(SdlAxisFn fn) noexcept { g_sdl_axis.store(fn, std::memory_order_release); }
XInputGetStateFn slot_xinput_target() noexcept { return g_slot_xinput.load(std::memory_order_acquire); }
KeyStateFn slot_keyboard_target() noexcept { return g_slot_keyboard.load(std::memory_order_acquire); }

void forget_saved_input_functions() noexcept {
  g_real_keyboard = nullptr;
  g_extended_xinput = nullptr;
  g_slot_xinput = nullptr;
  g_slot_keyboard = nullptr;
  g_sdl_button = nullptr;
  g_sdl_axis = nullptr;
}

// Calls the separately saved function rather than GetAsyncKeyState itself, whose start now holds
// the jump to this detour; calling that would come straight back here.
int16_t keyboard_inline_detour(int32_t vk) noexcept {
  KeyStateFn real = g_real_keyboard.load(std::memory_order_acquire);
  const int16_t value = real ? real(vk) : int16_t{0};
  return held_for_caller() ? int16_t{0} : value;
}

uint32_t xinput_inline_detour(uint32_t user, XInputPadState* state) noexcept {
  XInputGetStateExFn extended = g_extended_xinput.load(std::memory_order_acquire);
  if (!extended) return kXInputNotConnected;
  // Null is refused here because the record is written through this pointer below; the extended
  // read never sees the caller's pointer.
  if (!state) return kXInputBadArguments;
  // The extended record is four bytes longer than the caller's: it is read into one of our own.
  XInputPadStateEx full{};
  const uint32_t result = extended(user, &full);
  // On failure the caller's record is left untouched.
  if (result != kXInputSuccess) return result;
  // Done whether held or not: buttons 0x1400 become 0x1000.
  full.state.buttons = static_cast<uint16_t>(full.state.buttons & ~0x0400u);
  if (held_for_caller()) clear_pad(full.state);
  *state = full.state;
  return result;
}

uint32_t xinput_slot_detour(uint32_t user, XInputPadState* state) noexcept {
  XInputGetStateFn target = g_slot_xinput.load(std::memory_order_acquire);
  if (!target) return kXInputNotConnected;
  const uint32_t result = target(user, state);
  // The target was given the caller's own pointer, null included, so it is tested before the
  // record is cleared.
  if (result == kXInputSuccess && state && held()) clear_pad(*state);
  return result;
}

int16_t keyboard_slot_detour(int32_t vk) noexcept {
  KeyStateFn target = g_slot_keyboard.load(std::memory_order_acquire);
  // Asked even while held, so the "pressed since the last call" bit is used up and a key pressed
  // during the hold does not show as a fresh press afterwards.
  const int16_t value = target ? target(vk) : int16_t{0};
  return held() ? int16_t{0} : value;
}

bool sdl_button_detour(void* gamepad, int32_t button) noexcept {
  SdlButtonFn target = g_sdl_button.load(std::memory_order_acquire);
  // The real function is asked before the hold is looked at, so it runs on every call that has a
  // target.
  if (!target || !target(gamepad, button)) return false;
  return !held_for_caller();
}

int16_t sdl_axis_detour(void* gamepad, int32_t axis) noexcept {
  SdlAxisFn target = g_sdl_axis.load(std::memory_order_acquire);
  const int16_t value = target ? target(gamepad, axis) : int16_t{0};
  return held_for_caller() ? int16_t{0} : value;
}

}  // namespace ach
