#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/fmt.h"
#include "base/system_error.h"
#include "base/utf.h"
#include "progress/file_ops.h"
#include "progress/text_file.h"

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

std::optional<std::string> read_file_bytes(const std::filesystem::path& path, std::error_code& ec) {
  ec.clear();
  // Delete sharing lets a save replace the file while it is being read.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ec = last_error();
    return std::nullopt;
  }
  std::optional<std::string> result;
  try {
    std::string bytes;
    char buf[16384];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) {
        ec = last_error();
        break;
      }
      if (got == 0) {
        result = std::move(bytes);
        break;
      }
      bytes.append(buf, got);
    }
  } catch (...) {
    ec = std::make_error_code(std::errc::not_enough_memory);
    result.reset();
  }
  CloseHandle(h);
  return result;
}

namespace {
// Windows 10 (1809 on) can replace a target that a reader still has open when the rename uses POSIX
// semantics; elsewhere (older systems, other file systems, Wine) this fails without changing anything.
bool rename_posix_semantics(const std::filesystem::path& from, const std::filesystem::path& to) {
  HANDLE h = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const std::wstring& target = to.native();
  const std::size_t name_bytes = target.size() * sizeof(wchar_t);
  const std::size_t size = sizeof(FILE_RENAME_INFO) + name_bytes;
  std::string buffer(size, '\0');
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  constexpr DWORD kReplaceIfExists = 0x1, kPosixSemantics = 0x2;  // FILE_RENAME_FLAG_*
  info->Flags = kReplaceIfExists | kPosixSemantics;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, target.data(), name_bytes);
  constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  const BOOL ok = SetFileInformationByHandle(h, kFileRenameInfoEx, info, static_cast<DWORD>(size));
  CloseHandle(h);
  return ok != FALSE;
}
}  // namespace

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) noexcept {
  try {
    if (rename_posix_semantics(from, to)) return {};
  } catch (...) {
  }
  // MoveFileExW with REPLACE_EXISTING swaps the directory entry in one step (a plain rename refuses
  // an existing target). It is refused while another program (a virus scanner, an editor) has the
  // target open, which is often only for a moment: a few short retries save the unlock from waiting
  // for the next change.
  DWORD err = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) Sleep(10);
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    err = GetLastError();
    if (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION && err != ERROR_LOCK_VIOLATION) break;
  }
  return std::error_code(static_cast<int>(err), std::system_category());
}

std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) noexcept {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return last_error();
  return {};
}

std::string error_text(const std::error_code& ec) {
  if (ec.category() == std::system_category()) return system_error_text(static_cast<uint32_t>(ec.value()));
  std::string text = ec.message();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return format("{} (os error {})", text, ec.value());
}

}  // namespace ach
