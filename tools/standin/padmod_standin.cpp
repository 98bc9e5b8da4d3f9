// Stand-in for another mod that reads the pad itself: on load it takes padview.dll's
// XInputGetState import slot for a function of its own that forwards to the library.
#include <windows.h>

#include "iat_standin.h"

namespace {
using GetStateFn = DWORD(WINAPI*)(DWORD, void*);
GetStateFn g_library = nullptr;

DWORD WINAPI padmod_get_state(DWORD user, void* state) { return g_library ? g_library(user, state) : 1167; }
}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (HMODULE padview = GetModuleHandleW(L"padview.dll")) {
      if (void** slot = standin_find_slot(padview, "xinput1_3.dll", "XInputGetState")) {
        g_library = reinterpret_cast<GetStateFn>(*slot);
        standin_write_slot(slot, reinterpret_cast<void*>(&padmod_get_state));
      }
    }
  }
  return TRUE;
}
