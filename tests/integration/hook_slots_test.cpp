// The import-slot hook inside the stand-in game: which module it chooses, what it logs, and that
// every body reaches the library unchanged while reports reach the progress record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "integration/harness.h"

namespace ach::it {
namespace {

// Variants of the stand-in game and their extra modules, built beside the stand-in game.
fs::path standin_file(const std::string& relative) { return game_file().parent_path() / to_wide(relative); }

// Puts a variant of the game and its extra module in place of the plain stand-in game.
void use_variant(const GameFolder& game, const std::string& variant, const std::string& module) {
  std::error_code ec;
  // A failed delete lands in ec instead of throwing, so the copy below is still tried.
  fs::remove(game.dir() / "game.exe", ec);  // copy_file's overwrite is unreliable under Wine
  game.copy(standin_file("game-" + variant + "/game.exe"), game.dir() / "game.exe");
  game.copy(standin_file(module), game.dir() / to_wide(module));
}

// Fragments of the messages that tell how the hook's search ended. They are matched anywhere in a
// line because the variable part may come before the fragment (the name of the taken function) or
// after it (the chosen module and its base).
const char* const endings[] = {
    "reading achievement reports from ",
    "could not write the import slots; nothing changed",
    " is already taken by another mod: ",
    "libHttpClient imports never bound: nothing changed",
    "no module imports libHttpClient.GDK.dll",
};

// Returns the matching log lines in log order. A line holding two fragments would be added twice,
// so a result of size one means that one outcome was logged exactly once.
std::vector<std::string> hook_endings(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const auto& line : log)
    for (const char* e : endings)
      if (line.find(e) != std::string::npos) out.push_back(line);
  return out;
}

// Prefix match, for messages whose tail (slot offsets, base address) is not fixed in the test.
bool has_line_starting(const std::vector<std::string>& log, const std::string& start) {
  return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(start); });
}

// Builds a one-achievement report: report_body(3, 40) ends in [{"id":"3","percentComplete":40}]},
// with the id as a string and the percentage as a number. It has no line break, so it fits on one
// script line after string-text or bytes-text.
std::string report_body(int id, int percent) {
  return R"({"progressUpdate":{"serviceConfigId":"x"},"achievements":[{"id":")" + std::to_string(id) +
         R"(","percentComplete":)" + std::to_string(percent) + "}]}";
}

TEST(HookSlots, GameBodiesReachTheLibraryUnchangedAndReportsArrive) {
  GameFolder game;
  // Trailing spaces leave the JSON valid, so the three padded bodies differ from a normal report
  // in length alone. Each carries its own id, which shows in the progress record which of them was
  // parsed: 22 at exactly 65536 bytes, 20 one byte above, 21 at 70000 through the string call.
  std::string at_limit = report_body(22, 100);
  at_limit.resize(65536, ' ');
  std::string over_limit = report_body(20, 100);
  over_limit.resize(65537, ' ');
  std::string unterminated = report_body(21, 100);
  unterminated.resize(70000, ' ');
  game.write_game_file("at-limit.json", at_limit);
  game.write_game_file("over-limit.json", over_limit);
  game.write_game_file("unterminated.json", unterminated);
  // The first wait gives the hook time to settle before any body is sent, and the last one gives
  // the reports time to be stored before the game quits.
  game.write_script("wait 2500\n"
                    "string-text " + report_body(12, 100) + "\n"
                    "bytes-text " + report_body(3, 40) + "\n"
                    "bytes at-limit.json\n"
                    "bytes over-limit.json\n"
                    "string unterminated.json\n"
                    "string-text {\"plain\":true}\n"
                    "wait 2500\nquit\n");
  RunResult r = game.run(game.default_env());
  ASSERT_TRUE(r.finished());

  std::vector<std::string> log = log_messages(game.log());
  EXPECT_TRUE(has_line_starting(log, "game.exe imports libHttpClient.GDK.dll (slots +0x")) << game.log();
  EXPECT_EQ(hook_endings(log).size(), 1u) << game.log();
  EXPECT_TRUE(has_line_starting(log, "reading achievement reports from game.exe (base 0x")) << game.log();

  std::vector<std::string> calls = record_calls(game.record());
  // One call for each of the six bodies in the script, in script order. This must stop the test on
  // a mismatch, since calls[3] is read below.
  ASSERT_EQ(calls.size(), 6u) << game.record();
  for (const auto& c : calls) EXPECT_TRUE(c.ends_with("library same")) << c;
  // The fourth body is over-limit.json: its full size arrives, so the parsing limit does not
  // shorten what the library gets.
  EXPECT_NE(calls[3].find("size 65537"), std::string::npos) << calls[3];

  // Parsed bodies reach the progress record; bodies past 65536 bytes are not parsed.
  std::string progress = game.data_file("progress.txt").value_or("");
  std::vector<std::string> lines = lines_of(progress);
  // Entries are matched from the start of a line and up to a space, so "3 40 " cannot be satisfied
  // by an entry such as "13 40 " or "3 400 ".
  auto has_entry = [&](const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
  };
  EXPECT_TRUE(has_entry("12 100 ")) << progress;
  EXPECT_TRUE(has_entry("3 40 ")) << progress;
  EXPECT_TRUE(has_entry("22 100 ")) << progress;
  // Just the id is given here, so an entry with any percentage fails the check.
  EXPECT_FALSE(has_entry("20 ")) << progress;
  EXPECT_FALSE(has_entry("21 ")) << progress;
}

TEST(HookSlots, LibraryNamedInOtherCaseIsTheLibrary) {
  GameFolder game;
  std::error_code ec;
  fs::remove(game.dir() / "game.exe", ec);
  // This variant comes without an extra module, so use_variant does not fit.
  game.copy(standin_file("game-libcase/game.exe"), game.dir() / "game.exe");
  game.write_script("wait 2500\nstring-text " + report_body(12, 100) + "\nwait 1000\nquit\n");
  RunResult r = game.run(game.default_env());
  ASSERT_TRUE(r.finished());
  std::vector<std::string> log = log_messages(game.log());
  // The log shows this spelling of the library name even though the variant's import is written in
  // another case.
  EXPECT_TRUE(has_line_starting(log, "game.exe imports libHttpClient.GDK.dll (slots +0x")) << game.log();
  std::vector<std::string> end = hook_endings(log);
  ASSERT_EQ(end.size(), 1u) << game.log();
  EXPECT_TRUE(end[0].starts_with("reading achievement reports from game.exe (base 0x")) << end[0];
  std::vector<std::string> calls = record_calls(game.record());
  ASSERT_EQ(calls.size(), 1u) << game.record();
  EXPECT_TRUE(calls[0].ends_with("library same")) << calls[0];
  // The leading line break ties the id to the start of a line; the entry is found only if another
  // line, such as the heading, stands before it.
  EXPECT_NE(game.data_file("progress.txt").value_or("").find("\n12 100 "), std::string::npos);
}

TEST(HookSlots, AnotherModsSlotIsLeftAlone) {
  GameFolder game;
  use_variant(game, "othermod", "othermod.dll");
  // Sends one body through each of the two calls, so both slots are exercised.
  game.write_script("wait 2500\nstring-text " + report_body(12, 100) + "\nbytes-text " + report_body(3, 40) +
                    "\nwait 1000\nquit\n");
  RunResult r = game.run(game.default_env());
  ASSERT_TRUE(r.finished());
  std::vector<std::string> log = log_messages(game.log());
  std::vector<std::string> end = hook_endings(log);
  ASSERT_EQ(end.size(), 1u) << game.log();
  // Compared whole, because this text tells the player what to do.
  EXPECT_EQ(end[0],
            "HCHttpCallRequestSetRequestBodyString is already taken by another mod: Achievements stays off. Take the "
            "other achievements mod out of mods\\ to use this one.");
  // Neither slot was written: both bodies went straight to the library (and the other mod).
  std::vector<std::string> calls = record_calls(game.record());
  ASSERT_EQ(calls.size(), 2u) << game.record();
  for (const auto& c : calls) EXPECT_TRUE(c.ends_with("library same")) << c;
  std::string progress = game.data_file("progress.txt").value_or("");
  // The message names the string function as the taken one. The 3 40 report goes through the bytes
  // call, so its absence shows that the hook did not settle for the other slot alone.
  EXPECT_EQ(progress.find("\n3 40"), std::string::npos) << progress;
}

TEST(HookSlots, ModuleImportingOneFunctionIsPassedOver) {
  GameFolder game;
  use_variant(game, "image_one", "standin-image-one.dll");
  // No bodies are sent: the log alone shows which module was chosen.
  game.write_script("wait 2500\nquit\n");
  RunResult r = game.run(game.default_env());
  ASSERT_TRUE(r.finished());
  std::vector<std::string> log = log_messages(game.log());
  EXPECT_TRUE(has_line_starting(log, "game.exe imports libHttpClient.GDK.dll (slots +0x")) << game.log();
  std::vector<std::string> end = hook_endings(log);
  ASSERT_EQ(end.size(), 1u) << game.log();
  EXPECT_TRUE(end[0].starts_with("reading achievement reports from game.exe (base 0x")) << end[0];
  // Searches the raw log, so even a passing mention of the skipped module fails the test.
  EXPECT_EQ(game.log().find("standin-image-one"), std::string::npos) << game.log();
}

TEST(HookSlots, SlotsComeFromTheFileWhenTheLoadedImageHidesThem) {
  GameFolder game;
  use_variant(game, "image_hidden", "standin-image-hidden.dll");
  game.write_script("wait 2500\nquit\n");
  RunResult r = game.run(game.default_env());
  ASSERT_TRUE(r.finished());
  // The expected slots come from a file in the game folder, read after the run. A missing file
  // becomes an empty string and is caught by the assertion below.
  std::string slots = read_file(game.dir() / "hidden-slots.txt").value_or("");
  while (!slots.empty() && (slots.back() == '\n' || slots.back() == '\r')) slots.pop_back();
  ASSERT_FALSE(slots.empty());
  std::vector<std::string> log = log_messages(game.log());
  // The whole line must match and appear exactly once, which is why trailing line breaks were
  // stripped from the slots text before it is placed inside the brackets.
  EXPECT_TRUE(std::count(log.begin(), log.end(),
                         "standin-image-hidden.dll imports libHttpClient.GDK.dll (slots " + slots + ")") == 1)
      << game.log();
  std::vector<std::string> end = hook_endings(log);
  ASSERT_EQ(end.size(), 1u) << game.log();
  // The extra module, not game.exe, must be the one chosen; its base address is left open.
  EXPECT_TRUE(end[0].starts_with("reading achievement reports from standin-image-hidden.dll (base 0x")) << end[0];
}

}  // namespace
}  // namespace ach::it
