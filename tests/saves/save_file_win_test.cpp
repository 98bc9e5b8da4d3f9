// The header read on Windows: a save the game holds open for writing still reads; one locked
// against readers gives nothing; one deleted while open is passed over.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>

#include "../../tools/standin/save_files.h"
#include "saves/saves.h"

namespace ach {
namespace {

namespace fs = std::filesystem;

fs::path fresh_root(const char* name) {
  std::random_device rd;
  fs::path p = fs::path(testing::TempDir()) / ("ach_saves_win_" + std::to_string(rd())) / name;
  std::error_code ec;
  fs::create_directories(p, ec);
  return p;
}

HANDLE open_as_game(const fs::path& file, DWORD share) {
  return CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, share, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(SaveFileWin, ReadsWhileTheGameWritesButNotThroughALock) {
  fs::path root = fresh_root("open");
  fs::path file = standin::write_save(root, "s/p/SARC/v1", standin::make_save_header(u"Held", 33.0f));

  HANDLE shared = open_as_game(file, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  auto info = find_newest_save({root});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "Held");
  CloseHandle(shared);

  HANDLE locked = open_as_game(file, 0);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(read_save_header_bytes(file));
  EXPECT_FALSE(find_newest_save({root}));
  CloseHandle(locked);
  EXPECT_TRUE(find_newest_save({root}));
}

TEST(SaveFileWin, AFileMarkedForDeletionIsPassedOver) {
  fs::path root = fresh_root("vanish");
  fs::path file = standin::write_save(root, "s/p/SARC/v1", standin::make_save_header(u"Gone", 1.0f));
  HANDLE h = open_as_game(file, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILE_DISPOSITION_INFO gone{TRUE};
  SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
  // Whether the name still opens until the handle closes differs between systems; either way
  // the read ends with a header or with nothing, never with an error.
  auto info = find_newest_save({root});
  if (info) {
    EXPECT_EQ(info->title, "Gone");
  }
  CloseHandle(h);
  EXPECT_FALSE(find_newest_save({root}));
}

}  // namespace
}  // namespace ach
