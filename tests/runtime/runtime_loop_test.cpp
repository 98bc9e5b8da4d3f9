#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/fmt.h"
#include "runtime/runtime.h"
#include "runtime_fake_platform.h"
#include "runtime_test_loop.h"

namespace ach {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakePlatform;
using test::fresh_folder;
using test::Loop;
using test::read_all;
using test::write_all;

TEST(RuntimeStart, ReadsWritesAndLogs) {
  Loop loop("start", "", "theme = XBOX\nvolume = 250\nbogus = 1\n");
  RuntimeState& s = loop.start();
  EXPECT_EQ(loop.platform.bypass_marked, 1);
  EXPECT_EQ(loop.platform.windows_created, 0);  // not before the game window is found
  EXPECT_EQ(loop.platform.pad_threads, 1);
  EXPECT_EQ(s.settings.theme, ThemeId::xbox);
  EXPECT_EQ(s.settings.volume, 100);
  EXPECT_EQ(read_all(loop.folder / "config.ini"), format_settings(s.settings));
  ASSERT_GE(loop.platform.logs.size(), 2u);
  EXPECT_EQ(loop.platform.logs[0].rfind("language en, theme xbox, pack built in (", 0), 0u) << loop.platform.logs[0];
  EXPECT_EQ(loop.platform.logs[1], "0 unlocked so far (first run: importing quietly)");
  EXPECT_TRUE(s.first_run);
  EXPECT_EQ(s.key_text, "F11");
  EXPECT_EQ(s.sound.bytes, kSoundContainerBytes);
}

// Id 4 stands at 50 percent, so it is stored progress but no unlock, and the log counts 1.
TEST(RuntimeStart, ExistingProgressIsNoFirstRunAndAUserPackIsNamed) {
  Loop loop("start_existing", "# id percent unlocked_unix\n3 100 1700000000\n4 50 0\n");
  fs::path lib = loop.folder / "lib";
  fs::create_directories(lib / "achievements");
  write_all(lib / "achievements" / "list.tsv", "3\n4\n9\n");
  loop.platform.lib_folder = lib;
  // The first preference, sv-SE, is passed over and the second, de-DE, decides the language, so
  // the order of this list matters.
  loop.platform.preferred = {"sv-SE", "de-DE"};
  RuntimeState& s = loop.start();
  EXPECT_FALSE(s.first_run);
  EXPECT_EQ(s.language, 3);
  EXPECT_EQ(loop.platform.logs[0],
            "language de, theme own, pack " + path_text(lib / "achievements") + " (3 achievements)");
  EXPECT_EQ(loop.platform.logs[1], "1 unlocked so far");
  EXPECT_TRUE(fs::exists(loop.folder / "config.ini"));
}

TEST(RuntimeStart, AUserPacksFaultsAreLoggedOnceAfterItsLine) {
  Loop loop("start_pack_faults", "# id percent unlocked_unix\n");
  fs::create_directories(loop.folder / "pack");
  write_all(loop.folder / "pack" / "list.tsv", "1 yes\n2 no\n");
  RuntimeState& s = loop.start();
  ASSERT_GE(loop.platform.logs.size(), 3u);
  EXPECT_EQ(loop.platform.logs[0], "language en, theme own, pack " + path_text(loop.folder / "pack") + " (0 achievements)");
  EXPECT_EQ(loop.platform.logs[1].rfind("pack file list.tsv: 2 of 2 lines could not be read: line 1: ", 0), 0u)
      << loop.platform.logs[1];
  EXPECT_EQ(loop.platform.logs[2], "0 unlocked so far");
  ASSERT_TRUE(apply_settings_change(s, loop.platform, SettingsRow::Language, +1));  // the pack is loaded again
  for (size_t i = 2; i < loop.platform.logs.size(); ++i)
    EXPECT_EQ(loop.platform.logs[i].find("pack file"), std::string::npos) << loop.platform.logs[i];
}

// Quiet import lasts 90 s from the first report, not from the start. Reports 5 and 7 fall inside
// that time and are stored without toast or sound; report 8 comes after it and is announced.
TEST(RuntimeReports, FirstRunBurstImportsQuietlyThenToasts) {
  Loop loop("quiet_import");
  RuntimeState& s = loop.start();
  loop.pass();  // nothing yet: the deadline waits for the first report
  // Longer than the whole quiet period: if the deadline ran from the start, report 5 below would
  // already be announced.
  loop.platform.advance(200s);
  EXPECT_FALSE(s.quiet_import_deadline);

  loop.report(5, 100);
  loop.report(6, 40);
  loop.pass();
  // A report at 60 s must not extend the deadline. If it did, quiet time would last until about
  // 150 s and report 8, at about 91 s, would be imported too.
  loop.platform.advance(60s);
  loop.report(7, 100);
  loop.pass();
  EXPECT_TRUE(s.toast_queue.empty());
  EXPECT_FALSE(s.toast);
  EXPECT_EQ(loop.platform.sounds, 0);

  loop.platform.advance(31s);  // 90 s after the first report
  loop.report(8, 100);
  loop.pass();
  EXPECT_EQ(loop.unlock_lines(), (std::vector<std::string>{"unlocked 5 (import)", "unlocked 7 (import)", "unlocked 8"}));
  ASSERT_TRUE(s.toast);
  EXPECT_EQ(s.toast->id, 8u);
  EXPECT_EQ(s.toast->kind, ToastRequest::Unlock);
  // Quiet reports lose only their announcement: the partial percent is kept, and an imported
  // unlock still gets the current Unix time.
  EXPECT_EQ(s.progress.at(6).percent, 40);
  EXPECT_EQ(s.progress.at(5).unlocked_unix, loop.platform.unix);
  EXPECT_NE(read_all(loop.folder / "progress.txt").find("8 100 1760000000\n"), std::string::npos);
}

// A progress file with nothing but its header is enough to rule out a first run, so the first
// unlock is announced at once.
TEST(RuntimeReports, NoImportWithoutFirstRunAndQuietAgainAfterReset) {
  Loop loop("not_first_run", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  loop.report(2, 100);
  loop.pass();
  EXPECT_EQ(loop.unlock_lines(), std::vector<std::string>{"unlocked 2"});

  // The quiet period can be entered again in a running session; the next unlock is then logged as
  // an import although the previous one was not.
  reenter_quiet_import(s);
  loop.report(3, 100);
  loop.pass();
  EXPECT_EQ(loop.unlock_lines().back(), "unlocked 3 (import)");
}

// Toasts follow the order of the reports, not of the ids: 12 is shown first and 4 waits in the
// queue.
TEST(RuntimeReports, TwoUnlocksInOnePassToastInReportOrder) {
  Loop loop("two_unlocks", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  loop.report(12, 100);
  loop.report(4, 100);
  loop.report(12, 100);  // already unlocked: no second toast
  loop.pass();
  ASSERT_TRUE(s.toast);
  EXPECT_EQ(s.toast->id, 12u);
  ASSERT_EQ(s.toast_queue.size(), 1u);
  EXPECT_EQ(s.toast_queue.front(), (ToastRequest{ToastRequest::Unlock, 4}));

  // The first toast lives enter + hold + exit; the next starts on the pass after it is dropped.
  float life = toast_life_seconds(s.settings);
  // The sum is 6.25 s with the default settings; the wait below is measured against it.
  EXPECT_FLOAT_EQ(life, 0.3f + 5.5f + 0.45f);
  // Copied now, because the toast and its start time are gone once the loop below ends.
  Instant first_start = s.toast->start;
  while (s.toast && s.toast->id == 12u) loop.pass();
  // The clock already includes the sleep of the pass that dropped the toast. Passes take 16 or 40
  // ms, so being one pass late plus that sleep is at most 80 ms, inside the 0.1 s allowed.
  float shown = std::chrono::duration<float>(loop.platform.clock - first_start).count();
  EXPECT_GE(shown, life);
  EXPECT_LT(shown, life + 0.1f);
  loop.pass();
  ASSERT_TRUE(s.toast);
  EXPECT_EQ(s.toast->id, 4u);
  EXPECT_TRUE(s.toast_queue.empty());
}

// All three reports are merged in one pass. The 250 is cut to 100, and the later 30 neither lowers
// the percent nor clears the unlock time.
TEST(RuntimeReports, PercentAboveHundredIsStoredAsHundred) {
  Loop loop("percent_250", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  loop.report(9, 250);
  loop.report(9, 30);
  loop.report(5000, 100);  // outside the id range: ignored
  loop.pass();
  EXPECT_EQ(s.progress.at(9), (AchievementProgress{100, loop.platform.unix}));
  EXPECT_FALSE(s.progress.count(5000));
  EXPECT_EQ(read_all(loop.folder / "progress.txt"), "# id percent unlocked_unix\n9 100 1760000000\n");
}

// A failed save keeps the progress in memory and marked dirty. It is logged once per attempt, and
// an attempt comes with the next change or when the retry is due, not on every pass.
TEST(RuntimeSave, FailureIsLoggedAndRetried) {
  Loop loop("save_failure", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  // The directory has an entry in it, so a plain remove of that path fails as well; the test
  // clears it later with a recursive remove.
  fs::create_directories(loop.folder / "progress.tmp" / "blocker");  // the temporary file cannot be written
  loop.report(1, 100);
  loop.pass();
  // Counts by prefix because the rest of the line is the system's error text. The log is captured
  // by reference, so each call sees the lines added since.
  auto failures = [&] {
    return std::count_if(loop.platform.logs.begin(), loop.platform.logs.end(),
                         [](const std::string& l) { return l.rfind("could not save progress: ", 0) == 0; });
  };
  EXPECT_EQ(failures(), 1);
  // The expected text comes from a save that fails in the same way, so the test does not depend on
  // the system's wording. It has to run while the blocker is still in place.
  const std::string expected =
      "could not save progress: " + save_progress(loop.folder / "progress.txt", s.progress).error_text;
  EXPECT_NE(std::find(loop.platform.logs.begin(), loop.platform.logs.end(), expected), loop.platform.logs.end())
      << expected;
  EXPECT_NE(expected.find("(os error "), std::string::npos) << expected;
  EXPECT_TRUE(s.progress_dirty);
  EXPECT_EQ(s.progress.at(1).percent, 100);  // kept in memory

  loop.pass();  // no change, retry not due yet
  EXPECT_EQ(failures(), 1);

  loop.report(2, 50);  // the next change tries again
  loop.pass();
  EXPECT_EQ(failures(), 2);

  fs::remove_all(loop.folder / "progress.tmp");
  // This save writes the whole record, so ids 1 and 2 from the two failed attempts reach the file
  // together with id 3. Only id 1 is unlocked; the others have 0 as their time.
  loop.report(3, 10);
  loop.pass();
  EXPECT_EQ(failures(), 2);
  EXPECT_FALSE(s.progress_dirty);
  EXPECT_EQ(read_all(loop.folder / "progress.txt"),
            "# id percent unlocked_unix\n1 100 1760000000\n2 50 0\n3 10 0\n");
}

// Here no report follows the failed one, so only the timed retry can clear the dirty mark.
TEST(RuntimeSave, UnsavedUnlockIsSavedLaterWithoutAnotherReport) {
  Loop loop("save_retry_later", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  fs::create_directories(loop.folder / "progress.tmp" / "blocker");
  loop.report(1, 100);
  loop.pass();
  fs::remove_all(loop.folder / "progress.tmp");
  // The count bounds the wait, so a retry that never comes fails the test instead of hanging it.
  // 200 passes of 16 ms cover at least 3.2 s.
  for (int i = 0; i < 200 && s.progress_dirty; ++i) loop.pass();  // 200 passes of at least 16 ms
  EXPECT_FALSE(s.progress_dirty);
  EXPECT_EQ(read_all(loop.folder / "progress.txt"), "# id percent unlocked_unix\n1 100 1760000000\n");
}

// A record that exists but cannot be read must not be overwritten: its bytes are moved or copied
// to a name with the Unix time before the new progress is written.
TEST(RuntimeSave, AnUnreadableRecordIsKeptAsideBeforeTheFirstSave) {
  // The literal is split because a 1 straight after the second escape would be read as part of it.
  // The length is given because the text contains zero bytes, at which the string would otherwise
  // end.
  const std::string bad16("\xFF\xFE" "1\0 \0\x00\xD8", 8);  // UTF-16 with an unpaired surrogate
  Loop loop("save_unreadable", bad16);
  RuntimeState& s = loop.start();
  EXPECT_FALSE(s.first_run);  // it is there: no quiet import
  EXPECT_TRUE(s.progress.empty());
  loop.report(2, 100);
  loop.pass();
  EXPECT_EQ(read_all(loop.folder / format("progress.unreadable-{}.txt", loop.platform.unix)), bad16);
  EXPECT_EQ(read_all(loop.folder / "progress.txt"), "# id percent unlocked_unix\n2 100 1760000000\n");
  // No import mark on the line: with an unreadable record, unlocks are still announced.
  ASSERT_EQ(loop.unlock_lines(), std::vector<std::string>{"unlocked 2"});
}

// A queued toast does not age while the window cannot show it: the 10 s wait is longer than its
// 6.25 s life, and it still starts from the beginning afterwards.
TEST(RuntimeToast, WaitsForAUsableAreaAndPlaysItsSoundOnce) {
  Loop loop("toast_area", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  loop.platform.area.usable = false;  // minimised
  loop.report(3, 100);
  loop.pass();
  EXPECT_FALSE(s.toast);
  EXPECT_EQ(s.toast_queue.size(), 1u);
  loop.platform.advance(10s);
  loop.pass();
  EXPECT_FALSE(s.toast);

  loop.platform.area.usable = true;  // restored
  loop.pass();
  ASSERT_TRUE(s.toast);
  EXPECT_EQ(loop.platform.sounds, 0);
  loop.platform.advance(70ms);  // 86 ms in (the starting pass slept 16 ms)
  loop.pass();
  EXPECT_EQ(loop.platform.sounds, 0);  // own theme: the sound starts at 0.11 s
  // The last pass slept 16 ms, so this one runs at 86 + 16 + 20 = 122 ms, past the sound's start.
  // The pass after it must not play the sound again.
  loop.platform.advance(20ms);
  loop.pass();
  loop.pass();
  EXPECT_EQ(loop.platform.sounds, 1);

  loop.platform.area.usable = false;  // minimised again: the current toast is dropped
  loop.pass();
  EXPECT_FALSE(s.toast);
  EXPECT_GE(loop.platform.toast_hides, 1);
}

TEST(RuntimeToast, NoSoundAtVolumeZero) {
  Loop loop("toast_silent", "# id percent unlocked_unix\n", "volume = 0\n");
  RuntimeState& s = loop.start();
  loop.report(3, 100);
  // 40 passes of at least 16 ms reach 0.64 s or more, well past the moment the sound would start
  // and well before the toast ends.
  for (int i = 0; i < 40; ++i) loop.pass();
  EXPECT_TRUE(s.toast);
  EXPECT_EQ(loop.platform.sounds, 0);
}

// A preview is put ahead of waiting unlocks, and a second one takes the place of the first, so
// four requests leave three entries.
TEST(RuntimeToast, PreviewGoesFirstAndReplacesAnEarlierPreview) {
  Loop loop("preview_queue", "# id percent unlocked_unix\n10 100 500\n11 100 500\n12 100 400\n");
  RuntimeState& s = loop.start();
  queue_unlock_toast(s, 1);
  queue_preview_toast(s);
  queue_unlock_toast(s, 2);
  queue_preview_toast(s);
  ASSERT_EQ(s.toast_queue.size(), 3u);
  EXPECT_EQ(s.toast_queue[0].kind, ToastRequest::Preview);
  EXPECT_EQ(s.toast_queue[1], (ToastRequest{ToastRequest::Unlock, 1}));
  EXPECT_EQ(s.toast_queue[2], (ToastRequest{ToastRequest::Unlock, 2}));
  EXPECT_EQ(preview_achievement(s), 11u);  // newest unlock, the higher id on a tie
  loop.pass();
  ASSERT_TRUE(s.toast);
  EXPECT_EQ(s.toast->kind, ToastRequest::Preview);
  EXPECT_EQ(s.toast->id, 11u);
  EXPECT_EQ(s.toast->unlocked_count, 3u);

  // With no unlock left, the choice falls back step by step: the first listed id that is not
  // hidden, then the first listed id, then 1 for an empty catalogue.
  s.progress.clear();
  s.catalogue.ids = {4, 5, 6};
  s.catalogue.hidden = {4};
  EXPECT_EQ(preview_achievement(s), 5u);
  s.catalogue.hidden = {4, 5, 6};
  EXPECT_EQ(preview_achievement(s), 4u);
  s.catalogue.ids.clear();
  EXPECT_EQ(preview_achievement(s), 1u);
}

// The value returned by a pass is its target period, 16 ms or 40 ms; the sleep is that period less
// the time the pass itself took.
TEST(RuntimePacing, FastWhileSomethingMovesElseIdle) {
  Loop loop("pacing", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  EXPECT_EQ(loop.pass(), Duration(40ms));
  EXPECT_EQ(loop.platform.sleeps.back(), Duration(40ms));

  // The fake clock adds this after each reading, so the two readings of a pass lie 6 ms apart and
  // 40 - 6 = 34 ms remain.
  loop.platform.pass_cost = 6ms;  // the sleep makes up the rest of the period
  loop.pass();
  EXPECT_EQ(loop.platform.sleeps.back(), Duration(34ms));
  loop.platform.pass_cost = 50ms;  // a slow pass does not sleep at all
  size_t sleeps = loop.platform.sleeps.size();
  loop.pass();
  EXPECT_EQ(loop.platform.sleeps.size(), sleeps);
  // Back to zero, so that the toast times below consist of sleeps and advances alone.
  loop.platform.pass_cost = {};

  loop.report(1, 100);
  EXPECT_EQ(loop.pass(), Duration(16ms));  // content animation (covers the enter)
  loop.platform.advance(1200ms);  // past the toast's own animation (its picture moves until 1.15 s)
  EXPECT_EQ(loop.pass(), Duration(40ms));  // hold
  // Counted from the toast's start: 16 + 1200 + 40 + 4700 = 5956 ms.
  loop.platform.advance(4700ms);  // 5.96 s in: past enter + hold (5.8 s), before the end (6.25 s)
  EXPECT_EQ(loop.pass(), Duration(16ms));  // exit fade
  while (s.toast) loop.pass();
  EXPECT_EQ(loop.pass(), Duration(40ms));

  loop.platform.keys.set(vk::F11);  // the list opens: its opening animation runs fast
  EXPECT_EQ(loop.pass(), Duration(16ms));
  EXPECT_TRUE(s.list.open);
  // F11 is still down, which is no new press, so the list stays open and the slower pace shows
  // that its opening animation has ended.
  loop.platform.advance(400ms);
  EXPECT_EQ(loop.pass(), Duration(40ms));
}

// Over a game window too small to draw the list in (100 pixels), the open list is invisible: the
// game keeps its input, and gets the hold back once the list can show.
TEST(RuntimeList, AListOverATooSmallWindowHoldsNothing) {
  Loop loop("list_small", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  auto& p = loop.platform;
  p.area.width = 100;
  p.area.height = 100;
  p.area.usable = area_usable(100, 100);
  ASSERT_FALSE(p.area.usable);
  p.keys.set(vk::F11);
  loop.pass();
  p.keys.reset(vk::F11);
  loop.pass();
  ASSERT_TRUE(s.list.open);
  EXPECT_FALSE(s.list_window.shown);
  EXPECT_FALSE(p.holds.back());
  p.area.width = 101;
  p.area.height = 101;
  p.area.usable = area_usable(101, 101);
  loop.pass();
  EXPECT_TRUE(s.list_window.shown);
  EXPECT_TRUE(p.holds.back());
}

// The input hold is published on each pass and can outlive the list: a key that closed it keeps
// the hold until it is released, so the game does not see the rest of that press.
TEST(RuntimeList, ChordTogglesOnPressAndHoldOutlastsClosing) {
  Loop loop("list_hold", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  auto& keys = loop.platform.keys;
  loop.pass();
  EXPECT_FALSE(loop.platform.holds.back());

  keys.set(vk::F11);
  loop.pass();
  EXPECT_TRUE(s.list.open);
  EXPECT_TRUE(loop.platform.holds.back());
  loop.pass();  // still held: stays open
  EXPECT_TRUE(s.list.open);
  keys.reset(vk::F11);
  loop.pass();
  EXPECT_TRUE(s.list.open);

  keys.set(vk::Esc);  // closes, but the game's input stays held until Esc is let go
  loop.pass();
  EXPECT_FALSE(s.list.open);
  EXPECT_TRUE(loop.platform.holds.back());
  loop.pass();
  EXPECT_TRUE(loop.platform.holds.back());
  keys.reset(vk::Esc);
  loop.pass();
  EXPECT_FALSE(loop.platform.holds.back());

  loop.platform.pads.xinput = kDefaultPadChord;  // the pad chord opens it too
  loop.pass();
  EXPECT_TRUE(s.list.open);
  // The pad chord is still down here, so losing the foreground ends the hold without waiting for a
  // release.
  loop.platform.foreground = false;  // losing the game window closes it and releases everything
  loop.pass();
  EXPECT_FALSE(s.list.open);
  EXPECT_FALSE(loop.platform.holds.back());
}

// The platform records each hide call, so the exact lists also prove that an overlay already
// hidden is not hidden again on later passes.
TEST(RuntimeList, OtherOverlaysHiddenWhileShownAndBroughtBack) {
  Loop loop("other_overlays", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  loop.platform.others = {7, 8};
  loop.platform.keys.set(vk::F11);
  loop.pass();
  EXPECT_EQ(loop.platform.hidden_others, (std::vector<WindowId>{7, 8}));
  loop.platform.others = {7, 8, 9};  // one more appears: hidden at the next window search
  // More than the 3 s between window searches, so the next pass searches again and finds overlay
  // 9.
  loop.platform.advance(4s);
  loop.pass();
  EXPECT_EQ(loop.platform.hidden_others, (std::vector<WindowId>{7, 8, 9}));
  // The list toggles on a press, so F11 has to be seen up for one pass before it can close the
  // list.
  loop.platform.keys.reset(vk::F11);
  loop.pass();
  loop.platform.keys.set(vk::F11);
  loop.pass();
  EXPECT_FALSE(s.list.open);
  EXPECT_EQ(loop.platform.restored_others, (std::vector<WindowId>{7, 8, 9}));
}

// Each accepted step returns true, is logged and is written to the file. Stepping the Pad row
// changes nothing and returns false; the pad chord is set through its own call.
TEST(RuntimeSettings, ChangesFromTheListAreWrittenAndLogged) {
  Loop loop("settings_change", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  EXPECT_TRUE(apply_settings_change(s, loop.platform, SettingsRow::Language, +1));
  EXPECT_EQ(s.settings.language, "en");
  EXPECT_TRUE(apply_settings_change(s, loop.platform, SettingsRow::Language, +1));
  EXPECT_EQ(s.language, 1);
  EXPECT_TRUE(apply_settings_change(s, loop.platform, SettingsRow::Key, -1));
  EXPECT_EQ(s.key_text, "F5");
  EXPECT_FALSE(apply_settings_change(s, loop.platform, SettingsRow::Pad, +1));
  EXPECT_TRUE(loop.platform.logged("setting changed: Language"));
  EXPECT_TRUE(loop.platform.logged("setting changed: Key"));
  EXPECT_EQ(parse_settings(read_all(loop.folder / "config.ini")), s.settings);

  // The parse result is dereferenced without a check, so the text has to be a valid chord.
  set_list_key(s, loop.platform, *parse_key_chord("Ctrl+Shift+A"));
  set_pad_chord(s, loop.platform, 0x3000);
  EXPECT_TRUE(loop.platform.logged("list key set to Ctrl+Shift+A"));
  EXPECT_TRUE(loop.platform.logged("pad buttons set to A+B"));
  Settings written = parse_settings(read_all(loop.folder / "config.ini"));
  EXPECT_EQ(written.key, s.settings.key);
  EXPECT_EQ(written.pad, 0x3000);
}

}  // namespace
}  // namespace ach

namespace ach {
namespace {

// While the window is unknown each pass searches for it; once found, it is searched for again only
// after 3 s.
TEST(RuntimeWindow, SearchedWhileUnknownAndEveryThreeSeconds) {
  Loop loop("window_search", "# id percent unlocked_unix\n");
  loop.platform.game = 0;  // no window yet: searched on every pass
  RuntimeState& s = loop.start();
  loop.pass();
  loop.pass();
  EXPECT_EQ(loop.platform.searches, 2);
  // The fake client area is usable from the start, so this shows that the area is not taken over
  // without a window.
  EXPECT_FALSE(s.client.usable);
  EXPECT_FALSE(s.focused);

  loop.platform.game = 0x99;
  loop.pass();
  EXPECT_EQ(loop.platform.searches, 3);
  EXPECT_TRUE(s.client.usable);
  EXPECT_TRUE(s.focused);
  // 50 idle passes of 40 ms stay below the 3 s limit; the 1.5 s added afterwards bring the total
  // to about 3.5 s, past it.
  for (int i = 0; i < 50; ++i) loop.pass();  // 2 s of idle passes
  EXPECT_EQ(loop.platform.searches, 3);
  loop.platform.advance(1500ms);
  loop.pass();
  EXPECT_EQ(loop.platform.searches, 4);
}

}  // namespace
}  // namespace ach

namespace ach {
namespace {

// The pack beside the library wins over the one in the data folder, and the built-in pack is the
// last resort. The lists have 2, 3 and 54 entries, so the logged count also tells which was
// loaded.
TEST(RuntimeStart, PackFolderBesideTheLibraryComesBeforeTheDataFolders) {
  struct Case {
    const char* name;
    bool lib_known;
    bool lib_pack;
    bool data_pack;
    const char* expected;  // "lib", "data" or "built in"
  } cases[] = {
      {"both", true, true, true, "lib"},
      {"data_only", true, false, true, "data"},
      {"no_lib_folder", false, true, true, "data"},
      {"none", true, false, false, "built in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loop loop(std::string("pack_order_") + c.name, "# id percent unlocked_unix\n");
    fs::path lib = loop.folder / "lib";
    // Both folders are created in every case, with or without a list, so an existing folder that
    // has no list.tsv must be passed over.
    fs::create_directories(lib / "achievements");
    fs::create_directories(loop.folder / "pack");
    if (c.lib_pack) write_all(lib / "achievements" / "list.tsv", "1\n2\n");
    if (c.data_pack) write_all(loop.folder / "pack" / "list.tsv", "1\n2\n3\n");
    if (c.lib_known) loop.platform.lib_folder = lib;
    loop.start();
    std::string pack = std::string(c.expected) == "lib"    ? path_text(lib / "achievements") + " (2 achievements)"
                       : std::string(c.expected) == "data" ? path_text(loop.folder / "pack") + " (3 achievements)"
                                                           : "built in (54 achievements)";
    EXPECT_EQ(loop.platform.logs.at(0), "language en, theme own, pack " + pack);
  }
}

// The count and the total use the same catalogue: id 4 is only at 60 percent and 4000 is not
// listed, which leaves 1 of 54.
TEST(RuntimeToast, ProgressLineCountsUnlocksAmongTheCatalogue) {
  // 3 is in the built-in catalogue; 4000 is a stored unlock the catalogue does not list.
  Loop loop("toast_count", "# id percent unlocked_unix\n3 100 1700000000\n4 60 0\n4000 100 1700000001\n");
  RuntimeState& s = loop.start();
  start_toast(s, loop.platform, ToastRequest{ToastRequest::Unlock, 3});
  EXPECT_EQ(s.toast->unlocked_count, 1u);
  EXPECT_EQ(s.toast->total, 54u);
  EXPECT_EQ(preview_achievement(s), 4000u);  // the newest unlock, listed or not

  s.catalogue.ids.clear();  // a catalogue that lists nothing: every stored unlock counts
  start_toast(s, loop.platform, ToastRequest{ToastRequest::Unlock, 3});
  EXPECT_EQ(s.toast->unlocked_count, 2u);
  EXPECT_EQ(s.toast->total, 0u);
}

// Sees config.ini as it is when each line is logged.
struct ConfigAtLogPlatform : test::FakePlatform {
  // Has to be set before the runtime starts, because starting already logs.
  fs::path config;
  std::vector<std::string> config_at_log;
  // Adds one snapshot per line, so the last snapshot belongs to the last log entry.
  void log(std::string_view message) override {
    FakePlatform::log(message);
    config_at_log.push_back(read_all(config));
  }
};

// Set up by hand instead of through the loop helper, so that the runtime logs to the platform that
// takes the snapshots.
TEST(RuntimeSettings, ChangeIsWrittenBeforeItIsLoggedAndItsConsequencesFollow) {
  fs::path folder = fresh_folder("settings_consequences");
  write_all(folder / "progress.txt", "# id percent unlocked_unix\n");
  ConfigAtLogPlatform p;
  p.config = folder / "config.ini";
  auto [tx, rx] = ReportChannel::make();
  RuntimeState s = runtime_start(p, std::move(rx), folder);

  // A copy, because the change below replaces the sound in the state.
  const std::vector<uint16_t> own_sound = s.sound.units;
  ASSERT_TRUE(apply_settings_change(s, p, SettingsRow::Theme, +1));
  EXPECT_EQ(p.logs.back(), "setting changed: Theme");
  EXPECT_NE(s.sound.units, own_sound);
  EXPECT_EQ(parse_settings(p.config_at_log.back()).theme, s.settings.theme);
  NotificationSound expected = synthesise_sound(s.settings.theme, s.settings.volume);
  EXPECT_EQ(s.sound.units, expected.units);

  const std::vector<uint16_t> louder = s.sound.units;
  ASSERT_TRUE(apply_settings_change(s, p, SettingsRow::Volume, -1));
  EXPECT_NE(s.sound.units, louder);
  EXPECT_EQ(parse_settings(p.config_at_log.back()).volume, s.settings.volume);
  EXPECT_EQ(s.sound.units, synthesise_sound(s.settings.theme, s.settings.volume).units);

  // The names follow the new language at once.
  ASSERT_TRUE(apply_settings_change(s, p, SettingsRow::Language, +1));
  // Two steps are needed: the first only makes English explicit and leaves the index at 0, the
  // second reaches another language.
  ASSERT_TRUE(apply_settings_change(s, p, SettingsRow::Language, +1));
  ASSERT_NE(s.language, 0);
  EXPECT_EQ(s.catalogue.names.at(1).name, load_pack(std::nullopt, s.language).names.at(1).name);
  // Shows that the name really differs between the two languages; without it the line above could
  // pass with names that were never reloaded.
  EXPECT_NE(s.catalogue.names.at(1).name, load_pack(std::nullopt, 0).names.at(1).name);
}

}  // namespace
}  // namespace ach
