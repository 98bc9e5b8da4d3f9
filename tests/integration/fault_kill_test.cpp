// The game ended from outside (a crash, the task manager) at any moment, many times over, inside the
// stand-in game: progress.txt is always a whole file, old or new, and no unlock it held is gone.
#include "integration/fault_support.h"

#include <random>

namespace ach::it {
namespace {

using namespace std::chrono_literals;

// Saves while unlocks keep coming, cut short at random moments: each start goes on from what the
// last one saved.
TEST(FaultKill, SavesCutShortLeaveAWholeFileThatOnlyGrows) {
  GameFolder game;
  // A large record, so that each save takes a while to write.
  write_file(game.data() / "progress.txt", progress_text(1, 1500));
  std::string script = "wait 300\n";
  for (uint32_t id = 1501; id <= 4096; ++id) script += "string-text " + report_body(id) + "\nwait 3\n";
  script += "quit\n";
  game.write_script(script);

  std::mt19937 rng(20240);
  std::map<uint32_t, uint64_t> saved = *whole_progress(progress_text(1, 1500));
  int grew = 0;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const auto kill_after = std::chrono::milliseconds(600 + rng() % 2400);
    RunResult r = game.run(fault_env(game), kill_after);
    ASSERT_TRUE(r.started);
    const std::string text = game.data_file("progress.txt").value_or("");
    auto now = whole_progress(text);
    ASSERT_TRUE(now) << "not a whole progress.txt after a kill at " << kill_after.count() << " ms:\n"
                     << text.substr(text.size() > 300 ? text.size() - 300 : 0);
    for (const auto& [id, time] : saved) {
      auto it = now->find(id);
      ASSERT_TRUE(it != now->end()) << "unlock " << id << " was saved and is gone";
      EXPECT_EQ(it->second, time) << id;
    }
    if (now->size() > saved.size()) ++grew;
    saved = std::move(*now);
  }
  EXPECT_GT(grew, 0) << "no save happened before any of the kills";
}

// A first start that moves an older data folder over, cut short while it copies, again and again:
// no partial progress.txt is ever left, and the next whole start moves the record over whole.
TEST(FaultKill, MigrationCutShortIsDoneWholeByTheNextStart) {
  GameFolder game;
  const fs::path old_folder = game.local() / "quon" / "achievements";
  std::string old_record = progress_text(1, 40);
  // Long enough that the copy takes a while.
  while (old_record.size() < (6u << 20)) old_record += "# kept from an older version of the overlay, with notes\n";
  old_record += progress_text(41, 41).substr(27);
  write_file(old_folder / "progress.txt", old_record);
  write_file(old_folder / "config.ini", "theme = xbox\n");
  game.write_script("wait 2000\nquit\n");

  std::mt19937 rng(77);
  const fs::path copy = game.data() / "progress.txt";
  fs::path tmp = copy;
  tmp += ".tmp";
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    std::error_code ec;
    fs::remove_all(game.data(), ec);
    // Even rounds: the moment the copy shows in the data folder; odd ones: a random moment.
    const auto start = std::chrono::steady_clock::now();
    const auto moment = std::chrono::milliseconds(rng() % 1500);
    RunResult r = game.run(fault_env(game), 20s, [&] {
      if (round % 2 == 0) return file_exists(copy) || file_exists(tmp);
      return std::chrono::steady_clock::now() - start >= moment;
    });
    ASSERT_TRUE(r.started);
    auto left = read_file(copy);
    EXPECT_TRUE(!left || *left == old_record) << "a partial progress.txt of " << left->size() << " bytes";
    RunResult whole = game.run(fault_env(game));
    EXPECT_TRUE(whole.finished());
    EXPECT_TRUE(read_file(copy) == old_record) << "progress.txt after a whole start: "
                                               << read_file(copy).value_or("(none)").size() << " bytes";
  }
}

}  // namespace
}  // namespace ach::it
