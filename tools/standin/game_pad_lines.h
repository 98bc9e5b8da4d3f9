#pragma once
// The stand-in game's pad lines and its own view of its input.
//
//   pad <buttons> [lt rt lx ly rx ry]   the stand-in pad (XInput user 0, and SDL3's gamepad) now
//                                       holds these buttons ("LB+RB+Down", "A", "0x1000", "none")
//                                       and, optionally, triggers and sticks
//   pad off                             the stand-in pad is unplugged
//   game-view <label> [vk ...]          writes what the game itself reads now, through padview.dll:
//     "game-view <label> key <vk> <0|1>"   per key, the high bit of GetAsyncKeyState
//     "game-view <label> xinput result <r> packet <n> buttons <hex> triggers <lt> <rt> sticks <lx> <ly> <rx> <ry>"
//     "game-view <label> sdl buttons <hex> axes <lx> <ly> <rx> <ry> <lt> <rt>"   (XInput button bits)
//
// Before the mod is loaded, xinput1_4.dll, padview.dll and then padmod.dll are loaded from the
// game folder when they are there (a test copies them in), as a game has its libraries loaded
// before any mod and so the modules exist before the overlay's first pass.
#include <cstdio>
#include <string>

void standin_pad_start(const std::wstring& game_dir);
// True when the line was a pad line (and is done).
bool standin_pad_line(const std::string& cmd, const std::string& rest, FILE* record);
