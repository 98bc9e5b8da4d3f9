#include <windows.h>

#include <new>

#include "base/log_file.h"

namespace ach::log_file {

struct Handle {
  HANDLE file;
};

Handle* open(const std::filesystem::path& path) noexcept {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end, whoever else has
  // the file open, and nothing can truncate it through this handle.
  HANDLE f = CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return nullptr;
  Handle* h = new (std::nothrow) Handle{f};
  if (!h) CloseHandle(f);
  return h;
}

bool write(Handle* h, const char* data, std::size_t size) noexcept {
  if (size > 0xFFFFFFFFu) return false;
  DWORD written = 0;
  return WriteFile(h->file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

void close(Handle* h) noexcept {
  CloseHandle(h->file);
  delete h;
}

}  // namespace ach::log_file
