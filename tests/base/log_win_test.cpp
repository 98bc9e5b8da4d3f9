#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "base/log.h"

namespace ach {
namespace {

namespace fs = std::filesystem;

HANDLE open_exclusive(const fs::path& p) {
  return CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST(LogWin, TheOpenLogIsSharedAndASecondOpenReleasesTheFirst) {
  fs::path dir = fs::temp_directory_path() / "ach-log-win";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  fs::path a = dir / "a.log", b = dir / "b.log";

  open_log(a);
  write_log("one");
  // Shared for reading and writing: another program can open it beside us, but not alone.
  HANDLE reader = CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  HANDLE excl = open_exclusive(a);
  EXPECT_EQ(excl, INVALID_HANDLE_VALUE);
  if (excl != INVALID_HANDLE_VALUE) CloseHandle(excl);

  open_log(b);
  excl = open_exclusive(a);
  EXPECT_NE(excl, INVALID_HANDLE_VALUE) << "the first log is still open";
  if (excl != INVALID_HANDLE_VALUE) CloseHandle(excl);

  // Shared for deletion: the player can delete the log while the game runs.
  EXPECT_TRUE(DeleteFileW(b.c_str()));
  write_log("after delete");  // must not fail visibly

  open_log(dir / "missing" / "x.log");
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace ach
