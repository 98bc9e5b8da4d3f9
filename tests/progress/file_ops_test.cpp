#include "progress/file_ops.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace ach {
namespace {

using test::bytes_of;
using test::fresh_dir;
using test::write_bytes;
namespace fs = std::filesystem;

// A plain rename refuses an existing target on Windows; the store's rename must replace it, and the
// copies that keep what is there must never replace anything.
TEST(FileOps, ReplaceAndCopyOverwriteTheTargetUnlessToldToKeepIt) {
  fs::path dir = fresh_dir("file_ops");
  write_bytes(dir / "new.tmp", "new");
  write_bytes(dir / "target.txt", "old content");
  EXPECT_FALSE(replace_file(dir / "new.tmp", dir / "target.txt"));
  EXPECT_EQ(bytes_of(dir / "target.txt"), "new");
  EXPECT_FALSE(fs::exists(dir / "new.tmp"));

  write_bytes(dir / "copy.txt", "stale and longer");
  EXPECT_FALSE(copy_file_through(dir / "target.txt", dir / "copy.txt", dir / "copy.tmp", CopyMode::Replace));
  EXPECT_EQ(bytes_of(dir / "copy.txt"), "new");
  write_bytes(dir / "kept.txt", "kept");
  EXPECT_TRUE(copy_file_through(dir / "target.txt", dir / "kept.txt", dir / "copy.tmp", CopyMode::KeepExisting));
  EXPECT_EQ(bytes_of(dir / "kept.txt"), "kept");
  EXPECT_FALSE(copy_file_through(dir / "target.txt", dir / "fresh.txt", dir / "copy.tmp", CopyMode::KeepExisting));
  EXPECT_EQ(bytes_of(dir / "fresh.txt"), "new");
  EXPECT_FALSE(fs::exists(dir / "copy.tmp"));  // neither success nor refusal leaves it behind
  write_bytes(dir / "moved.tmp", "moved");
  EXPECT_TRUE(rename_no_replace(dir / "moved.tmp", dir / "kept.txt"));
  EXPECT_EQ(bytes_of(dir / "kept.txt"), "kept");

  EXPECT_FALSE(write_file_flushed(dir / "w.txt", std::string("a\0b", 3)));
  EXPECT_EQ(bytes_of(dir / "w.txt"), std::string("a\0b", 3));

  std::error_code missing = replace_file(dir / "absent.tmp", dir / "target.txt");
  EXPECT_TRUE(missing);
  EXPECT_EQ(bytes_of(dir / "target.txt"), "new");
  const std::string text = error_text(missing);
  EXPECT_NE(text.find("(os error "), std::string::npos) << text;
  EXPECT_GT(text.find(" (os error "), 0u) << text;  // the system's words come first
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_TRUE(copy_file_through(dir / "absent.txt", dir / "copy.txt", dir / "copy.tmp", CopyMode::Replace));
  EXPECT_EQ(bytes_of(dir / "copy.txt"), "new");
}

// The one atomic write: the whole new content or the whole old one, never a mix, and no temporary
// file left behind whichever way it ends.
TEST(FileOps, AtomicWriteGivesTheWholeOldOrNewFile) {
  fs::path dir = fresh_dir("atomic");
  EXPECT_FALSE(write_file_atomic(dir / "a.ini", "first"));
  EXPECT_FALSE(write_file_atomic(dir / "a.ini", "second, longer"));
  EXPECT_EQ(bytes_of(dir / "a.ini"), "second, longer");
  EXPECT_FALSE(write_file_atomic(dir / "a.ini", "x"));
  EXPECT_EQ(bytes_of(dir / "a.ini"), "x");  // nothing of the longer content is left
  EXPECT_FALSE(fs::exists(dir / "a.ini.tmp"));

  // The temporary file cannot be made: the old content stays.
  fs::create_directories(dir / "a.ini.tmp" / "in the way");
  EXPECT_TRUE(write_file_atomic(dir / "a.ini", "lost"));
  EXPECT_EQ(bytes_of(dir / "a.ini"), "x");
  // A temporary file named by the caller; the rename refused (the target a folder that is not empty).
  fs::create_directories(dir / "b.txt" / "inside");
  EXPECT_TRUE(write_file_atomic(dir / "b.txt", "b", dir / "b.tmp"));
  EXPECT_FALSE(fs::exists(dir / "b.tmp"));
  // KeepExisting writes only a new name.
  EXPECT_TRUE(write_file_atomic(dir / "a.ini", "other", dir / "c.tmp", CopyMode::KeepExisting));
  EXPECT_EQ(bytes_of(dir / "a.ini"), "x");
  EXPECT_FALSE(write_file_atomic(dir / "c.txt", "c", dir / "c.tmp", CopyMode::KeepExisting));
  EXPECT_EQ(bytes_of(dir / "c.txt"), "c");
  EXPECT_FALSE(fs::exists(dir / "c.tmp"));
}

}  // namespace
}  // namespace ach
