// The runtime loop inside the stand-in game: settings written back, start lines, a progress
// report from the game merged into progress.txt with its unlock time.
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "integration/harness.h"

namespace ach::it {
namespace {

// The body the game sends when achievement 5 completes and 6 moves on.
const char kReport[] =
    "string-text {\"contextId\":\"x\",\"progressUpdate\":{\"achievements\":["
    "{\"id\":\"5\",\"percentComplete\":100},{\"id\":\"6\",\"percentComplete\":40}]}}\n";

// Compares whole messages, so "unlocked 5" is not found in a log that holds just "unlocked 5
// (import)"; the second test relies on that.
bool has_message(const std::vector<std::string>& messages, const std::string& m) {
  return std::find(messages.begin(), messages.end(), m) != messages.end();
}

bool has_prefix(const std::vector<std::string>& messages, const std::string& prefix) {
  // rfind with position 0 can match at the start only, which makes it a starts-with test.
  return std::any_of(messages.begin(), messages.end(),
                     [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
}

// The unlock time written for `id`, or 0.
uint64_t unlock_time(const std::string& progress, uint32_t id) {
  for (const auto& line : lines_of(progress)) {
    unsigned long long a = 0, b = 0, c = 0;
    // A line counts only if all three numbers parse, so the "# id percent" heading is skipped. The
    // first line with the id wins.
    if (std::sscanf(line.c_str(), "%llu %llu %llu", &a, &b, &c) == 3 && a == id) return c;
  }
  // A locked entry such as "6 40 0" also gives 0, so 0 does not tell a missing id from a locked
  // one.
  return 0;
}

// A failed ASSERT here returns from this helper only; the calling test carries on with its own
// checks.
void expect_full_config(const GameFolder& game) {
  auto config = game.data_file("config.ini");
  ASSERT_TRUE(config) << "config.ini missing";
  auto lines = lines_of(*config);
  // Must come before back(), which is undefined on an empty string.
  ASSERT_FALSE(config->empty());
  EXPECT_EQ(config->back(), '\n');
  EXPECT_EQ(config->find('\r'), std::string::npos);
  ASSERT_EQ(std::count(config->begin(), config->end(), '\n'), 25) << *config;
  EXPECT_EQ(lines[0], "; Achievements for quon. Also changed in the game: open the list, then Settings.");
  std::vector<std::string> values;
  for (const auto& l : lines)
    if (!l.empty() && l[0] != ';') values.push_back(l);
  // Order counts as well as content. From the hand-edited file, "THEME = Xbox ; my choice" becomes
  // "theme = xbox", "1.50" becomes "1.5", and "unknown" is dropped.
  EXPECT_EQ(values, (std::vector<std::string>{"language = auto", "theme = xbox", "place = auto", "hidden = hide",
                                              "sound = off", "volume = 80", "scale = 1.5", "toast_seconds = 5.5",
                                              "key = F11", "pad = LB+RB+Down", "screenshots = on"}))
      << *config;
}

TEST(RuntimeLoop, FirstRunImportsTheReportQuietlyAndWritesTheSettings) {
  GameFolder game;
  // A partial, hand-edited file: its values stay, the rest is completed.
  write_file(game.data() / "config.ini", "THEME = Xbox ; my choice\nsound=off\nscale = 1.50\nunknown = 3\n");
  game.write_script(std::string("wait 1500\n") + kReport + "wait 1500\nquit\n");
  // Taken in whole seconds around the run, so the unlock time may equal either end.
  uint64_t before = static_cast<uint64_t>(std::time(nullptr));
  RunResult r = game.run(game.default_env());
  EXPECT_TRUE(r.finished());
  uint64_t after = static_cast<uint64_t>(std::time(nullptr));

  auto messages = log_messages(game.log());
  EXPECT_TRUE(has_prefix(messages, "language ")) << game.log();
  EXPECT_TRUE(has_prefix(messages, "language en, theme xbox, pack built in (")) << game.log();
  EXPECT_TRUE(has_message(messages, "0 unlocked so far (first run: importing quietly)")) << game.log();
  expect_full_config(game);

  // The report reaches the runtime through the hook of the game's HTTP library.
  EXPECT_TRUE(has_message(messages, "unlocked 5 (import)")) << game.log();
  auto progress = game.data_file("progress.txt");
  ASSERT_TRUE(progress) << game.log();
  uint64_t t = unlock_time(*progress, 5);
  EXPECT_GE(t, before) << *progress;
  EXPECT_LE(t, after) << *progress;
  // The leading newline ties the 6 to the start of a line, so "16 40 0" could not pass. At 40
  // percent the time stays 0.
  EXPECT_NE(progress->find("\n6 40 0\n"), std::string::npos) << *progress;
}

TEST(RuntimeLoop, ReportAfterTheFirstRunIsAnUnlock) {
  GameFolder game;
  // An existing record with one finished entry makes this a later run, and gives the "1 unlocked
  // so far" expected below.
  write_file(game.data() / "progress.txt", "# id percent unlocked_unix\n2 100 1700000000\n");
  game.write_script(std::string("wait 1500\n") + kReport + "wait 1500\nquit\n");
  RunResult r = game.run(game.default_env());
  EXPECT_TRUE(r.finished());
  auto messages = log_messages(game.log());
  EXPECT_TRUE(has_message(messages, "1 unlocked so far")) << game.log();
  EXPECT_TRUE(has_message(messages, "unlocked 5")) << game.log();
  EXPECT_FALSE(has_message(messages, "unlocked 5 (import)")) << game.log();
  auto progress = game.data_file("progress.txt");
  ASSERT_TRUE(progress);
  EXPECT_NE(progress->find("2 100 1700000000\n"), std::string::npos) << *progress;
  // Also fails when id 5 was never written, since unlock_time then gives 0.
  EXPECT_GT(unlock_time(*progress, 5), 1700000000u) << *progress;
}

}  // namespace
}  // namespace ach::it
