// Stand-in for a game image whose loaded headers no longer show its imports (as a packed or
// remapped image would): it imports both body functions, then clears the import directory of its
// loaded image. Its own slot RVAs go to hidden-slots.txt beside the executable.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "iat_standin.h"

extern "C" __declspec(dllimport) HRESULT HCHttpCallRequestSetRequestBodyBytes(void* call, const uint8_t* bytes,
                                                                               uint32_t size);
extern "C" __declspec(dllimport) HRESULT HCHttpCallRequestSetRequestBodyString(void* call, const char* text);

extern "C" __declspec(dllexport) HRESULT HiddenMarker(void* call, const char* text) {
  return HCHttpCallRequestSetRequestBodyString(call, text) |
         HCHttpCallRequestSetRequestBodyBytes(call, reinterpret_cast<const uint8_t*>(text), 0);
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  auto* base = reinterpret_cast<unsigned char*>(self);
  void** bytes = standin_find_slot(self, "libHttpClient.GDK.dll", "HCHttpCallRequestSetRequestBodyBytes");
  void** text = standin_find_slot(self, "libHttpClient.GDK.dll", "HCHttpCallRequestSetRequestBodyString");
  wchar_t path[1024];
  DWORD n = GetModuleFileNameW(nullptr, path, 1000);
  while (n > 0 && path[n - 1] != L'\\') --n;
  lstrcpyW(path + n, L"hidden-slots.txt");
  if (FILE* f = _wfopen(path, L"wb")) {
    if (bytes && text)
      fprintf(f, "+%#llx, +%#llx\n", static_cast<unsigned long long>(reinterpret_cast<unsigned char*>(bytes) - base),
              static_cast<unsigned long long>(reinterpret_cast<unsigned char*>(text) - base));
    fclose(f);
  }
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS64*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  IMAGE_DATA_DIRECTORY* dir = &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  DWORD old = 0;
  if (VirtualProtect(dir, sizeof *dir, PAGE_READWRITE, &old)) {
    dir->VirtualAddress = 0;
    dir->Size = 0;
    VirtualProtect(dir, sizeof *dir, old, &old);
  }
  return TRUE;
}
