// The runtime's list steps pass by pass: which keys are read, the list window's pushes and
// redraws, and what the list's settings rows, captures, reset and restore do to the runtime.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "lang/lang.h"
#include "gfx/backdrop.h"
#include "gfx/frame.h"
#include "runtime/runtime.h"
#include "ui/list_cache.h"
#include "runtime_fake_platform.h"
#include "runtime_test_loop.h"

namespace ach {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Loop;
using test::read_all;

constexpr char kThreeUnlocked[] =
    "# id percent unlocked_unix\n1 100 1700000000\n2 100 1700000100\n3 100 1700000200\n";

// Down on one pass, up on the next.
void tap(Loop& loop, std::initializer_list<uint8_t> keys) {
  for (uint8_t k : keys) loop.platform.keys.set(k);
  loop.pass();
  for (uint8_t k : keys) loop.platform.keys.reset(k);
  loop.pass();
}

void open_settings_row(Loop& loop, SettingsRow row) {
  tap(loop, {vk::F11});
  ASSERT_TRUE(loop.state->list.open);
  while (loop.state->list.tab != Tab::Settings) tap(loop, {vk::Tab});
  while (loop.state->list.selection != static_cast<uint32_t>(row)) tap(loop, {vk::Down});
}

TEST(RuntimeListInput, AClosedListReadsOnlyItsChordAndAKeyAlreadyDownIsNoPress) {
  Loop loop("list_keys", "# id percent unlocked_unix\n", "key = Ctrl+F2\n");
  RuntimeState& s = loop.start();
  auto& p = loop.platform;
  loop.pass();
  p.keys_read.reset();
  p.key_reads = 0;
  loop.pass();
  EXPECT_EQ(p.key_reads, 2) << "idle: the two keys of the chord";
  EXPECT_TRUE(p.keys_read.test(vk::Ctrl) && p.keys_read.test(0x71));

  // Esc and Tab are down before the list opens: neither closes it nor switches the tab.
  p.keys.set(vk::Esc);
  p.keys.set(vk::Tab);
  loop.pass();
  p.keys.set(vk::Ctrl);
  p.keys.set(0x71);
  loop.pass();
  ASSERT_TRUE(s.list.open);
  p.keys_read.reset();
  loop.pass();
  EXPECT_TRUE(s.list.open);
  EXPECT_EQ(s.list.tab, Tab::All);
  for (uint8_t k : kListKeys) EXPECT_TRUE(p.keys_read.test(k)) << int(k);
  EXPECT_FALSE(p.keys_read.test('A'));
  p.keys.reset();
  loop.pass();
  tap(loop, {vk::Tab});
  EXPECT_EQ(s.list.tab, Tab::Unlocked);
  tap(loop, {vk::Esc});
  EXPECT_FALSE(s.list.open);

  // After closing, the list keys are read while the hold lasts, then no more.
  loop.pass();
  p.key_reads = 0;
  loop.pass();
  EXPECT_EQ(p.key_reads, 2);
}

// The list opens on a pass on which its chord is held; a list key that goes down only on the next
// pass is a press, whichever chord opened the list.
TEST(RuntimeListInput, AKeyFirstDownOnThePassAfterTheOpeningIsAPress) {
  struct Case {
    const char* what;
    uint8_t key;
    PadButtons pads;
  } cases[] = {{"list key", vk::F11, 0}, {"pad chord", 0, kDefaultPadChord}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loop loop(std::string("list_first_press_") + (c.key ? "key" : "pad"), "# id percent unlocked_unix\n");
    RuntimeState& s = loop.start();
    auto& p = loop.platform;
    loop.pass();
    if (c.key) p.keys.set(c.key);
    p.pads.xinput = c.pads;
    loop.pass();
    ASSERT_TRUE(s.list.open);
    p.keys.set(vk::Tab);  // the chord still held, Tab down for the first time
    loop.pass();
    EXPECT_EQ(s.list.tab, Tab::Unlocked);
  }
}

TEST(RuntimeListWindow, PushedCentredOnChangesOnlyAndBelowAToast) {
  Loop loop("list_window", kThreeUnlocked);
  RuntimeState& s = loop.start();
  auto& p = loop.platform;
  p.area = {100, 50, 1600, 900, true};
  loop.pass();
  EXPECT_EQ(p.list_pushes(), 0u);

  tap(loop, {vk::F11});
  ASSERT_EQ(p.list_pushes(), 2u) << "the opening animation redraws every pass";
  const auto& first = p.pictures.back();
  EXPECT_GT(first.width, 100u);
  EXPECT_EQ(first.x, 100 + (1600 - static_cast<int32_t>(first.width)) / 2);
  EXPECT_EQ(first.y, 50 + (900 - static_cast<int32_t>(first.height)) / 2);
  EXPECT_EQ(first.alpha, 255);
  EXPECT_EQ(first.stacking, Stacking::Topmost);

  p.advance(400ms);
  loop.pass();  // animation over: this pass may still finish it
  const size_t settled = p.list_pushes();
  for (int i = 0; i < 20; ++i) loop.pass();
  EXPECT_EQ(p.list_pushes(), settled) << "an untouched list is not drawn again";
  EXPECT_FALSE(s.redraw);

  tap(loop, {vk::PgDn});
  EXPECT_GT(p.list_pushes(), settled) << "a page change redraws";
  p.advance(400ms);
  loop.pass();

  loop.report(9, 100);  // an unlock: its toast sits above the list
  loop.pass();
  ASSERT_TRUE(s.toast);
  tap(loop, {vk::PgUp});
  auto last_list = std::find_if(p.pictures.rbegin(), p.pictures.rend(),
                                [](const test::FakePlatform::Pushed& x) { return x.window == OverlayKind::List; });
  ASSERT_NE(last_list, p.pictures.rend());
  EXPECT_EQ(last_list->stacking, Stacking::BelowToast);

  // A client area too small hides the list window; the list stays open and shows again.
  p.advance(400ms);
  loop.pass();
  const int hides = p.list_hides;
  p.area = {100, 50, 100, 900, true};
  p.area.usable = false;
  loop.pass();
  EXPECT_EQ(p.list_hides, hides + 1);
  EXPECT_TRUE(s.list.open);
  const size_t hidden_at = p.list_pushes();
  p.area = {100, 50, 1600, 900, true};
  loop.pass();
  EXPECT_EQ(p.list_pushes(), hidden_at + 1);
}

// Once shown, the list window gets only what changed: a selection move, a page turn and a settings
// move push rectangles (a selection move's first frame no more than a tenth of the frame), and
// what the window shows after each push is exactly the frame drawn.
TEST(RuntimeListWindow, OnlyTheChangedRectanglesArePushed) {
  for (const char* theme : {"xbox", "playstation", "own"}) {
    SCOPED_TRACE(theme);
    Loop loop(std::string("list_dirty_") + theme, kThreeUnlocked, std::string("theme = ") + theme + "\n");
    RuntimeState& s = loop.start();
    auto& p = loop.platform;
    p.area = {0, 0, 1440, 810, true};
    loop.pass();
    tap(loop, {vk::F11});
    p.advance(400ms);
    loop.pass();
    loop.pass();
    ASSERT_EQ(p.list_shown, s.list_window.frame);
    const size_t whole = s.list_window.frame.size();

    // Every push of a change, frame by frame until it settles: its bytes, and what the window shows.
    auto follow = [&](std::initializer_list<uint8_t> keys, size_t first_most, size_t most_units) {
      const size_t before = p.pictures.size();
      const uint64_t boxed = s.list_window.boxed_frames;
      tap(loop, keys);
      for (int i = 0; i < 30; ++i) {
        p.advance(16ms);
        loop.pass();
        ASSERT_EQ(p.list_shown, s.list_window.frame);
      }
      size_t pushes = 0;
      for (size_t k = before; k < p.pictures.size(); ++k) {
        const auto& pic = p.pictures[k];
        if (pic.window != OverlayKind::List) continue;
        ++pushes;
        ASSERT_TRUE(pic.partial);
        size_t units = 0;
        for (const PixelRect& r : pic.changed) units += static_cast<size_t>(r.w) * r.h;
        EXPECT_LE(units, pushes == 1 ? first_most : most_units) << "push " << pushes;
        if (std::getenv("ACH_SHOW_RECTS")) {
          std::printf("%s push %zu: %zu units (%.1f%%):", theme, pushes, units, 100.0 * units / whole);
          for (const PixelRect& r : pic.changed) std::printf(" %ux%u+%u+%u", r.w, r.h, r.x, r.y);
          std::printf("\n");
        }
      }
      EXPECT_GT(pushes, 0u);
      EXPECT_GT(s.list_window.boxed_frames, boxed) << "frames over the same page convert their changed box alone";
      // At rest on a list tab nothing lies over the kept page: the window shows exactly its frame.
      if (s.list.tab != Tab::Settings) {
        ASSERT_EQ(p.list_shown, compose_frame(kept_page().page));
      }
    };
    // A selection move: the two rows at once, then the selected entry's panel fading in (every
    // pixel of the panel's cell changes while it rises).
    if (std::string(theme) != "own") follow({vk::Down}, whole / 10, whole / 4);
    follow({vk::PgDn}, whole * 3 / 4, whole * 3 / 4);  // a page turn: the rows, not the header
    while (s.list.tab != Tab::Settings) tap(loop, {vk::Tab});
    p.advance(400ms);
    loop.pass();
    follow({vk::Down}, whole / 20, whole / 20);  // the settings highlight moves
  }
}

// What the list keeps between frames (the page, its panel, the frame, the spare array) is let go
// when it closes, and comes back with the next opening; a list hidden while open keeps it.
TEST(RuntimeListWindow, AClosedListKeepsNoPictures) {
  Loop loop("list_release", kThreeUnlocked);
  RuntimeState& s = loop.start();
  auto& p = loop.platform;
  p.area = {0, 0, 1600, 900, true};
  loop.pass();
  tap(loop, {vk::F11});
  p.advance(400ms);
  loop.pass();
  tap(loop, {vk::PgDn});  // a page change: the kept page goes to the spare array when it is redrawn
  p.advance(400ms);
  loop.pass();
  ASSERT_TRUE(kept_page().valid);
  EXPECT_FALSE(s.list_window.frame.empty());

  p.area.usable = false;
  loop.pass();
  EXPECT_TRUE(kept_page().valid) << "hidden while open: kept for when it shows again";
  p.area.usable = true;
  loop.pass();

  tap(loop, {vk::Esc});
  ASSERT_FALSE(s.list.open);
  EXPECT_FALSE(kept_page().valid);
  EXPECT_EQ(kept_page().page.pixel_count(), 0u);
  EXPECT_EQ(spare_pixel_count(), 0u);
  EXPECT_EQ(s.list_window.frame.capacity(), 0u);

  const size_t before = p.list_pushes();
  tap(loop, {vk::F11});
  EXPECT_GT(p.list_pushes(), before);
  EXPECT_TRUE(kept_page().valid);
}

TEST(RuntimeListSettings, AThemeChangeIsAppliedAndShowsAPreviewAtOnce) {
  Loop loop("list_theme", kThreeUnlocked);
  RuntimeState& s = loop.start();
  loop.report(10, 100);
  loop.report(11, 100);
  loop.pass();
  ASSERT_TRUE(s.toast);
  ASSERT_EQ(s.toast->kind, ToastRequest::Unlock);
  ASSERT_EQ(s.toast_queue.size(), 1u);

  open_settings_row(loop, SettingsRow::Theme);
  tap(loop, {vk::Right});
  EXPECT_EQ(s.settings.theme, ThemeId::xbox);
  EXPECT_EQ(parse_settings(read_all(loop.folder / "config.ini")).theme, ThemeId::xbox);
  EXPECT_TRUE(loop.platform.logged("setting changed: Theme"));
  ASSERT_TRUE(s.toast);
  EXPECT_EQ(s.toast->kind, ToastRequest::Preview) << "the unlock toast made way";
  ASSERT_EQ(s.toast_queue.size(), 1u);
  EXPECT_EQ(s.toast_queue.front(), (ToastRequest{ToastRequest::Unlock, 11}));

  // The test notification lets a current unlock toast finish.
  loop.report(12, 100);
  while (s.toast) loop.pass();
  loop.pass();
  ASSERT_TRUE(s.toast && s.toast->kind == ToastRequest::Unlock);
  const uint32_t showing = s.toast->id;
  s.list.selection = static_cast<uint32_t>(SettingsRow::TestNotification);
  tap(loop, {vk::Enter});
  ASSERT_TRUE(s.toast);
  EXPECT_EQ(s.toast->id, showing);
  EXPECT_EQ(s.toast_queue.front().kind, ToastRequest::Preview);
}

// A value button of a custom pad chord that waited for the chord acts, and is saved, when let go;
// when the chord closes the list instead, nothing changed.
TEST(RuntimeListSettings, AValueButtonOfThePadChordActsWhenLetGoAndNotWhenTheChordCloses) {
  Loop loop("list_pad_chord_value", kThreeUnlocked);
  RuntimeState& s = loop.start();
  auto& p = loop.platform;
  s.settings.pad = pad::LB | pad::Left;
  open_settings_row(loop, SettingsRow::Volume);
  const auto volume = s.settings.volume;
  p.pads.xinput = pad::Left;
  loop.pass();
  EXPECT_EQ(s.settings.volume, volume);
  p.pads.xinput = 0;
  loop.pass();
  EXPECT_LT(s.settings.volume, volume);
  EXPECT_EQ(parse_settings(read_all(loop.folder / "config.ini")).volume, s.settings.volume);

  const auto lowered = s.settings.volume;
  p.pads.xinput = pad::Left;
  loop.pass();
  p.pads.xinput = pad::Left | pad::LB;
  loop.pass();
  EXPECT_FALSE(s.list.open);
  p.pads.xinput = 0;
  loop.pass();
  EXPECT_EQ(s.settings.volume, lowered);
  EXPECT_EQ(parse_settings(read_all(loop.folder / "config.ini")).volume, lowered);
}

// Only a change that took effect on a row the toast shows brings a preview, and only that drops
// the unlock toast on screen.
TEST(RuntimeListSettings, PreviewOnlyForAChangeOfARowTheToastShows) {
  struct Case {
    const char* what;
    SettingsRow row;
    const char* config;
    bool preview;
  } cases[] = {
      {"volume", SettingsRow::Volume, "", true},
      {"sound, by Enter too", SettingsRow::Sound, "", true},
      {"time already at its top", SettingsRow::Time, "toast_seconds = 15\n", false},
      {"hidden", SettingsRow::Hidden, "", false},
      {"language", SettingsRow::Language, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loop loop("list_preview_rows", kThreeUnlocked, c.config);
    RuntimeState& s = loop.start();
    loop.report(10, 100);
    loop.pass();
    ASSERT_TRUE(s.toast);
    tap(loop, {vk::F11});
    s.list.tab = Tab::Settings;
    s.list.selection = static_cast<uint32_t>(c.row);
    tap(loop, {c.row == SettingsRow::Sound ? vk::Enter : vk::Right});
    ASSERT_TRUE(s.toast);
    EXPECT_EQ(s.toast->kind, c.preview ? ToastRequest::Preview : ToastRequest::Unlock);
    EXPECT_TRUE(s.toast_queue.empty());
  }
}

// The list runs fast and is drawn on every pass for 0.38 s after a change, then rests.
TEST(RuntimeListWindow, AChangeAnimatesForThirtyEightHundredthsOfASecond) {
  Loop loop("list_change_window", kThreeUnlocked);
  RuntimeState& s = loop.start();
  auto& p = loop.platform;
  tap(loop, {vk::F11});
  p.advance(1s);
  loop.pass();
  loop.pass();
  p.keys.set(vk::Tab);
  const Instant changed = p.clock;
  EXPECT_EQ(loop.pass(), Duration(16ms));
  ASSERT_EQ(s.list.tab, Tab::Unlocked);
  p.keys.reset();
  p.clock = changed + 370ms;
  size_t pushes = p.list_pushes();
  EXPECT_EQ(loop.pass(), Duration(16ms));
  EXPECT_EQ(p.list_pushes(), pushes + 1);
  p.clock = changed + 390ms;
  EXPECT_EQ(loop.pass(), Duration(40ms));  // drawn once more: the last drawing still moved
  pushes = p.list_pushes();
  loop.pass();
  EXPECT_EQ(p.list_pushes(), pushes);
}

TEST(RuntimeListSettings, ResetTwiceKeepsACopyAndRestoreBringsItBack) {
  Loop loop("list_reset", kThreeUnlocked);
  RuntimeState& s = loop.start();
  loop.platform.unix = 1'760'000'123;
  ASSERT_FALSE(s.first_run);
  open_settings_row(loop, SettingsRow::Reset);
  tap(loop, {vk::Enter});
  EXPECT_EQ(s.progress.size(), 3u);
  EXPECT_EQ(s.list.note, std::string(texts(0).reset_confirm));
  tap(loop, {vk::Enter});
  EXPECT_TRUE(s.progress.empty());
  EXPECT_EQ(s.list.note, std::string(texts(0).reset_done));
  EXPECT_EQ(read_all(loop.folder / "progress.backup-1760000123.txt"), kThreeUnlocked);
  EXPECT_EQ(read_all(loop.folder / "progress.txt"), "# id percent unlocked_unix\n");
  EXPECT_TRUE(s.first_run);

  tap(loop, {vk::Down});
  tap(loop, {vk::Enter});
  EXPECT_EQ(s.progress.size(), 3u);
  EXPECT_EQ(read_all(loop.folder / "progress.txt"), kThreeUnlocked);
  EXPECT_EQ(s.list.note, std::string(texts(0).restore_done));
}

// A reset and a restore whose save fails say so, are logged as an unlock's failed save is, and are
// saved once the folder can be written again; the reset's copy has the unlock whose save had failed.
TEST(RuntimeListSettings, AResetAndARestoreWhoseSaveFailsAreSavedLater) {
  Loop loop("list_reset_unsaved", kThreeUnlocked);
  RuntimeState& s = loop.start();
  auto& p = loop.platform;
  p.unix = 1'760'000'123;
  const fs::path blocker = loop.folder / "progress.tmp" / "blocker";
  auto failures = [&] {
    return std::count_if(p.logs.begin(), p.logs.end(),
                         [](const std::string& l) { return l.rfind("could not save progress: ", 0) == 0; });
  };
  fs::create_directories(blocker);  // no save can write its temporary file
  loop.report(4, 100);
  loop.pass();
  ASSERT_EQ(failures(), 1);
  open_settings_row(loop, SettingsRow::Reset);
  tap(loop, {vk::Enter});
  tap(loop, {vk::Enter});
  EXPECT_TRUE(s.progress.empty());
  EXPECT_EQ(s.list.note, std::string(texts(0).reset_unsaved));
  EXPECT_EQ(failures(), 2);
  EXPECT_TRUE(s.progress_dirty);
  EXPECT_EQ(read_all(loop.folder / "progress.txt"), kThreeUnlocked);
  EXPECT_EQ(read_all(loop.folder / "progress.backup-1760000123.txt"),
            std::string(kThreeUnlocked) + "4 100 1760000123\n");

  fs::remove_all(loop.folder / "progress.tmp");
  p.advance(11s);  // past the retry pause, which grew with each failure
  loop.pass();  // the retry comes by itself
  EXPECT_FALSE(s.progress_dirty);
  EXPECT_EQ(read_all(loop.folder / "progress.txt"), "# id percent unlocked_unix\n");
  EXPECT_EQ(s.list.note, std::string(texts(0).reset_done));
  EXPECT_EQ(failures(), 2);

  fs::create_directories(blocker);
  tap(loop, {vk::Down});
  tap(loop, {vk::Enter});
  EXPECT_EQ(s.progress.size(), 4u);
  EXPECT_EQ(s.list.note, std::string(texts(0).restore_unsaved));
  EXPECT_EQ(failures(), 3);
  EXPECT_EQ(read_all(loop.folder / "progress.txt"), "# id percent unlocked_unix\n");
  fs::remove_all(loop.folder / "progress.tmp");
  p.advance(6s);
  loop.pass();
  EXPECT_FALSE(s.progress_dirty);
  EXPECT_EQ(read_all(loop.folder / "progress.txt"), std::string(kThreeUnlocked) + "4 100 1760000123\n");
  EXPECT_EQ(s.list.note, std::string(texts(0).restore_done));
}

// A record that could not be read at start is kept aside before a restore replaces it; a reset of
// an empty record makes no copy and says so.
TEST(RuntimeListSettings, ARestoreKeepsAnUnreadableRecordAsideAndAnEmptyResetCopiesNothing) {
  const std::string bad16("\xFF\xFE" "1\0 \0\x00\xD8", 8);
  Loop loop("list_restore_unreadable", bad16);
  test::write_all(loop.folder / "progress.backup-1700000000.txt", kThreeUnlocked);
  RuntimeState& s = loop.start();
  loop.platform.unix = 1'760'000'200;
  ASSERT_TRUE(s.progress_unreadable);
  open_settings_row(loop, SettingsRow::Restore);
  tap(loop, {vk::Enter});
  EXPECT_EQ(s.list.note, std::string(texts(0).restore_done));
  EXPECT_EQ(read_all(loop.folder / "progress.unreadable-1760000200.txt"), bad16);
  EXPECT_EQ(read_all(loop.folder / "progress.txt"), kThreeUnlocked);

  Loop empty("list_reset_empty", "# id percent unlocked_unix\n");
  RuntimeState& e = empty.start();
  empty.platform.unix = 1'760'000'300;
  open_settings_row(empty, SettingsRow::Reset);
  tap(empty, {vk::Enter});
  tap(empty, {vk::Enter});
  EXPECT_EQ(e.list.note, std::string(texts(0).reset_empty));
  EXPECT_FALSE(fs::exists(empty.folder / "progress.backup-1760000300.txt"));
}

TEST(RuntimeListSettings, ACapturedChordBecomesTheListKey) {
  Loop loop("list_capture", "# id percent unlocked_unix\n");
  RuntimeState& s = loop.start();
  auto& p = loop.platform;
  open_settings_row(loop, SettingsRow::Key);
  tap(loop, {vk::Enter});
  p.keys_read.reset();
  p.keys.set(vk::Ctrl);
  loop.pass();
  EXPECT_TRUE(p.keys_read.test('A') && p.keys_read.test(0xFE)) << "a capture reads every capturable key";
  EXPECT_FALSE(p.keys_read.test(0xA0));
  p.keys.set('A');
  loop.pass();
  p.keys.reset();
  loop.pass();
  EXPECT_TRUE(p.logged("list key set to Ctrl+A"));
  EXPECT_EQ(s.key_text, "Ctrl+A");
  EXPECT_EQ(parse_settings(read_all(loop.folder / "config.ini")).key, (KeyChord{{vk::Ctrl, 'A', 0}}));
  EXPECT_TRUE(s.list.open);
  tap(loop, {vk::Ctrl, 'A'});
  EXPECT_FALSE(s.list.open) << "the new chord closes the list";
}

// The position is counted against its tab only on passes that changed the progress; unlocks that
// arrive while the list stands on the Locked tab's end pull it back on the pass they are merged,
// before that pass draws, and again on each later pass that shortens the tab.
TEST(RuntimeListInput, UnlocksPullThePositionBackOnTheLockedTabsEnd) {
  Loop loop("locked_end", "", "language = en\ntheme = xbox\n");
  RuntimeState& s = loop.start();
  const std::vector<uint32_t> ids = s.catalogue.ids;
  ASSERT_EQ(ids.size(), 54u);
  tap(loop, {vk::F11});
  tap(loop, {vk::Tab});
  tap(loop, {vk::Tab});
  ASSERT_EQ(s.list.tab, Tab::Locked);
  for (int i = 0; i < 6; ++i) tap(loop, {vk::PgDn});
  for (int i = 0; i < 4; ++i) tap(loop, {vk::Down});
  ASSERT_EQ(s.list.page, 5u);
  ASSERT_EQ(s.list.row, 3u) << "the last of 54 in pages of 10";
  loop.platform.advance(1s);
  for (int i = 0; i < 5; ++i) loop.pass();
  EXPECT_EQ(s.list.page, 5u) << "an unchanged tab keeps its position";
  EXPECT_EQ(s.list.row, 3u);

  loop.report(ids[53], 100);
  loop.report(ids[52], 100);
  loop.pass();
  EXPECT_EQ(s.list.page, 5u);
  EXPECT_EQ(s.list.row, 1u);
  EXPECT_EQ(s.list_window.view.row, 1u) << "the pass that merged the unlocks draws the new end";

  loop.report(ids[0], 40);  // progress without an unlock leaves the length alone
  loop.pass();
  EXPECT_EQ(s.list.row, 1u);

  for (size_t i = 40; i < 52; ++i) loop.report(ids[i], 100);
  loop.pass();
  EXPECT_EQ(s.list.page, 3u);
  EXPECT_EQ(s.list.row, 9u);
}

// The view's last tab switch outlives page changes and not the opening, so the tab indicator
// slides only right after a switch.
TEST(RuntimeListView, TheLastTabSwitchOutlivesPageChangesAndNotTheOpening) {
  Loop loop("tab_switch", "", "language = en\n");
  RuntimeState& s = loop.start();
  const ListView& v = s.list_window.view;
  tap(loop, {vk::F11});
  ASSERT_TRUE(s.list.open);
  EXPECT_LT(v.tab_changed_at, 0.0f) << "no switch since opening";

  loop.platform.advance(500ms);
  tap(loop, {vk::Tab});
  tap(loop, {vk::Tab});
  ASSERT_EQ(s.list.tab, Tab::Locked);
  const float switched = v.tab_changed_at;
  EXPECT_GE(switched, 0.5f);
  EXPECT_FLOAT_EQ(switched, v.changed_at);

  loop.platform.advance(1s);
  tap(loop, {vk::PgDn});
  ASSERT_EQ(s.list.page, 1u);
  EXPECT_GT(v.changed_at, switched + 0.9f);
  EXPECT_FLOAT_EQ(v.tab_changed_at, switched) << "a page change is no tab switch";

  tap(loop, {vk::Esc});
  loop.platform.advance(1s);
  tap(loop, {vk::F11});
  ASSERT_TRUE(s.list.open);
  EXPECT_EQ(s.list.tab, Tab::Locked);
  EXPECT_LT(v.tab_changed_at, 0.0f) << "opened again on the same tab";
}

}  // namespace
}  // namespace ach
