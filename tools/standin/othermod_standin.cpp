// Stand-in for another achievements mod: on load it takes the game's string-body import slot for
// a detour of its own that forwards to the library unchanged.
#include <windows.h>

#include "iat_standin.h"

namespace {
using StringFn = HRESULT (*)(void*, const char*);
StringFn g_library = nullptr;

HRESULT othermod_string(void* call, const char* text) { return g_library ? g_library(call, text) : E_FAIL; }
}  // namespace

extern "C" __declspec(dllexport) int OthermodMarker() { return 1; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    void** slot = standin_find_slot(GetModuleHandleW(nullptr), "libHttpClient.GDK.dll",
                                    "HCHttpCallRequestSetRequestBodyString");
    if (slot) {
      g_library = reinterpret_cast<StringFn>(*slot);
      standin_write_slot(slot, reinterpret_cast<void*>(&othermod_string));
    }
  }
  return TRUE;
}
