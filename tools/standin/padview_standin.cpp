// The game's own view of its input, as a module of the game would read it: GetAsyncKeyState
// through its import of user32.dll, XInputGetState through its import of xinput1_3.dll, and SDL3's
// gamepad reads through SDL3.dll. The stand-in game calls these for its "game-view" lines.
#include <windows.h>

#include <cstdint>

extern "C" DWORD WINAPI XInputGetState(DWORD user, void* state);
extern "C" __declspec(dllimport) bool SDL_GetGamepadButton(void* gamepad, int button);
extern "C" __declspec(dllimport) int16_t SDL_GetGamepadAxis(void* gamepad, int axis);

extern "C" {
__declspec(dllexport) SHORT PadViewKey(int vk) { return GetAsyncKeyState(vk); }
__declspec(dllexport) DWORD PadViewXInput(DWORD user, void* state) { return XInputGetState(user, state); }
__declspec(dllexport) bool PadViewSdlButton(int button) {
  return SDL_GetGamepadButton(reinterpret_cast<void*>(0x5D1), button);
}
__declspec(dllexport) int16_t PadViewSdlAxis(int axis) { return SDL_GetGamepadAxis(reinterpret_cast<void*>(0x5D1), axis); }
}
