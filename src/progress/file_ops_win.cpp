#include <windows.h>

#include <algorithm>

#include "base/fmt.h"
#include "base/utf.h"
#include "progress/file_ops.h"

namespace ach {
namespace {
std::error_code last_error() {
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}
}  // namespace

std::error_code write_file_flushed(const std::filesystem::path& path, std::string_view bytes) noexcept {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error();
  std::error_code ec;
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) {
      ec = last_error();
      break;
    }
    done += written;
  }
  if (!ec && !FlushFileBuffers(h)) ec = last_error();
  if (!CloseHandle(h) && !ec) ec = last_error();
  return ec;
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) noexcept {
  // MoveFileExW with REPLACE_EXISTING swaps the directory entry in one step (a plain rename refuses
  // an existing target); WRITE_THROUGH returns only once the move is on the disk.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return last_error();
  return {};
}

std::error_code copy_file_replacing(const std::filesystem::path& from,
                                    const std::filesystem::path& to) noexcept {
  if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return last_error();
  return {};
}

std::string error_text(const std::error_code& ec) {
  std::string text;
  if (ec.category() == std::system_category()) {
    // English first: the log's messages are English; the user's language if that is not installed.
    wchar_t* buf = nullptr;
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD n = FormatMessageW(flags, nullptr, static_cast<DWORD>(ec.value()),
                             MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<LPWSTR>(&buf), 0,
                             nullptr);
    if (n == 0) {
      n = FormatMessageW(flags, nullptr, static_cast<DWORD>(ec.value()), 0, reinterpret_cast<LPWSTR>(&buf), 0,
                         nullptr);
    }
    if (n != 0 && buf) text = narrow(std::wstring_view(buf, n));
    if (buf) LocalFree(buf);
  }
  if (text.empty()) text = ec.message();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return format("{} (os error {})", text, ec.value());
}

}  // namespace ach
