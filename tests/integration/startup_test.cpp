// Start-up inside the stand-in game: data folder choice, log, migration from an older folder.
#include "integration/harness.h"

#include <algorithm>

namespace ach::it {
namespace {

// Compared as a whole message, version included, so a version change has to be repeated here.
const std::string kBanner = "achievements overlay 0.1.0 loaded into game.exe";

// Goes through the wide form to UTF-8, so the expected text does not depend on the system's narrow
// code page.
std::string text_of(const fs::path& p) { return to_utf8(p.wstring()); }

bool has_message(const std::vector<std::string>& messages, const std::string& m) {
  return std::find(messages.begin(), messages.end(), m) != messages.end();
}

// Runs the game through a short script and gives the log's messages from the given data folder.
std::vector<std::string> start_game(const GameFolder& game, const Env& env, const fs::path& data_folder) {
  // The script does nothing but wait briefly and quit, because these tests look at what start-up
  // alone leaves behind.
  game.write_script("wait 200\nquit\n");
  RunResult r = game.run(env);
  // EXPECT and not ASSERT, since a fatal check cannot be used in a function that returns a value.
  // After a failed run the callers still get a list, so they check its size before indexing it.
  EXPECT_TRUE(r.finished());
  EXPECT_NE(game.record().find("mod loaded"), std::string::npos) << game.record();
  return log_messages(game.log_at(data_folder));
}

TEST(Startup, AchDirWinsAndTheLogOpensWithBannerAndDataFolder) {
  GameFolder game;
  Env env = game.default_env();
  // Both variables name a usable folder, so the result shows which one takes precedence.
  env.set("QUON_DATA_DIR", game.root() / "quon");
  auto messages = start_game(game, env, game.data());
  ASSERT_GE(messages.size(), 2u) << game.log();
  EXPECT_EQ(messages[0], kBanner);
  EXPECT_EQ(messages[1], "data folder: " + text_of(game.data()) + " (ACH_DIR)");
  EXPECT_TRUE(fs::is_directory(game.data() / "icons"));
  // The folder that lost must not even be created.
  EXPECT_FALSE(file_exists(game.root() / "quon"));

  // Every line is "[<seconds>] <message>" ending in a bare line feed.
  std::string log = game.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
  EXPECT_EQ(log.find('\r'), std::string::npos);
  for (const auto& line : lines_of(log)) {
    ASSERT_GT(line.size(), 3u);
    EXPECT_EQ(line[0], '[') << line;
    // For "[1700000000] text" the closing bracket is at 11, and substr(1, 10) below takes just the
    // digits. The lower bound of 1600000000 tells Unix time from a count of seconds since start.
    std::size_t close = line.find("] ");
    ASSERT_NE(close, std::string::npos) << line;
    EXPECT_GT(std::stoll(line.substr(1, close - 1)), 1600000000) << line;
  }
}

TEST(Startup, LogIsAppendedAcrossStarts) {
  GameFolder game;
  start_game(game, game.default_env(), game.data());
  // The same GameFolder is used again, so the second start finds the first one's log. A log begun
  // afresh would hold one banner instead of two.
  auto messages = start_game(game, game.default_env(), game.data());
  EXPECT_EQ(std::count(messages.begin(), messages.end(), kBanner), 2) << game.log();
}

TEST(Startup, QuonDataDirIsTrimmedOfBlanksAndQuotes) {
  GameFolder game;
  fs::path quon = game.root() / "quon";
  Env env = game.default_env();
  // Blanks lie outside the quotes, so both kinds have to be stripped before the path can be used;
  // "achievements" is then added below it.
  env.unset("ACH_DIR").set("QUON_DATA_DIR", " \t\"" + text_of(quon) + "\"  ");
  fs::path expected = quon / "achievements";
  auto messages = start_game(game, env, expected);
  ASSERT_GE(messages.size(), 2u) << "no log in " << expected.string();
  EXPECT_EQ(messages[1], "data folder: " + text_of(expected) + " (QUON_DATA_DIR)");
  EXPECT_TRUE(fs::is_directory(expected / "icons"));
}

TEST(Startup, QuonDataDirOfOnlyQuotesOrBlanksCountsAsUnset) {
  // The last value has a blank between its quotes, so stripping outer blanks and then one pair of
  // quotes would still leave something over.
  for (std::string value : {"\"\"", "   ", " \" \" "}) {
    SCOPED_TRACE("QUON_DATA_DIR=[" + value + "]");
    // A new folder for each value, so a log left by an earlier round cannot satisfy a later one.
    GameFolder game;
    Env env = game.default_env();
    env.unset("ACH_DIR").set("QUON_DATA_DIR", value);
    fs::path expected = game.local() / "quon" / "achievements";
    auto messages = start_game(game, env, expected);
    ASSERT_GE(messages.size(), 2u) << "no log in " << expected.string();
    EXPECT_EQ(messages[1], "data folder: " + text_of(expected) + " (QUON_DATA_DIR not set)");
  }
}

TEST(Startup, AVariableThatIsNotUnicodeCountsAsUnset) {
  GameFolder game;
  fs::path quon = game.root() / "quon";
  Env env = game.default_env();
  // A lone surrogate is not valid UTF-16. The text before it is a real folder, so falling through
  // to QUON_DATA_DIR can be put down to that one unit.
  env.set_wide("ACH_DIR", game.data().wstring() + L"\xD800").set("QUON_DATA_DIR", quon);
  auto messages = start_game(game, env, quon / "achievements");
  ASSERT_GE(messages.size(), 2u) << "no log under QUON_DATA_DIR";
  EXPECT_EQ(messages[1], "data folder: " + text_of(quon / "achievements") + " (QUON_DATA_DIR)");
}

TEST(Startup, EmptyAchDirPutsFilesInTheCurrentFolder) {
  GameFolder game;
  Env env = game.default_env();
  env.set("ACH_DIR", "");
  auto messages = start_game(game, env, game.dir());
  ASSERT_GE(messages.size(), 2u) << "no log in the game folder";
  // Set but empty differs from unset: ACH_DIR is still named as the source, and the blank folder
  // leaves two spaces in a row.
  EXPECT_EQ(messages[1], "data folder:  (ACH_DIR)");
  EXPECT_TRUE(fs::is_directory(game.dir() / "icons"));
}

TEST(Startup, WithoutLocalAppDataTheCurrentFolderStandsIn) {
  GameFolder game;
  Env env = game.default_env();
  env.unset("ACH_DIR").unset("LOCALAPPDATA");
  auto messages = start_game(game, env, game.dir() / "quon" / "achievements");
  ASSERT_GE(messages.size(), 2u) << "no log under the game folder";
  // The message keeps the relative path while the log is looked up below the game folder, so this
  // test needs the game to run with that folder as its current one.
  EXPECT_EQ(messages[1], "data folder: .\\quon\\achievements (QUON_DATA_DIR not set)");
}

// An older data folder with a progress file, settings and two icons.
void make_old_folder(const fs::path& old) {
  write_file(old / "progress.txt", "# id percent unlocked_unix\n5 100 1700000000\n");
  write_file(old / "config.ini", "volume = 12\n");
  // "new" marks the content that should win: tests put "old icon 1" in the destination and expect
  // it to be replaced.
  write_file(old / "icons" / "1.png", "new icon 1");
  write_file(old / "icons" / "2.png", "new icon 2");
}

TEST(Startup, MigrationCopiesProgressAndIconsButKeepsExistingSettings) {
  GameFolder game;
  fs::path old = game.local() / "quon" / "achievements";
  make_old_folder(old);
  // The destination has settings and an icon but no progress file, so migration still runs. The
  // differing volumes, 37 here and 12 in the source, show whose settings survive.
  write_file(game.data() / "config.ini", "volume = 37\n");
  write_file(game.data() / "icons" / "1.png", "old icon 1");

  auto messages = start_game(game, game.default_env(), game.data());
  // The wording is the same even when the settings already present are kept, so this message does
  // not prove that config.ini was copied; the volume checks below decide that.
  EXPECT_TRUE(has_message(messages, "moved progress, settings and own icons over from " + text_of(old))) << game.log();
  std::string progress = game.data_file("progress.txt").value_or("");
  EXPECT_NE(progress.find("5 100 1700000000"), std::string::npos) << progress;
  std::string config = game.data_file("config.ini").value_or("");
  EXPECT_NE(config.find("volume = 37"), std::string::npos) << config;
  EXPECT_EQ(config.find("volume = 12"), std::string::npos) << config;
  EXPECT_EQ(game.data_file("icons/1.png"), "new icon 1");
  EXPECT_EQ(game.data_file("icons/2.png"), "new icon 2");
  // The source is left as it was.
  EXPECT_EQ(read_file(old / "config.ini"), "volume = 12\n");
  EXPECT_EQ(read_file(old / "icons" / "1.png"), "new icon 1");
}

TEST(Startup, DefaultDataFolderMigratesFromTheMirelanFolder) {
  GameFolder game;
  fs::path data = game.local() / "quon" / "achievements";
  fs::path old = game.local() / "mirelan" / "Achievements";
  make_old_folder(old);
  write_file(data / "icons" / "1.png", "old icon 1");  // the default folder exists, without progress
  Env env = game.default_env();
  // Without ACH_DIR the default folder becomes the destination instead of the source, and the
  // older folder is looked for elsewhere.
  env.unset("ACH_DIR");

  auto messages = start_game(game, env, data);
  EXPECT_TRUE(has_message(messages, "moved progress, settings and own icons over from " + text_of(old))) << messages.size();
  EXPECT_NE(read_file(data / "progress.txt").value_or("").find("5 100 1700000000"), std::string::npos);
  EXPECT_EQ(read_file(data / "icons" / "1.png"), "new icon 1");
}

TEST(Startup, ExistingProgressPreventsMigration) {
  GameFolder game;
  make_old_folder(game.local() / "quon" / "achievements");
  // The id differs from the old folder's 5, so a merge would show up as well as an overwrite.
  write_file(game.data() / "progress.txt", "# id percent unlocked_unix\n9 100 1690000000\n");

  auto messages = start_game(game, game.default_env(), game.data());
  // Searches for part of the message, so a migration from whichever folder would be caught.
  for (const auto& m : messages) EXPECT_EQ(m.find("moved progress"), std::string::npos) << m;
  // Icons must stay behind too: existing progress stops the whole migration and not just the copy
  // of the progress file.
  EXPECT_FALSE(file_exists(game.data() / "icons" / "1.png"));
  std::string progress = game.data_file("progress.txt").value_or("");
  EXPECT_EQ(progress.find("5 100"), std::string::npos) << progress;
}

}  // namespace
}  // namespace ach::it
