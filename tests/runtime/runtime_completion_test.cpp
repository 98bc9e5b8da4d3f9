// The runtime's statistics and completion steps: new snapshots taken and logged, stats passes
// started at most every 2 s while the list redraws, and the completion tab filled from the save,
// the checklist and the live share.
#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>

#include "../../tools/standin/save_files.h"
#include "../../tools/standin/stats_tables.h"
#include "runtime/game_reader.h"
#include "runtime/runtime.h"
#include "runtime_fake_platform.h"
#include "runtime_test_loop.h"
#include "stats/goals.h"

namespace ach {
namespace {

using namespace std::chrono_literals;
using test::Loop;

// A reader driven by the test: a started pass stays running until finish() is called, and further
// starts are refused meanwhile. The counters show how often the runtime asked for a pass or a
// save.
struct FakeReader : GameReader {
  std::deque<StatsSnapshot> published;
  int starts = 0;
  bool running = false;
  std::optional<SaveInfo> save;
  int save_reads = 0;
  bool start_stats_pass(RuntimePlatform&) override {
    if (running) return false;
    ++starts;
    running = true;
    return true;
  }
  // Hands out one snapshot per call, oldest first, and each only once.
  std::optional<StatsSnapshot> take_stats() override {
    if (published.empty()) return std::nullopt;
    StatsSnapshot s = published.front();
    published.pop_front();
    return s;
  }
  std::optional<SaveInfo> newest_save() override {
    ++save_reads;
    return save;
  }
  // Publishes the result and ends the pass together, so the next start is accepted again.
  void finish(StatsSnapshot s) {
    published.push_back(std::move(s));
    running = false;
  }
};

StatsSnapshot snapshot(std::initializer_list<std::pair<const uint32_t, float>> values) {
  StatsSnapshot s;
  s.values = values;
  return s;
}

// Pressing and releasing each get their own pass, so the runtime sees the key go up and a second
// tap of the same key counts as a new press.
void tap(Loop& loop, uint8_t key) {
  loop.platform.keys.set(key);
  loop.pass();
  loop.platform.keys.reset(key);
  loop.pass();
}

// Opens the list with F11 and steps through the tabs until the wanted one is reached. It expects a
// closed list.
void open_on(Loop& loop, Tab tab) {
  tap(loop, vk::F11);
  ASSERT_TRUE(loop.state->list.open);
  while (loop.state->list.tab != tab) tap(loop, vk::Tab);
}

TEST(RuntimeStats, NewSnapshotsAreLoggedUnlessBothEmptyAndRedrawWhenTheyDiffer) {
  Loop loop("completion_log", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  FakeReader reader;
  s.game = &reader;
  // Counts instead of searching, because a repeated snapshot logs the same text twice and a plain
  // search could not tell.
  auto lines = [&] {
    return std::count_if(loop.platform.logs.begin(), loop.platform.logs.end(),
                         [](const std::string& l) { return l.rfind("checklist from the game's stats: ", 0) == 0; });
  };
  reader.published.push_back({});  // empty after nothing: quiet
  loop.pass();
  EXPECT_EQ(lines(), 0);
  reader.published.push_back(snapshot({{0, 57.0f}, {12, 3.0f}}));
  // Cleared by hand so that a set flag afterwards can only come from the pass below.
  s.redraw = false;
  loop.pass();
  EXPECT_TRUE(loop.platform.logged("checklist from the game's stats: 2 lines"));
  EXPECT_TRUE(s.redraw);
  reader.published.push_back(snapshot({{0, 57.0f}, {12, 3.0f}}));  // the same again: logged, no redraw
  s.redraw = false;
  loop.pass();
  EXPECT_EQ(lines(), 2);
  EXPECT_FALSE(s.redraw);
  reader.published.push_back(snapshot({{0, 57.0f}, {12, 3.5f}}));  // one value differs
  loop.pass();
  EXPECT_TRUE(s.redraw);
  reader.published.push_back({});  // empty after a full one: logged
  loop.pass();
  EXPECT_TRUE(loop.platform.logged("checklist from the game's stats: 0 lines"));
  // The empty snapshot is stored as such: stats holds a value, which differs from never having had
  // one.
  EXPECT_TRUE(s.stats && s.stats->empty());
}

// A list that redraws all the time (a player paging through it) over a game whose tables are not
// found: each pass that finds nothing doubles the pause before the next, up to 30 s; found tables
// and a new opening bring it back to 2 s.
TEST(RuntimeStats, PassesThatFindNothingComeLessAndLessOften) {
  Loop loop("completion_backoff", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  FakeReader reader;
  s.game = &reader;
  loop.platform.advance(5s);
  std::vector<Instant> starts;
  StatsSnapshot next;  // what the running pass will find
  auto browse = [&](Duration d) {
    const Instant until = loop.platform.clock + d;
    while (loop.platform.clock < until) {
      if (reader.running) reader.finish(next);
      const int before = reader.starts;
      s.redraw = true;
      loop.platform.advance(100ms);
      loop.pass();
      if (reader.starts > before) starts.push_back(loop.platform.clock);
    }
  };
  // Whole seconds between one start and the next (each pass of the loop moves the clock a little).
  auto gaps = [&] {
    std::vector<int> out;
    for (std::size_t i = 1; i < starts.size(); ++i)
      out.push_back(static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(starts[i] - starts[i - 1]).count()));
    return out;
  };
  tap(loop, vk::F11);
  ASSERT_EQ(reader.starts, 1);  // the first pass after opening, as before
  starts.push_back(loop.platform.clock);
  browse(150s);
  EXPECT_EQ(gaps(), (std::vector<int>{4, 8, 16, 30, 30, 30, 30}));

  // Tables laid out meanwhile are found by the next pass, within 30 s; passes then come every 2 s.
  next = snapshot({{7, 1.0f}});
  const Instant laid_out = loop.platform.clock;
  starts.clear();
  browse(40s);
  ASSERT_GE(starts.size(), 3u);
  EXPECT_LE(starts[0] - laid_out, 30s);
  EXPECT_EQ(gaps()[1], 2);

  // Gone again: the pause grows anew, and a new opening starts at once and from 2 s.
  next = StatsSnapshot{};
  browse(10s);
  tap(loop, vk::Esc);
  loop.platform.advance(3s);
  const int before = reader.starts;
  tap(loop, vk::F11);
  EXPECT_EQ(reader.starts, before + 1);
  next = snapshot({{7, 1.0f}});  // this time they are found
  starts.assign(1, loop.platform.clock);
  browse(5s);
  EXPECT_EQ(gaps(), (std::vector<int>{2, 2}));
}

TEST(RuntimeStats, APassStartsAtMostEveryTwoSecondsWhileTheListRedrawsOneAtATime) {
  Loop loop("completion_check", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  FakeReader reader;
  s.game = &reader;
  // More than 2 s pass first, so only the closed list can be holding the pass back.
  loop.platform.advance(5s);
  loop.pass();
  EXPECT_EQ(reader.starts, 0) << "the list is closed";

  tap(loop, vk::F11);  // opening redraws
  EXPECT_EQ(reader.starts, 1);
  // Redraws within the 2 s start nothing; one still running is not started again.
  s.redraw = true;
  loop.platform.advance(1900ms);
  loop.pass();
  EXPECT_EQ(reader.starts, 1);
  s.redraw = true;
  // 1900 ms and 200 ms make 2100 ms since the first start, so the time limit is over and only the
  // running pass stands in the way.
  loop.platform.advance(200ms);
  loop.pass();
  EXPECT_EQ(reader.starts, 1) << "the first pass is still running";
  reader.finish(snapshot({{7, 1.0f}}));  // a new snapshot sets the redraw flag
  // With the pass finished, the time elapsed and a changed snapshot asking for a redraw, all
  // conditions for a second start are met.
  loop.platform.advance(2s);
  loop.pass();
  EXPECT_EQ(reader.starts, 2);
  // Nothing changed and nothing moves: no redraw, no pass, however long the list stays open.
  reader.finish(snapshot({{7, 1.0f}}));
  // The snapshot equals the last one, so taking it asks for no redraw, and without a redraw no
  // pass starts.
  for (int i = 0; i < 100; ++i) loop.pass();
  EXPECT_EQ(reader.starts, 2);
  // Closed, nothing is started even when something changes.
  tap(loop, vk::Esc);
  loop.platform.advance(3s);
  s.redraw = true;
  loop.pass();
  EXPECT_EQ(reader.starts, 2);
}

TEST(RuntimeCompletion, TheTabShowsTheSaveTheChecklistAndTheLiveShare) {
  Loop loop("completion_fill", "# id percent unlocked_unix\n2 100 1700000000\n14 100 1700000100\n");
  RuntimeState& s = loop.start();
  FakeReader reader;
  s.game = &reader;
  SaveInfo save;
  save.title = "Leonida Keys";
  save.percent = 23.5f;
  // The save's time is on the file clock, which may count from another epoch than Unix time, so
  // the value is converted.
  save.modified = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1'796'400'000)));
  reader.save = save;
  StatsSnapshot stats = snapshot({{goal_table()[1].stat_key, 50.0f}});
  stats.play_time.total = 3'600'000;
  stats.play_time.lucia = 60'000;
  // Queued directly and not through finish(), as no pass has been started yet.
  reader.published.push_back(stats);

  open_on(loop, Tab::Hundred);
  // A reference into the view, so the checks further down see what later passes write there.
  const HundredView& c = s.list_window.view.completion;
  // The snapshot has no value under key 0, so the share comes from the save and is not marked
  // live.
  EXPECT_EQ(c.percent, 23.5f);
  EXPECT_FALSE(c.live);
  EXPECT_EQ(c.save, "Leonida Keys");
  EXPECT_EQ(c.when, "2026-12-04");
  EXPECT_EQ(c.time, stats.play_time);
  ASSERT_EQ(c.goals.size(), kGoalCount);
  EXPECT_EQ(c.goals[0].have, 1u);   // chapter 1 (achievement 2)
  // Half of 101 is 50.5, which is shown as 51.
  EXPECT_EQ(c.goals[1].have, 51u);  // 50 % of 101
  EXPECT_EQ(c.goals[29].have, 250u);
  EXPECT_TRUE(c.goals[29].at_least);
  EXPECT_EQ(s.list_window.view.play_time, 3'600'000u);

  // A later snapshot with the running game's share replaces the save's.
  reader.running = false;
  // Built from the earlier snapshot, so the entry for key 0 is the only difference.
  StatsSnapshot live = stats;
  // Key 0 carries the running game's share, which takes precedence over the save's 23.5.
  live.values[0] = 61.25f;
  reader.published.push_back(live);
  loop.platform.advance(3s);
  loop.pass();
  // The second pass leaves room for a redraw requested while the first one took the snapshot.
  loop.pass();
  EXPECT_EQ(c.percent, 61.25f);
  EXPECT_TRUE(c.live);

  // The language's date form; a save written before the epoch shows the epoch.
  struct Case {
    uint8_t lang;
    int64_t unix;
    const char* text;
  } cases[] = {{0, 1'796'400'000, "2026-12-04"}, {1, 1'796'400'000, "04.12.2026"}, {2, 1'796'400'000, "04.12.2026"},
               {3, 1'796'400'000, "04.12.2026"}, {4, 1'796'400'000, "04/12/2026"}, {5, 1'796'400'000, "04/12/2026"},
               {6, 1'796'400'000, "04/12/2026"}, {7, 1'796'400'000, "04.12.2026"}, {8, 1'796'400'000, "04/12/2026"},
               {9, 1'796'400'000, "04.12.2026"}, {10, 1'796'400'000, "2026-12-04"}, {11, 1'796'400'000, "2026-12-04"},
               {8, 86'399, "01/01/1970"},        {3, -5, "01.01.1970"},            {0, -86'400 * 400, "1970-01-01"}};
  // 86'399 is the last second of 1 January 1970 and still gives that day; -5 and a time 400 days
  // before the epoch are both raised to it.
  for (const Case& k : cases) EXPECT_EQ(save_date_text(k.lang, k.unix), k.text) << int(k.lang);
}

// Missing data must stay absent and not turn into zero: the share, the count of goal 1 and the
// play time are all empty, while the goal list keeps its full length.
TEST(RuntimeCompletion, WithNeitherSaveNorStatisticsTheShareIsAbsent) {
  Loop loop("completion_none", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  FakeReader reader;
  s.game = &reader;
  open_on(loop, Tab::Hundred);
  const HundredView& c = s.list_window.view.completion;
  EXPECT_FALSE(c.percent);
  EXPECT_FALSE(c.live);
  EXPECT_TRUE(c.save.empty());
  ASSERT_EQ(c.goals.size(), kGoalCount);
  EXPECT_FALSE(c.goals[1].have);
  EXPECT_EQ(s.list_window.view.play_time, std::nullopt);
  // The save is read on redraws of the tab only.
  const int reads = reader.save_reads;
  // At least one read shows that opening the tab did fetch the save, so the unchanged counts below
  // mean something.
  EXPECT_GE(reads, 1);
  for (int i = 0; i < 20; ++i) loop.pass();
  EXPECT_EQ(reader.save_reads, reads);
  tap(loop, vk::Tab);
  EXPECT_EQ(s.list.tab, Tab::Settings);
  // A forced redraw on the settings tab reads no save, so the redraw alone is not enough; the tab
  // has to be showing.
  s.redraw = true;
  loop.pass();
  EXPECT_EQ(reader.save_reads, reads);
}

// A platform whose threads run when the test says.
struct ThreadPlatform : test::FakePlatform {
  std::vector<std::function<void()>> bodies;
  bool refuse = false;
  // The body is only stored, which lets a test look at the state between the start of a pass and
  // its end. A refused start stores nothing.
  bool start_thread(std::function<void()> body) override {
    if (refuse) return false;
    bodies.push_back(std::move(body));
    return true;
  }
};

// A made-up process memory of one 1 MiB region at 0x20000000, holding tables with the first 20
// wanted stats, each set to 10.
struct TablesSource : RegionSource {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(1 << 20);
  TablesSource() {
    standin::StatsTables t;
    for (size_t i = 0; i < 20; ++i) t.values.push_back({wanted_stat_keys()[i], 10.0f});
    standin::lay_out_stats_tables(bytes, 0x20000000, 4096, t);
  }
  std::vector<MemoryRegion> regions() override { return {{0x20000000, bytes.size(), true, true, true}}; }
  // The span points into bytes, so it is valid only as long as this source lives.
  std::optional<std::span<const uint8_t>> read(const MemoryRegion&) override { return std::span<const uint8_t>(bytes); }
};

TEST(SlotGameReader, OnePassAtATimeOnItsOwnThreadItsResultTakenOnce) {
  StatsSlot slot;
  StatsPassMemory memory;
  int sources = 0;
  // Counts how many sources are made, to show that the refused second start did not lead to
  // another.
  SlotGameReader reader(slot, memory, [&] {
    ++sources;
    return std::make_unique<TablesSource>();
  }, [] { return std::vector<std::filesystem::path>{}; });
  ThreadPlatform p;
  ASSERT_TRUE(reader.start_stats_pass(p));
  EXPECT_FALSE(reader.start_stats_pass(p)) << "still running";
  EXPECT_FALSE(reader.take_stats());
  ASSERT_EQ(p.bodies.size(), 1u);
  // Runs the pass here on the test's own thread, so its result is ready when the call returns.
  p.bodies[0]();
  EXPECT_EQ(sources, 1);
  auto got = reader.take_stats();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->line_count(), 20u);
  // The pass leaves the region where it found the tables in memory, which outlives the pass.
  EXPECT_EQ(memory.remembered_region, 0x20000000u);
  EXPECT_FALSE(reader.take_stats());

  // A thread the system refuses leaves the slot free.
  p.refuse = true;
  // Had the refused start kept the slot taken, the start after it would fail as well.
  EXPECT_FALSE(reader.start_stats_pass(p));
  p.refuse = false;
  EXPECT_TRUE(reader.start_stats_pass(p));
  // The list of roots is empty, so there is no save to find.
  EXPECT_FALSE(reader.newest_save());
}

TEST(SlotGameReader, TheNewestSaveUnderTheRootsReadAnewEachTime) {
  StatsSlot slot;
  StatsPassMemory memory;
  const std::filesystem::path root = test::fresh_folder("completion_saves");
  std::vector<std::filesystem::path> roots;
  // The roots are captured by reference, so the change made further down is seen by the same
  // reader.
  SlotGameReader reader(slot, memory, nullptr, [&] { return roots; });
  EXPECT_FALSE(reader.newest_save());
  standin::write_save(root, "s/p/SARC1/v1", standin::make_save_header(u"First", 10.0f));
  // The first root does not exist; it has to be passed over without ending the search.
  roots = {root / "absent", root};
  auto save = reader.newest_save();
  ASSERT_TRUE(save);
  EXPECT_EQ(save->title, "First");
  EXPECT_EQ(save->percent, 10.0f);
  // Without a region source a started pass ends at once, leaving the slot free.
  ThreadPlatform p;
  ASSERT_TRUE(reader.start_stats_pass(p));
  p.bodies[0]();
  // The slot must be released even though the pass had nothing to read, or no later pass could
  // start.
  EXPECT_FALSE(slot.busy());
}

}  // namespace
}  // namespace ach
