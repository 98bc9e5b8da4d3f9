#pragma once
// The stand-in pad: one state that the stand-in game's "pad" lines write and that the stand-in
// XInput and SDL3 libraries report, shared through a named section of the game process.
#include <windows.h>

#include <cstdint>

struct StandinPadState {
  uint32_t connected;  // user index 0 is a pad while non-zero
  uint32_t packet;     // grows with every change
  uint16_t buttons;    // XInput layout
  uint8_t left_trigger, right_trigger;
  int16_t left_x, left_y, right_x, right_y;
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
