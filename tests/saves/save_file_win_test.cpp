// The header read on Windows: a save the game holds open for writing still reads; one locked
// against readers gives nothing; one deleted while open is passed over.
#include <windows.h>

#include <gtest/gtest.h>


#include "../../tools/standin/save_files.h"
#include "../temp_root.h"
#include "saves/saves.h"

namespace ach {
namespace {

namespace fs = std::filesystem;

fs::path fresh_root(const char* name) {
  static const fs::path root = test::make_temp_root("ach_saves_win_");
  fs::path p = root / name;
  std::error_code ec;
  fs::remove_all(p, ec);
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

// Sets a file's last-write time to Unix seconds plus tenths of microseconds.
void set_file_time(const fs::path& file, int64_t unix_seconds, uint32_t ticks) {
  HANDLE h = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ULARGE_INTEGER u;
  u.QuadPart = static_cast<uint64_t>(unix_seconds + 11644473600) * 10000000 + ticks;
  FILETIME ft{u.LowPart, u.HighPart};
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);
}

TEST(SaveFileWin, ASaveWrittenLaterInTheSameSecondIsTheNewer) {
  // The system keeps write times to a tenth of a microsecond; two saves written within one
  // second are not written at the same time.
  struct Case {
    uint32_t first, second;  // ticks past the same whole second
    const char* newest;
  } cases[] = {{2'000'000, 7'000'000, "Second"}, {7'000'000, 2'000'000, "First"}, {1, 0, "First"}, {0, 1, "Second"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newest);
    fs::path a = fresh_root("same_second_a"), b = fresh_root("same_second_b");
    const fs::path first = standin::write_save(a, "s/p/SARC_a/v1", standin::make_save_header(u"First", 1.0f));
    const fs::path second = standin::write_save(b, "s/p/SARC_b/v1", standin::make_save_header(u"Second", 2.0f));
    set_file_time(first, 1'790'000'000, c.first);
    set_file_time(second, 1'790'000'000, c.second);
    auto info = find_newest_save({a, b});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title, c.newest);
    EXPECT_EQ(file_time_unix_seconds(info->modified), 1'790'000'000);
  }
  // A write time the standard library's file times cannot hold still counts, at their bound.
  fs::path root = fresh_root("ancient");
  set_file_time(standin::write_save(root, "s/p/SARC/v1", standin::make_save_header(u"Ancient", 3.0f)), -11644473600, 1);
  auto info = find_newest_save({root});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "Ancient");
  EXPECT_LT(file_time_unix_seconds(info->modified), 0);
}

}  // namespace
}  // namespace ach
