// Stand-in SDL3.dll: SDL_GetGamepadButton and SDL_GetGamepadAxis are `jmp [rip+disp32]` stubs
// through a dispatch table, as SDL3's own exports are, and the functions behind the table report
// the stand-in pad (any gamepad handle reads it).
#include <windows.h>

#include <cstdint>

#include "pad_state_standin.h"

namespace {

bool button_impl(void*, int button) {
  const StandinPadState* s = standin_pad_state();
  if (!s || !s->connected || button < 0 || button >= kStandinSdlButtonCount) return false;
  return (s->buttons & kStandinSdlButtonBits[button]) != 0;
}

int16_t axis_impl(void*, int axis) {
  const StandinPadState* s = standin_pad_state();
  if (!s || !s->connected) return 0;
  switch (axis) {
    case 0: return s->left_x;
    case 1: return s->left_y;
    case 2: return s->right_x;
    case 3: return s->right_y;
    case 4: return static_cast<int16_t>(s->left_trigger * 128);
    case 5: return static_cast<int16_t>(s->right_trigger * 128);
    default: return 0;
  }
}

}  // namespace

extern "C" {
void* standin_sdl_dispatch[2] = {reinterpret_cast<void*>(&button_impl), reinterpret_cast<void*>(&axis_impl)};
__declspec(dllexport) int StandinSdlMarker() { return 3; }
}

// Each export: REX.W jmp qword ptr [rip+disp32] (48 FF 25 <disp32>), 16 bytes apart.
asm(R"(
  .text
  .p2align 4
  .globl SDL_GetGamepadButton
SDL_GetGamepadButton:
  .byte 0x48
  jmp *standin_sdl_dispatch(%rip)
  .p2align 4
  .globl SDL_GetGamepadAxis
SDL_GetGamepadAxis:
  .byte 0x48
  jmp *standin_sdl_dispatch+8(%rip)
  .p2align 4
  .section .drectve
  .ascii " -export:SDL_GetGamepadButton -export:SDL_GetGamepadAxis"
  .text
)");
