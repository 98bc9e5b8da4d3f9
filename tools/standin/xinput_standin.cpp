// Stand-in XInput (built as xinput1_4.dll and as xinput1_3.dll): user index 0 is the stand-in
// pad that the game's "pad" lines press, the other indices are never connected.
#include <windows.h>

#include "pad_state_standin.h"

namespace {
constexpr DWORD kNotConnected = 1167;  // ERROR_DEVICE_NOT_CONNECTED

struct XInputState {
  DWORD packet;
  WORD buttons;
  BYTE left_trigger, right_trigger;
  SHORT left_x, left_y, right_x, right_y;
};
}  // namespace

extern "C" __declspec(dllexport) DWORD WINAPI XInputGetState(DWORD user, XInputState* out) {
  if (!out) return ERROR_BAD_ARGUMENTS;
  const StandinPadState* s = standin_pad_state();
  if (user != 0 || !s || !s->connected) return kNotConnected;
  *out = XInputState{s->packet, s->buttons, s->left_trigger, s->right_trigger,
                     s->left_x, s->left_y,  s->right_x,      s->right_y};
  return ERROR_SUCCESS;
}
