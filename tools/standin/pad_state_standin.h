#pragma once
// The stand-in pad: one state that the stand-in game's "pad" lines write and that the stand-in
// XInput and SDL3 libraries report, shared through a named section of the game process, and the
// records and button numbering those libraries and the game's view of its input agree on.
#include <windows.h>

#include <cstdint>

struct StandinPadState {
  uint32_t connected;  // user index 0 is a pad while non-zero
  uint32_t packet;     // grows with every change
  uint16_t buttons;    // XInput layout
  uint8_t left_trigger, right_trigger;
  int16_t left_x, left_y, right_x, right_y;
};

// XInput's state record as the system lays it out (16 bytes), written by the stand-in XInput and
// read back by the stand-in game's view of its input.
struct StandinXInputState {
  DWORD packet;
  WORD buttons;
  BYTE left_trigger, right_trigger;
  SHORT left_x, left_y, right_x, right_y;
};
static_assert(sizeof(StandinXInputState) == 16);

// The XInput bit of each button in SDL_GamepadButton numbering.
inline constexpr int kStandinSdlButtonCount = 15;
inline constexpr uint16_t kStandinSdlButtonBits[kStandinSdlButtonCount] = {
    0x1000, 0x2000, 0x4000, 0x8000,  // south (A), east (B), west (X), north (Y)
    0x0020, 0x0400, 0x0010,          // back, guide, start
    0x0040, 0x0080, 0x0100, 0x0200,  // left stick, right stick, left shoulder, right shoulder
    0x0001, 0x0002, 0x0004, 0x0008,  // d-pad up, down, left, right
};

inline StandinPadState* standin_pad_state() {
  static StandinPadState* state = [] {
    HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                        L"Local\\AchievementsStandinPad");
    if (!section) return static_cast<StandinPadState*>(nullptr);
    // The section lives as long as the process: the handle is never closed.
    return static_cast<StandinPadState*>(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(StandinPadState)));
  }();
  return state;
}
