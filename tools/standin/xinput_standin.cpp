// Stand-in XInput. Built as xinput1_4.dll and xinput1_3.dll for the game folder: user index 0 is
// the stand-in pad that the game's "pad" lines press, the other indices are never connected. Built
// with STANDIN_SYSTEM_XINPUT as the system folder's xinput1_4.dll: then XInputGetState begins with
// the prologue an inline jump may be written over, and ordinal 100 is the extended read, which
// also reports the Guide button and fills the longer record. That build also has a
// GetAsyncKeyState of the same shape (it answers 0x7777), so a test can write the keyboard's
// inline jump over real code as well.
#include <windows.h>

#include "pad_state_standin.h"

namespace {
constexpr DWORD kNotConnected = 1167;  // ERROR_DEVICE_NOT_CONNECTED

struct XInputStateEx {
  StandinXInputState state;
  DWORD reserved;
};

DWORD read_pad(DWORD user, StandinXInputState* out, bool guide) {
  if (!out) return ERROR_BAD_ARGUMENTS;
  const StandinPadState* s = standin_pad_state();
  if (user != 0 || !s || !s->connected) return kNotConnected;
  const WORD buttons = guide ? s->buttons : static_cast<WORD>(s->buttons & ~0x0400);
  *out = StandinXInputState{s->packet, buttons,   s->left_trigger, s->right_trigger,
                            s->left_x, s->left_y, s->right_x,      s->right_y};
  return ERROR_SUCCESS;
}
}  // namespace

#ifndef STANDIN_SYSTEM_XINPUT

extern "C" __declspec(dllexport) DWORD WINAPI XInputGetState(DWORD user, StandinXInputState* out) {
  return read_pad(user, out, false);
}

#else

extern "C" DWORD WINAPI standin_get_state(DWORD user, StandinXInputState* out) { return read_pad(user, out, false); }

extern "C" SHORT WINAPI standin_key_state(int) { return 0x7777; }

extern "C" DWORD WINAPI XInputGetStateEx(DWORD user, XInputStateEx* out) {
  if (!out) return ERROR_BAD_ARGUMENTS;
  DWORD r = read_pad(user, &out->state, true);
  if (r == ERROR_SUCCESS) out->reserved = 0x5A5A5A5A;
  return r;
}

// mov [rsp+8], rbx; mov rbx, [rsp+8]; jmp standin_get_state: 16 bytes, room for the 12-byte jump.
asm(R"(
  .text
  .p2align 4
  .globl XInputGetState
XInputGetState:
  movq %rbx, 8(%rsp)
  movq 8(%rsp), %rbx
  jmp standin_get_state
  int3
  .p2align 4
  .globl GetAsyncKeyState
GetAsyncKeyState:
  movq %rbx, 8(%rsp)
  movq 8(%rsp), %rbx
  jmp standin_key_state
  int3
)");

#endif
