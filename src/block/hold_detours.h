#pragma once
// The game input detours and the functions they call. Each stands in for one way the game reads
// input and reports nothing pressed while the hold flag is set; the runtime thread's own reads
// pass (where a detour can be reached from it). They run on any thread, take no lock, allocate
// nothing and never throw. The function types are the system's (the platform's one calling
// convention on x86-64).
#include <cstdint>

#include "input/xinput_state.h"

namespace ach {

using KeyStateFn = int16_t (*)(int32_t vk);
using XInputGetStateFn = uint32_t (*)(uint32_t user, XInputPadState* state);
using XInputGetStateExFn = uint32_t (*)(uint32_t user, XInputPadStateEx* state);
using SdlButtonFn = bool (*)(void* gamepad, int32_t button);
using SdlAxisFn = int16_t (*)(void* gamepad, int32_t axis);

inline constexpr uint32_t kXInputSuccess = 0;
inline constexpr uint32_t kXInputBadArguments = 0xA0;   // ERROR_BAD_ARGUMENTS
inline constexpr uint32_t kXInputNotConnected = 1167;  // ERROR_DEVICE_NOT_CONNECTED

// Saved functions. Each is stored before the redirection that leads to its detour.
void save_real_keyboard(KeyStateFn fn) noexcept;
void save_extended_xinput(XInputGetStateExFn fn) noexcept;
// The first one offered stays; false when one was there already.
bool offer_slot_xinput(XInputGetStateFn fn) noexcept;
bool offer_slot_keyboard(KeyStateFn fn) noexcept;
void save_sdl_button(SdlButtonFn fn) noexcept;
void save_sdl_axis(SdlAxisFn fn) noexcept;
XInputGetStateFn slot_xinput_target() noexcept;
KeyStateFn slot_keyboard_target() noexcept;
// Clears every saved function (tests start each case from nothing).
void forget_saved_input_functions() noexcept;

// GetAsyncKeyState of user32 (inline): the real key state, 0 when held and not bypassed.
int16_t keyboard_inline_detour(int32_t vk) noexcept;
// XInputGetState of xinput1_4 (inline): the extended read, Guide always cleared; when held and not
// bypassed buttons, triggers and sticks read 0. The packet number and the result stay.
uint32_t xinput_inline_detour(uint32_t user, XInputPadState* state) noexcept;
// XInputGetState behind a game module's import slot: buttons, triggers and sticks 0 when held.
uint32_t xinput_slot_detour(uint32_t user, XInputPadState* state) noexcept;
// GetAsyncKeyState behind a game module's import slot: 0 when held.
int16_t keyboard_slot_detour(int32_t vk) noexcept;
// SDL_GetGamepadButton: released when held, unless the caller is bypassed.
bool sdl_button_detour(void* gamepad, int32_t button) noexcept;
// SDL_GetGamepadAxis: 0 when held and not bypassed.
int16_t sdl_axis_detour(void* gamepad, int32_t axis) noexcept;

template <typename Fn>
uint64_t code_address(Fn fn) noexcept {
  return reinterpret_cast<uint64_t>(reinterpret_cast<void*>(fn));
}
template <typename Fn>
Fn code_at(uint64_t address) noexcept {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(static_cast<uintptr_t>(address)));
}

}  // namespace ach
