#pragma once
// The XInput state record as the system lays it out (16 bytes), and the longer record of the
// extended read, which adds four bytes after the sticks. Kept here so the pads and the input hold
// share one definition without the system header.
#include <cstddef>
#include <cstdint>

namespace ach {

struct XInputPadState {
  uint32_t packet = 0;
  uint16_t buttons = 0;
  uint8_t left_trigger = 0;
  uint8_t right_trigger = 0;
  int16_t left_x = 0;
  int16_t left_y = 0;
  int16_t right_x = 0;
  int16_t right_y = 0;
};
static_assert(sizeof(XInputPadState) == 16);
static_assert(offsetof(XInputPadState, buttons) == 4);

struct XInputPadStateEx {
  XInputPadState state;
  uint32_t reserved = 0;
};
static_assert(sizeof(XInputPadStateEx) == 20);

}  // namespace ach
