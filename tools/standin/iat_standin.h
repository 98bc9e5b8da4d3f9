/*
 * Looks up the address of one entry in a loaded module's import table and overwrites such an
 * entry; a caller that wants to forward must read the old pointer between the two calls.
 */
#pragma once
// Finds a module's import slot for one function, the way a loader-aware mod would: through the
// loaded image's own import descriptors.
#include <windows.h>

#include <cstring>

inline void** standin_find_slot(HMODULE module, const char* library, const char* function) {
  auto* base = reinterpret_cast<unsigned char*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return nullptr;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
    if (_stricmp(reinterpret_cast<const char*>(base + d->Name), library) != 0) continue;
    // The loader fills FirstThunk with function addresses, while OriginalFirstThunk keeps the
    // names; the two run in parallel, so a name matched at index 3 gives slot 3.
    DWORD table = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + table);
    auto* slots = reinterpret_cast<void**>(base + d->FirstThunk);
    for (size_t i = 0; names[i].u1.AddressOfData; ++i) {
      // An import by ordinal has no name record to compare.
      if (IMAGE_SNAP_BY_ORDINAL64(names[i].u1.Ordinal)) continue;
      auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0) return &slots[i];
    }
  }
  return nullptr;
}

inline void standin_write_slot(void** slot, void* value) {
  DWORD old = 0;
  // The loaded import table may be read-only, so the store would fault without this.
  VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
  *slot = value;
  VirtualProtect(slot, sizeof(void*), old, &old);
}
