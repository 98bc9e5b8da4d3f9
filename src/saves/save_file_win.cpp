#include <windows.h>

#include "saves/saves.h"

namespace ach {

// Opened with every sharing flag, so that the game may go on writing, replacing or deleting the
// save while the header is read.
std::optional<std::array<uint8_t, kSaveHeaderSize>> read_save_header_bytes(const std::filesystem::path& file) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::array<uint8_t, kSaveHeaderSize> out{};
  DWORD total = 0;
  while (total < out.size()) {
    DWORD got = 0;
    if (!ReadFile(h, out.data() + total, static_cast<DWORD>(out.size() - total), &got, nullptr) || got == 0) break;
    total += got;
  }
  CloseHandle(h);
  if (total != out.size()) return std::nullopt;
  return out;
}

}  // namespace ach
