#include <windows.h>

#include "runtime/startup.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    try {
      ach::start(true);
    } catch (...) {
      // Nothing may reach the loader.
    }
  }
  return TRUE;
}
