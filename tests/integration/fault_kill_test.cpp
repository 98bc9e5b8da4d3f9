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

// config.ini is written whole at every start (a hand-edited file comes back in the full form), cut
// short at random moments and the moment its write shows, again and again: afterwards it is always
// the player's file as it was or the whole new one, and the player's theme, key and pad are kept.
TEST(FaultKill, SettingsWritesCutShortLeaveTheOldOrTheNewWholeFile) {
  GameFolder game;
  const std::string hand = "; mine\ntheme = playstation\nkey = Ctrl+F12\npad = LB+RB+Up\nvolume = 35\n";
  const fs::path config = game.data() / "config.ini";
  fs::path tmp = config;
  tmp += ".tmp";
  game.write_script("wait 1500\nquit\n");
  write_file(config, hand);
  ASSERT_TRUE(game.run(fault_env(game)).finished());
  const std::string whole = game.data_file("config.ini").value_or("");
  ASSERT_NE(whole, hand);
  ASSERT_NE(whole.find("theme = playstation\n"), std::string::npos) << whole;
  ASSERT_NE(whole.find("pad = LB+RB+Up\n"), std::string::npos) << whole;

  std::mt19937 rng(4242);
  int rewritten = 0;
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    write_file(config, hand);
    // Even rounds: the moment the write shows (the temporary file, or the file changed); odd ones:
    // a random moment of the start.
    const auto start = std::chrono::steady_clock::now();
    const auto moment = std::chrono::milliseconds(rng() % 1200);
    RunResult r = game.run(fault_env(game), 20s, [&] {
      if (round % 2 == 0) return file_exists(tmp) || read_file(config).value_or("") != hand;
      return std::chrono::steady_clock::now() - start >= moment;
    });
    ASSERT_TRUE(r.started);
    const std::string left = read_file(config).value_or("(none)");
    EXPECT_TRUE(left == hand || left == whole) << "config.ini after a kill:\n" << left;
    if (left == whole) ++rewritten;
  }
  EXPECT_GT(rewritten, 0) << "no start reached its settings write before the kill";
}

}  // namespace
}  // namespace ach::it
