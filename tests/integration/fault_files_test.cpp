// The data folder when the system says no, inside the stand-in game: progress.txt held by another
// program, a disk that is full, a folder that cannot be written. The overlay logs where it can,
// keeps running, tries again, saves once it can, and loses no unlock it had.
#include "integration/fault_support.h"

namespace ach::it {
namespace {

using namespace std::chrono_literals;

// Unlocks `first`, then `second` much later, and ends after `total_ms`.
std::string two_unlocks_script(int first_ms, uint32_t first, int second_ms, uint32_t second, int total_ms) {
  return "wait " + std::to_string(first_ms) + "\nstring-text " + report_body(first) + "\nwait " +
         std::to_string(second_ms - first_ms) + "\nstring-text " + report_body(second) + "\nwait " +
         std::to_string(total_ms - second_ms) + "\nquit\n";
}

// A data folder of the test's own on one of fault_env.sh's mounts, left over from no earlier run.
fs::path empty_folder(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  return folder;
}

bool calls_reached_the_library(const std::string& record, int calls) {
  std::size_t same = 0;
  for (const auto& line : lines_of(record))
    if (line.rfind("call ", 0) == 0 && line.find("library same") != std::string::npos) ++same;
  return same == static_cast<std::size_t>(calls) && record.find("\nend") != std::string::npos;
}

// Held from before the start: read again at start, then refused for saving while it cannot be read
// (a save would put an empty record where the old one was), merged and saved once it is let go.
TEST(FaultFiles, AProgressFileHeldByAnotherProgramIsKeptAndSavedOnceFree) {
  GameFolder game;
  write_file(game.data() / "progress.txt", progress_text(3, 3, 17));
  HANDLE held = CreateFileW((game.data() / "progress.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  game.write_script(two_unlocks_script(2500, 5, 4000, 6, 16000));
  BackgroundRun run(game, fault_env(game), 60s);
  EXPECT_TRUE(wait_until([&] { return log_has(game, game.data(), "could not save progress: "); }, 15s)) << game.log();
  CloseHandle(held);
  // The next attempt comes within the first retry pause (5 s) or with the second unlock.
  EXPECT_TRUE(wait_until(
      [&] {
        auto p = whole_progress(game.data_file("progress.txt").value_or(""));
        return p && p->count(3) && p->count(5) && p->count(6);
      },
      20s))
      << game.data_file("progress.txt").value_or("(none)");
  RunResult r = run.wait();
  EXPECT_TRUE(r.finished());
  EXPECT_TRUE(calls_reached_the_library(game.record(), 2)) << game.record();
  auto p = whole_progress(game.data_file("progress.txt").value_or(""));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->at(3), 17u);  // the old unlock keeps its time
}

// A full disk: the save fails and says so; space made, the next attempt saves everything.
TEST(FaultFiles, AFullDiskIsLoggedAndTheSaveComesOnceThereIsRoom) {
  auto full = fault_folder("ACH_FAULT_FULL");
  if (!full) GTEST_SKIP() << "no small tmpfs (run through fault_env.sh, with room to mount)";
  GameFolder game;
  const fs::path data = empty_folder(*full / "data");
  Env env = fault_env(game);
  env.set("ACH_DIR", data);
  game.write_script(two_unlocks_script(3000, 5, 9000, 6, 18000));
  BackgroundRun run(game, env, 60s);
  ASSERT_TRUE(wait_until([&] { return log_has(game, data, "0 unlocked so far"); }, 10s)) << game.log_at(data);
  // Fill what is left: everything the overlay wrote so far keeps its place.
  const fs::path filler = *full / "filler";
  {
    HANDLE f = CreateFileW(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    std::string block(4096, 'x');
    DWORD wrote = 0;
    while (WriteFile(f, block.data(), static_cast<DWORD>(block.size()), &wrote, nullptr) && wrote == block.size()) {
    }
    CloseHandle(f);
  }
  EXPECT_TRUE(wait_until([&] { return log_has(game, data, "could not save progress: "); }, 15s)) << game.log_at(data);
  std::error_code ec;
  fs::remove(filler, ec);
  EXPECT_TRUE(wait_until(
      [&] {
        auto p = whole_progress(read_file(data / "progress.txt").value_or(""));
        return p && p->count(5) && p->count(6);
      },
      20s))
      << read_file(data / "progress.txt").value_or("(none)");
  RunResult r = run.wait();
  EXPECT_TRUE(r.finished());
  EXPECT_TRUE(calls_reached_the_library(game.record(), 2)) << game.record();
}

// A folder that cannot be written from the start: no log, no settings written, no save; nothing the
// folder held is touched, the game runs on, and the unlock is saved once the folder can be written.
TEST(FaultFiles, AReadOnlyDataFolderLosesNothingAndIsSavedToOnceWritable) {
  auto ro = fault_folder("ACH_FAULT_RO");
  if (!ro) GTEST_SKIP() << "no folder to make read-only (run through fault_env.sh, with room to mount)";
  GameFolder game;
  const fs::path data = empty_folder(*ro / "data");
  const std::string before = progress_text(3, 3, 17);
  write_file(data / "progress.txt", before);
  ASSERT_TRUE(fault_request("readonly"));
  Env env = fault_env(game);
  env.set("ACH_DIR", data);
  // The sign that the overlay runs and has taken both unlocks in (and tried to save them, which it
  // does on the pass that takes them) before the folder is looked at: with its clock held, each
  // body line returns only once the overlay has run passes after it (or fails the script), and the
  // "windows" line after them puts "client ..." into the record.
  game.write_script("wait 2000\nclock hold\nstring-text " + report_body(5) + "\nstring-text " + report_body(6) +
                    "\nwindows\nclock run\nwait 17000\nquit\n");
  BackgroundRun run(game, env, 60s);
  ASSERT_TRUE(wait_until([&] { return game.record().find("\nclient ") != std::string::npos; }, 20s)) << game.record();
  EXPECT_EQ(read_file(data / "progress.txt"), before);
  EXPECT_FALSE(file_exists(data / "achievements.log"));
  ASSERT_TRUE(fault_request("writable"));
  // Saves are tried again after a pause that grows from 5 s.
  EXPECT_TRUE(wait_until(
      [&] {
        auto p = whole_progress(read_file(data / "progress.txt").value_or(""));
        return p && p->count(3) && p->count(5) && p->count(6);
      },
      25s))
      << read_file(data / "progress.txt").value_or("(none)");
  RunResult r = run.wait();
  EXPECT_TRUE(r.finished());
  EXPECT_TRUE(calls_reached_the_library(game.record(), 2)) << game.record();
}

}  // namespace
}  // namespace ach::it
