// The completion tab in the stand-in game: statistics tables laid out in the game's own memory and
// a save under the host data folder are found by the real DLL, logged, and shown. Each screenshot
// of the open tab is compared with the frame drawn here from the values the test laid out (the
// screen comparison of the other list tests), so the numbers on the screen are the ones in the game.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "integration/harness.h"
#include "integration/screen.h"
#include "list/list_content.h"
#include "pack/icon.h"
#include "pack/pack.h"
#include "progress/progress_store.h"
#include "skin/theme.h"
#include "standin/save_files.h"
#include "stats/goals.h"
#include "ui/list_cache.h"
#include "ui/list_view.h"

namespace ach::it {
namespace {

// Each test writes these three unlocked entries before the run, and both sides read the same file:
// the game while it runs, and the test again when it builds the expected view and frame.
constexpr char kProgress[] = "# id percent unlocked_unix\n2 100 1700000000\n3 100 1700100000\n14 100 1700200000\n";
// This is 16:00 UTC. The save file gets it as its last write time, and the expected view formats
// its date text from the same number.
constexpr int64_t kSaveTime = 1'796'400'000;  // 2026-12-04

// The tables of a stats file: every goal key at its own percentage, and more.
struct Tables {
  // Kept in insertion order, with key 0 standing for the overall share. The percentages end in .5,
  // .25 or .75, which a float holds exactly, so the decimal text from std::to_string loses
  // nothing.
  std::vector<std::pair<uint32_t, float>> values;
  PlayTime time;
  // The region line comes first, then one line per key. A time that is not set gets no line at
  // all, rather than a zero.
  std::string file() const {
    std::string out = "region 8\n";
    for (const auto& [k, v] : values) out += "key " + std::to_string(k) + " " + std::to_string(v) + "\n";
    if (time.total) out += "time total " + std::to_string(*time.total) + "\n";
    if (time.jason) out += "time jason " + std::to_string(*time.jason) + "\n";
    if (time.lucia) out += "time lucia " + std::to_string(*time.lucia) + "\n";
    if (time.together) out += "time together " + std::to_string(*time.together) + "\n";
    return out;
  }
};

// Builds the same tables for the game and for the expected view. Every sixth goal (r = 5, 11, ...)
// gets no value, so goals without a statistic are covered too. The others get spread-out values: r
// = 1 gives 37.5 and r = 3 gives 111 % 101 + 0.5 = 10.5.
Tables game_tables(std::optional<float> share) {
  Tables t;
  for (size_t r = 0; r < kGoalCount; ++r)
    if (r % 6 != 5) t.values.push_back({goal_table()[r].stat_key, static_cast<float>((r * 37) % 101) + 0.5f});
  // Ten further entries, 0x5A000001 to 0x5A00000A. They count in values.size(), which the tests
  // expect to find in the log line.
  for (uint32_t k = 1; k <= 10; ++k) t.values.push_back({0x5A000000u + k, static_cast<float>(k)});
  // Without a share the key 0 entry is left out altogether, so expected_view keeps the save's
  // percentage instead of showing a live one.
  if (share) t.values.push_back({0, *share});
  // Times are in milliseconds: 41 h 7 min here, then 17 h, 59 min and 4 h 20 min. All four differ,
  // so two swapped times would change the picture.
  t.time.total = 3'600'000ull * 41 + 60'000 * 7;
  t.time.jason = 3'600'000ull * 17;
  t.time.lucia = 60'000 * 59;
  t.time.together = 3'600'000ull * 4 + 60'000 * 20;
  return t;
}

// The time is set after the file is written, since writing would replace it, and from_sys converts
// Unix seconds to the file clock, whose epoch may differ. A failed ASSERT leaves only this helper;
// the calling test goes on.
void write_save_file(const GameFolder& game, std::u16string_view title, float share) {
  const fs::path root = game.local() / "quon" / "data" / "7952987A" / "saves";
  const fs::path file = standin::write_save(root, "slot1/profile/SARC_main/v12", standin::make_save_header(title, share));
  std::error_code ec;
  fs::last_write_time(file, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(kSaveTime))), ec);
  ASSERT_FALSE(ec);
}

// What the runtime fills the tab with for these inputs.
HundredView expected_view(const ProgressMap& progress, const Tables* tables, std::optional<std::pair<std::string, float>> save) {
  std::unordered_map<uint32_t, float> values;
  if (tables) values.insert(tables->values.begin(), tables->values.end());
  HundredView v;
  if (tables) v.time = tables->time;
  v.goals = build_goals(goal_table(), progress, values, 0);
  if (save) {
    v.percent = save->second;
    v.save = save->first;
    v.when = format_unlock_date(0, kSaveTime);
  }
  // Must come after the save block: a live share overwrites the percentage but leaves the save's
  // title and date. With a save at 12.5 and key 0 at 61.5, the view has 61.5, live set, and still
  // the save's name.
  if (auto live = values.find(0); live != values.end()) {
    v.percent = live->second;
    v.live = true;
  }
  return v;
}

// 122 and 9 are the Windows key codes for F11 and Tab. The list is opened first and given time
// before the Tab input that moves to the completion tab.
std::string open_on_hundred() { return key_tap(122) + "wait 300\n" + key_tap(9, 3); }

// The screenshot against the frame the drawing code makes for the view: the pixels that differ.
ScreenMatch compare(const GameFolder& game, const std::string& shot, const WindowsSeen& seen,
                    const HundredView& hundred) {
  // Both optionals are dereferenced further down, so a missing screenshot or list window ends here
  // with the reason as text.
  std::optional<Shot> screen = read_shot(game.dir() / (shot + ".bmp"));
  std::optional<Placed> list = largest_overlay(seen);
  if (!screen || !list) return ScreenMatch{0, -1, "no screenshot or no list window\n"};
  Pack pack = load_pack(std::nullopt, 0);
  ProgressMap progress = load_progress(game.data() / "progress.txt");
  IconCache cache(game.data() / "icons");
  PackIcons icons(cache, pack);
  ListView view;
  // These fields restate what the scripted keys left on screen: the completion tab, reached from
  // Locked, in a list opened with F11. A change to open_on_hundred may need a matching change
  // here.
  view.tab = Tab::Hundred;
  view.previous_tab = static_cast<uint8_t>(Tab::Locked);
  view.shown_for = 5.0f;
  view.list_key_text = "F11";
  view.play_time = hundred.time.total;
  view.completion = hundred;
  // Scaled from the client size recorded in the run, so the expected frame follows the window the
  // game really had.
  const float scale =
      list_scale(ThemeId::own, 1.0f, static_cast<float>(seen.client.w), static_cast<float>(seen.client.h));
  forget_kept_page();
  ListFrame frame = render_list_view(ThemeId::own, 0, scale, pack, progress, icons, view);
  // Sizes must agree before pixels are compared, because the frame is laid over the window's
  // rectangle in the screenshot.
  if (list->w != static_cast<int>(frame.canvas.width) || list->h != static_cast<int>(frame.canvas.height))
    return ScreenMatch{0, -1, "the list window is not the frame's size\n"};
  return match_screen(*screen, compose_frame(frame.canvas), *list);
}

// Compares the whole message, so a count of "5" does not match a line saying "15".
int stats_lines(const std::string& log, const std::string& count) {
  int n = 0;
  for (const std::string& m : log_messages(log)) n += m == "checklist from the game's stats: " + count + " lines";
  return n;
}

bool any_stats_line(const std::string& log) {
  // rfind with position 0 tests only the start of the message, so any count matches.
  for (const std::string& m : log_messages(log))
    if (m.rfind("checklist from the game's stats: ", 0) == 0) return true;
  return false;
}

TEST(CompletionInGame, TablesInTheGamesMemoryFillTheChecklistAndItsLiveShare) {
  GameFolder game;
  write_file(game.data() / "progress.txt", kProgress);
  write_file(game.data() / "config.ini", "sound = off\n");
  const Tables tables = game_tables(44.25f);
  game.write_game_file("stats.txt", tables.file());
  // The first wait leaves time for a stats pass before the list opens. The windows command records
  // the placement that compare uses to find the list in the shot, and "done" labels the line
  // parsed below.
  game.write_script("stats stats.txt\nwait 2500\n" + open_on_hundred() +
                    "wait 2500\nwindows\nshot hundred\nprocess-cpu done\nquit\n");
  RunResult r = game.run(game.default_env());
  ASSERT_TRUE(r.finished());
  const std::string log = game.log();
  EXPECT_GE(stats_lines(log, std::to_string(tables.values.size())), 1) << log << game.record();
  // Every stats pass ran in background processing mode.
  long passes = 0, background = -1;
  const std::string record = game.record();
  const std::size_t at = record.find("process-cpu done ");
  ASSERT_NE(at, std::string::npos) << record;
  // Starred fields are read but not stored. If parsing fails, passes stays 0 or background stays
  // -1, and the checks below fail.
  std::sscanf(record.c_str() + at, "process-cpu done at %*f cpu %*f passes %ld unix %*d background %ld", &passes,
              &background);
  EXPECT_GE(passes, 1);
  EXPECT_EQ(background, passes) << record.substr(at);

  std::vector<WindowsSeen> seen = windows_seen(game.record());
  ASSERT_EQ(seen.size(), 1u) << game.record();
  const HundredView want = expected_view(load_progress(game.data() / "progress.txt"), &tables, std::nullopt);
  EXPECT_TRUE(want.live);
  const ScreenMatch m = compare(game, "hundred", seen[0], want);
  EXPECT_EQ(m.off, 0) << m.first_off;
}

TEST(CompletionInGame, OnlyASaveShowsItsShareTitleAndDate) {
  GameFolder game;
  write_file(game.data() / "progress.txt", kProgress);
  write_file(game.data() / "config.ini", "sound = off\n");
  write_save_file(game, u"Leonida Keys", 23.75f);
  game.write_script("wait 2500\n" + open_on_hundred() + "wait 2500\nwindows\nshot hundred\nquit\n");
  RunResult r = game.run(game.default_env());
  ASSERT_TRUE(r.finished());
  EXPECT_FALSE(any_stats_line(game.log())) << "an empty snapshot after none is not logged\n" << game.log();

  std::vector<WindowsSeen> seen = windows_seen(game.record());
  ASSERT_EQ(seen.size(), 1u) << game.record();
  // With no tables the view has no play times and its goals rest on the progress file alone; the
  // percentage comes from the save and live stays false.
  const HundredView want =
      expected_view(load_progress(game.data() / "progress.txt"), nullptr, std::pair<std::string, float>{"Leonida Keys", 23.75f});
  const ScreenMatch m = compare(game, "hundred", seen[0], want);
  EXPECT_EQ(m.off, 0) << m.first_off;
}

TEST(CompletionInGame, WithNeitherTheTabSaysSo) {
  GameFolder game;
  write_file(game.data() / "progress.txt", kProgress);
  write_file(game.data() / "config.ini", "sound = off\n");
  game.write_script("wait 2500\n" + open_on_hundred() + "wait 2500\nwindows\nshot hundred\nquit\n");
  RunResult r = game.run(game.default_env());
  ASSERT_TRUE(r.finished());
  std::vector<WindowsSeen> seen = windows_seen(game.record());
  ASSERT_EQ(seen.size(), 1u) << game.record();
  // Neither source sets a percentage, so it stays empty rather than becoming 0.
  const HundredView want = expected_view(load_progress(game.data() / "progress.txt"), nullptr, std::nullopt);
  EXPECT_FALSE(want.percent);
  const ScreenMatch m = compare(game, "hundred", seen[0], want);
  EXPECT_EQ(m.off, 0) << m.first_off;
}

TEST(CompletionInGame, ALaterSnapshotWithTheGamesShareReplacesTheSaves) {
  GameFolder game;
  write_file(game.data() / "progress.txt", kProgress);
  write_file(game.data() / "config.ini", "sound = off\n");
  write_save_file(game, u"Port Gellhorn", 12.5f);
  const Tables before = game_tables(std::nullopt);
  // Differs from the first tables only by the added key 0 entry, so its count is one higher and
  // the two snapshots can be told apart in the log.
  const Tables after = game_tables(61.5f);
  game.write_game_file("before.txt", before.file());
  game.write_game_file("after.txt", after.file());
  // The second tables go into the same region; the list is closed and opened again so that it
  // redraws and a new pass runs.
  game.write_script("stats before.txt\nwait 2500\n" + open_on_hundred() +
                    "wait 2500\nwindows\nshot save\nstats after.txt\nwait 2200\n" + key_tap(122) +
                    "wait 300\n" + key_tap(122) + "wait 2500\nwindows\nshot live\nquit\n");
  RunResult r = game.run(game.default_env());
  ASSERT_TRUE(r.finished());
  const std::string log = game.log();
  EXPECT_GE(stats_lines(log, std::to_string(before.values.size())), 1) << log;
  EXPECT_GE(stats_lines(log, std::to_string(after.values.size())), 1) << log;

  std::vector<WindowsSeen> seen = windows_seen(game.record());
  // The script runs windows twice, so seen[0] belongs to the shot "save" and seen[1] to "live".
  ASSERT_EQ(seen.size(), 2u) << game.record();
  const ProgressMap progress = load_progress(game.data() / "progress.txt");
  const HundredView saved = expected_view(progress, &before, std::pair<std::string, float>{"Port Gellhorn", 12.5f});
  EXPECT_FALSE(saved.live);
  const ScreenMatch first = compare(game, "save", seen[0], saved);
  EXPECT_EQ(first.off, 0) << first.first_off;
  // The save is still passed in: only its 12.5 gives way to the live 61.5, while its title and
  // date remain in the view.
  const HundredView live = expected_view(progress, &after, std::pair<std::string, float>{"Port Gellhorn", 12.5f});
  EXPECT_TRUE(live.live);
  const ScreenMatch second = compare(game, "live", seen[1], live);
  EXPECT_EQ(second.off, 0) << second.first_off;
}

}  // namespace
}  // namespace ach::it
