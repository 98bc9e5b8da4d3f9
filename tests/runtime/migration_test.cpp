/*
 * Checks that migrate_data_folder brings progress, settings and icons into a data folder from a
 * candidate folder, and that same_path_components compares paths part by part. A test writes files
 * under the fixture's folders, calls migrate(), then reads both trees and the collected messages
 * back. The result names the folder copied from, or is nullopt when nothing was done. progress.txt
 * decides both ways: one in the data folder stops the migration, and a candidate without one is no
 * source.
 */
#include "runtime/migration.h"

#include <gtest/gtest.h>

#include <unistd.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#endif

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ach {
namespace {

namespace fs = std::filesystem;

// Trailing and doubled separators and an inner "." fall away, but a leading "." counts: "/a/./b"
// equals "/a/b", while "./a" differs from "a". Letter case counts too.
TEST(SamePathComponents, ComparesComponentByComponent) {
  EXPECT_TRUE(same_path_components("/a/b", "/a/b/"));
  EXPECT_TRUE(same_path_components("/a//b", "/a/b"));
  EXPECT_TRUE(same_path_components("a/b/", "a/b"));
  EXPECT_FALSE(same_path_components("/a/b", "/a/bc"));
  EXPECT_FALSE(same_path_components("/a/b", "/a"));
  EXPECT_FALSE(same_path_components("/a/b", "a/b"));
  EXPECT_FALSE(same_path_components("", "/"));
  EXPECT_TRUE(same_path_components("", ""));
  EXPECT_TRUE(same_path_components("/a/./b", "/a/b"));
  EXPECT_TRUE(same_path_components("./a", "./a/"));
  EXPECT_FALSE(same_path_components("./a", "a"));
  EXPECT_FALSE(same_path_components("/a/B", "/a/b"));
}

// SetUp creates root_ alone, not local() or data(), so a test can check that the data folder was
// never made.
class Migration : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id and test name together keep test processes running side by side out of each
    // other's folders.
    root_ = fs::temp_directory_path() / ("ach-migration-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the next step reads it.
    std::ofstream(p, std::ios::binary) << text;
  }
  // A file that cannot be opened gives nullopt, which keeps it distinct from an empty file.
  static std::optional<std::string> read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::optional<fs::path> migrate(const fs::path& data) {
    return migrate_data_folder(data, local(), [this](std::string_view m) { logged_.emplace_back(m); });
  }

  fs::path local() const { return root_ / "local"; }
  fs::path quon() const { return local() / "quon" / "achievements"; }
  fs::path mirelan() const { return local() / "mirelan" / "Achievements"; }
  fs::path data() const { return root_ / "data"; }

  fs::path root_;
  std::vector<std::string> logged_;
};

TEST_F(Migration, CopiesMissingFilesAndEveryIconButKeepsExistingSettings) {
  write(quon() / "progress.txt", "5 100 1700000000\n");
  write(quon() / "config.ini", "volume = 12\n");
  write(quon() / "icons" / "1.png", "new 1");
  write(quon() / "icons" / "2.png", "new 2");
  write(data() / "config.ini", "volume = 37\n");
  write(data() / "icons" / "1.png", "old 1");

  EXPECT_EQ(migrate(data()), quon());
  EXPECT_EQ(read(data() / "progress.txt"), "5 100 1700000000\n");
  EXPECT_EQ(read(data() / "config.ini"), "volume = 37\n");
  EXPECT_EQ(read(data() / "icons" / "1.png"), "new 1");
  EXPECT_EQ(read(data() / "icons" / "2.png"), "new 2");
  // The log says "moved", yet the source keeps its files: this is a copy.
  EXPECT_EQ(read(quon() / "icons" / "1.png"), "new 1");
  EXPECT_EQ(logged_, std::vector<std::string>{"moved progress, settings and own icons over from " + quon().string()});
}

// A file that cannot be copied (here an icon whose name is taken by a folder) is logged with its
// reason; the rest still comes over and the migration is done.
TEST_F(Migration, ACopyThatFailsIsLoggedAndTheRestComesOver) {
  write(quon() / "progress.txt", "5 100 1700000000\n");
  write(quon() / "icons" / "1.png", "new 1");
  write(quon() / "icons" / "2.png", "new 2");
  // Writing a file below it turns 1.png into a non-empty folder, which a file cannot replace.
  write(data() / "icons" / "1.png" / "inside.txt", "in the way");

  EXPECT_EQ(migrate(data()), quon());
  EXPECT_EQ(read(data() / "icons" / "2.png"), "new 2");
  EXPECT_EQ(read(data() / "progress.txt"), "5 100 1700000000\n");
  EXPECT_FALSE(fs::exists(data() / "icons" / "1.png.tmp"));
  ASSERT_EQ(logged_.size(), 2u);
  const std::string failed = "could not copy " + (quon() / "icons" / "1.png").string() + " to " +
                             (data() / "icons" / "1.png").string() + ": ";
  // The wording of the reason is left open: the prefix must match, and the next check wants text
  // after it.
  EXPECT_EQ(logged_[0].substr(0, failed.size()), failed) << logged_[0];
  EXPECT_GT(logged_[0].size(), failed.size()) << "no reason given";
  EXPECT_EQ(logged_[1], "moved progress, settings and own icons over from " + quon().string());
}

TEST_F(Migration, ExistingProgressPreventsEverything) {
  write(quon() / "progress.txt", "5 100 1700000000\n");
  write(quon() / "config.ini", "volume = 12\n");
  write(quon() / "icons" / "1.png", "new 1");
  write(data() / "progress.txt", "9 100 1\n");

  EXPECT_EQ(migrate(data()), std::nullopt);
  EXPECT_EQ(read(data() / "progress.txt"), "9 100 1\n");
  EXPECT_FALSE(fs::exists(data() / "config.ini"));
  EXPECT_FALSE(fs::exists(data() / "icons"));
  EXPECT_TRUE(logged_.empty());
}

TEST_F(Migration, TheDataFolderItselfIsSkippedAndTheSecondCandidateTried) {
  // The default data folder is candidate A, spelt with a trailing separator.
  write(mirelan() / "progress.txt", "3 100 1\n");
  fs::create_directories(quon());
  EXPECT_EQ(migrate(quon().string() + "/"), mirelan());
  EXPECT_EQ(read(quon() / "progress.txt"), "3 100 1\n");
  // mirelan() has no icons folder, so this one was made by the migration itself.
  EXPECT_TRUE(fs::is_directory(quon() / "icons"));
}

TEST_F(Migration, ACandidateWithoutProgressIsPassedOver) {
  write(quon() / "config.ini", "volume = 12\n");
  write(mirelan() / "progress.txt", "3 100 1\n");
  EXPECT_EQ(migrate(data()), mirelan());
  EXPECT_FALSE(fs::exists(data() / "config.ini"));  // taken from the source only
}

TEST_F(Migration, NoSourceDoesNothing) {
  EXPECT_EQ(migrate(data()), std::nullopt);
  EXPECT_FALSE(fs::exists(data()));
  EXPECT_TRUE(logged_.empty());
}

TEST_F(Migration, SourceWithoutIconsStillCopiesProgress) {
  write(quon() / "progress.txt", "5 100 1\n");
  write(quon() / "icons" / "sub" / "x.png", "nested");  // a folder entry is not a file to copy
  EXPECT_EQ(migrate(data()), quon());
  EXPECT_EQ(read(data() / "progress.txt"), "5 100 1\n");
  EXPECT_FALSE(fs::exists(data() / "icons" / "sub" / "x.png"));
}

#ifndef _WIN32
// A start killed while it copies (the game ending or crashing) leaves no partial progress.txt to be
// taken for the real one: the next start copies the whole file. Killed as soon as the copy shows in
// the data folder, and at random moments.
TEST_F(Migration, AStartKilledDuringTheCopyLeavesNoPartialProgress) {
  // The filler brings the file to just over 2 MiB (2u << 20 is 2,097,152 bytes), giving the kill a
  // copy long enough to land in.
  std::string big = "# id percent unlocked_unix\n7 100 1700000000\n";
  while (big.size() < (2u << 20)) big += "# an old record kept long, with many notes in it\n";
  big += "9 100 1700000001\n";
  write(quon() / "progress.txt", big);
  // The fixed seed repeats the same delays on each run, from 0 to 39,999 microseconds.
  std::mt19937 rng(13);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    // A progress.txt left from the round before would stop the copy under test.
    fs::remove_all(data());
    const auto start = std::chrono::steady_clock::now();
    const auto random_moment = std::chrono::microseconds(rng() % 40000);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      migrate_data_folder(data(), local(), {});
      // _exit ends the child here, so it never runs the fixture's TearDown or flushes output
      // buffers inherited from the parent.
      _exit(0);
    }
    std::error_code ec;
    // Even rounds stop waiting once the file or its .tmp shows, odd rounds at the random moment;
    // five seconds bound a child that never gets there.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      const bool copying = fs::exists(data() / "progress.txt", ec) || fs::exists(data() / "progress.txt.tmp", ec);
      if (round % 2 == 0 ? copying : std::chrono::steady_clock::now() - start >= random_moment) break;
    }
    // A child that has already finished stays a zombie until waitpid, so its id cannot belong to
    // another process yet.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    auto after_kill = read(data() / "progress.txt");
    // The message is built only on failure, and then after_kill holds a value, so the dereference
    // is valid.
    EXPECT_TRUE(!after_kill || *after_kill == big) << "a partial progress.txt of " << after_kill->size() << " bytes";
    // Works from whatever the kill left: a whole progress.txt stays as it is, otherwise the copy
    // is made anew, even beside a leftover .tmp.
    migrate(data());
    EXPECT_EQ(read(data() / "progress.txt"), big);
  }
}
#endif

}  // namespace
}  // namespace ach
