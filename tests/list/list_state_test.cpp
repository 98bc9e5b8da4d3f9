// The list's input state machine, driven pass by pass: each step gives the keys and pad buttons
// down on that pass, the clock moves only when a test moves it.
#include "list/list_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "lang/lang.h"
#include "list/list_content.h"

namespace ach {
namespace {

using namespace std::chrono_literals;

// Ids run from 1 to n, so an id is also its place in the pack counted from 1; n = 0 gives an empty
// pack.
Pack numbered_pack(uint32_t n) {
  Pack p;
  for (uint32_t id = 1; id <= n; ++id) p.ids.push_back(id);
  return p;
}

// Holds what update_list needs from one pass to the next, and stands in for the caller that
// samples the input and keeps the clock. Tests may write to state, settings, pack and progress
// between passes to set up a situation without the key presses that would lead to it.
struct Machine {
  Settings settings;
  Pack pack = numbered_pack(40);
  ProgressMap progress;
  uint8_t language = 0;
  ListState state;
  InputSnapshot before;
  // Starts away from a default Instant, so an instant that was never set cannot pass for one taken
  // during the test.
  Instant now = Instant{} + 1h;

  // One pass with these keys and pad buttons down.
  ListUpdate step(const std::vector<uint8_t>& keys = {}, PadButtons xinput = 0, bool focused = true,
                  PadButtons playstation = 0) {
    ListInputs in;
    in.now = now;
    in.focused = focused;
    // Without focus the snapshot stays empty whatever keys were passed in, so a focus loss looks
    // like letting go of everything at once. Only in.focused tells the two apart.
    if (focused) {
      for (uint8_t k : keys) in.now_down.keys.set(k);
      in.now_down.xinput = xinput;
      in.now_down.playstation = playstation;
    }
    // The old snapshot must go into the input before it is replaced. The other way round, before
    // and now_down would be equal on each pass and no press would look new.
    in.before = before;
    before = in.now_down;
    ListUpdate out = update_list(state, in, ListContext{settings, language, pack, progress});
    // The clock moves after the update, so the pass ran at the value now had before step(). After
    // one step that is now - 40ms, and after a tap the press was at now - 80ms.
    now += 40ms;
    return out;
  }
  // Pressed on one pass, released on the next; the press's result.
  ListUpdate tap(const std::vector<uint8_t>& keys) {
    // The release pass matters: without it a second tap of the same key would look like one long
    // press. Its own result is dropped, so a test that needs what happens on release has to call
    // step() itself.
    ListUpdate out = step(keys);
    step();
    return out;
  }
  ListUpdate pad_tap(PadButtons b) {
    ListUpdate out = step({}, b);
    step();
    return out;
  }
  // F11 toggles, so call this on a closed list. A failed ASSERT leaves this helper only, and the
  // test that called it goes on.
  void open() {
    tap({vk::F11});
    ASSERT_TRUE(state.open);
  }
  // Expects an open list, since the Settings tab is reached by real Tab presses; from All that
  // takes four taps, or 320 ms of the clock. The selection is then set directly, so
  // previous_selection does not tell of a move to this row.
  void go_to_settings_row(SettingsRow row) {
    while (state.tab != Tab::Settings) tap({vk::Tab});
    state.selection = static_cast<uint32_t>(row);
  }
  // Turns a missing note into "(none)", so tests can compare plain strings and tell a cleared note
  // from an empty one.
  std::string note() const { return state.note.value_or("(none)"); }
};

TEST(ListOpenClose, ChordTogglesOnItsPressOnlyAndEscPadBAndFocusLossClose) {
  Machine m;
  EXPECT_TRUE(m.step({vk::F11}).opened);
  // The chord acts as it goes down. If being down were enough, the list would flip open and shut
  // on each pass of a normal key press.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(m.step({vk::F11}).closed) << "a held chord keeps the list open";
  EXPECT_TRUE(m.state.open);
  // The release between the two presses is needed for the second F11 to count as a new press.
  m.step();
  EXPECT_TRUE(m.step({vk::F11}).closed);

  m.tap({vk::Esc});  // closed: Esc does nothing
  EXPECT_FALSE(m.state.open);
  m.open();
  EXPECT_TRUE(m.tap({vk::Esc}).closed);
  m.open();
  EXPECT_TRUE(m.pad_tap(pad::B).closed);

  // The pad chord fires when its last button goes down; holding it does not toggle again.
  m.step({}, pad::LB | pad::RB);
  EXPECT_TRUE(m.step({}, kDefaultPadChord).opened);
  // The same buttons on a second pass are no new press, so the list that they just opened stays
  // open.
  EXPECT_FALSE(m.step({}, kDefaultPadChord).closed);
  m.step();
  // Gives the closing something to clear; with no note set, the check after the focus loss would
  // pass by itself.
  m.state.note = "old";
  EXPECT_TRUE(m.step({}, 0, false).closed);
  EXPECT_FALSE(m.state.note);
}

TEST(ListOpenClose, OpeningKeepsThePlaceAndClearsNoteAndConfirmation) {
  Machine m;
  m.open();
  // Moves to page 1, a place other than the default, so that keeping it over a close and a reopen
  // can be seen.
  m.tap({vk::PgDn});
  m.state.note = "left over";
  m.state.reset_armed = ResetArm{m.now, static_cast<uint8_t>(SettingsRow::Reset)};
  m.tap({vk::F11});
  // Set a second time after the closing, so that the opening itself has a note and an armed reset
  // to clear, whatever the closing did with the first ones.
  m.state.note = "left over";
  m.state.reset_armed = ResetArm{m.now, static_cast<uint8_t>(SettingsRow::Reset)};
  // Taken before the tap, because the tap moves the clock by 80 ms and the opening belongs to its
  // first pass.
  const Instant at = m.now;
  ListUpdate u = m.tap({vk::F11});
  EXPECT_TRUE(u.opened && u.redraw);
  EXPECT_EQ(m.state.tab, Tab::All);
  EXPECT_EQ(m.state.page, 1u);
  EXPECT_FALSE(m.state.note);
  EXPECT_FALSE(m.state.reset_armed);
  EXPECT_EQ(m.state.open_instant, at);
  EXPECT_EQ(m.state.change_instant, at);
}

// input_hold tells whether the game's input is to be held back. It starts with the opening and
// outlasts the closing until the press that closed the list is let go; otherwise the Esc or B
// meant for the list would reach the game as well.
TEST(ListHold, HeldWhileOpenAndAfterClosingUntilWhatClosedItIsLetGo) {
  struct Pass {
    std::vector<uint8_t> keys;
    PadButtons pads;
    bool focused;
    bool open;
    bool hold;
  };
  // One machine runs through the whole table, so a row depends on the rows before it: its keys are
  // new or held according to the previous row. Add a case with its releases, not in the middle of
  // a sequence.
  const Pass passes[] = {
      {{}, 0, true, false, false},
      {{vk::F11}, 0, true, true, true},
      {{}, 0, true, true, true},
      {{vk::Esc}, 0, true, false, true},  // closed, Esc still down
      {{vk::Esc}, 0, true, false, true},
      {{vk::Esc, vk::Shift}, 0, true, false, true},
      {{vk::Shift}, 0, true, false, false},  // Esc let go; Shift, pressed after closing, holds nothing
      {{}, 0, true, false, false},
      {{vk::Up}, 0, true, false, false},  // a key pressed later holds nothing
      {{vk::F11}, 0, true, true, true},
      {{}, pad::B, true, false, true},  // closed by pad B, held while B is down
      {{}, 0, true, false, false},
      {{vk::F11}, 0, true, true, true},
      {{vk::F11}, 0, false, false, false},  // focus lost: closed, nothing held for a game in the background
      // A button reported as always down (a wheel's gear switch, a remapper's pad) was no press of
      // the list's: once the key that closed it is up, the game has its input back.
      {{}, pad::A, true, false, false},
      {{vk::F11}, pad::A, true, true, true},
      {{}, pad::A, true, true, true},
      {{vk::Esc}, pad::A, true, false, true},
      {{}, pad::A, true, false, false},
      {{}, pad::A | pad::X, true, false, false},
      {{vk::F11}, pad::A, true, true, true},
      {{}, pad::A | pad::B, true, false, true},  // closed by B, which the list saw pressed
      {{}, pad::A | pad::B, true, false, true},
      {{}, pad::A, true, false, false},
  };
  Machine m;
  int i = 0;
  for (const Pass& p : passes) {
    // The number in the trace is the row's index in the table, counted from 0.
    SCOPED_TRACE(i++);
    ListUpdate u = m.step(p.keys, p.pads, p.focused);
    EXPECT_EQ(m.state.open, p.open);
    EXPECT_EQ(u.input_hold, p.hold);
  }
}

// The tabs form a ring: All, Unlocked, Locked, Hundred, Settings and back to All. A shoulder
// button pressed while the other one is down switches nothing, because the two together may be the
// start of the default pad chord.
TEST(ListTabs, TabShiftAndShouldersWrapAndResetThePlace) {
  struct Case {
    const char* what;
    std::vector<uint8_t> keys;
    PadButtons pads;
    PadButtons pads_before;
    Tab from;
    Tab to;
  } cases[] = {
      {"tab", {vk::Tab}, 0, 0, Tab::All, Tab::Unlocked},
      {"tab wraps", {vk::Tab}, 0, 0, Tab::Settings, Tab::All},
      {"shift+tab", {vk::Shift, vk::Tab}, 0, 0, Tab::Locked, Tab::Unlocked},
      {"shift+tab wraps", {vk::Shift, vk::Tab}, 0, 0, Tab::All, Tab::Settings},
      {"rb", {}, pad::RB, 0, Tab::Hundred, Tab::Settings},
      {"lb", {}, pad::LB, 0, Tab::All, Tab::Settings},
      {"rb while lb is down", {}, pad::LB | pad::RB, pad::LB, Tab::Locked, Tab::Locked},
      {"lb while rb is down", {}, pad::LB | pad::RB, pad::RB, Tab::Locked, Tab::Locked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.open();
    // The place, note and armed reset are given values that differ from a fresh tab's, so the
    // checks below show that the switch cleared them.
    m.state.tab = c.from;
    m.state.page = 2;
    m.state.row = 3;
    m.state.note = "note";
    m.state.reset_armed = ResetArm{m.now, static_cast<uint8_t>(SettingsRow::Reset)};
    // An idle pass with nothing down, so that the keys of the next pass count as new. It must come
    // before m.before is changed, since step() overwrites that snapshot.
    m.step();
    m.before.xinput = c.pads_before;  // down since before, without a pass that would switch
    ListUpdate u = m.step(c.keys, c.pads);
    EXPECT_EQ(m.state.tab, c.to);
    if (c.to != c.from) {
      EXPECT_TRUE(u.redraw);
      EXPECT_EQ(m.state.previous_tab, static_cast<uint8_t>(c.from));
      EXPECT_EQ(m.state.page, 0u);
      EXPECT_EQ(m.state.row, 0u);
      EXPECT_FALSE(m.state.note);
      EXPECT_FALSE(m.state.reset_armed);
      // One step has run since the switch and moved the clock by 40 ms, so this is the time of the
      // switching pass itself.
      EXPECT_EQ(m.state.change_instant, m.now - 40ms);
    } else {
      // With no switch, previous_tab keeps the kNoTab that it had after opening.
      EXPECT_EQ(m.state.previous_tab, kNoTab);
    }
  }
}

// A pad chord pressed as a thumb does, one button a pass or two after another: what its first
// buttons did on the way is undone when it closes the list; a shoulder pressed alone still
// switches the tab, and one held longer than the roll window was meant on its own.
TEST(ListTabs, APadChordRolledInClosesWhereTheListWas) {
  constexpr PadButtons LB = pad::LB, RB = pad::RB, Down = pad::Down;
  struct Pass {
    PadButtons pads;
    // The passes give the roll window in time. With LB held for 12 passes the chord closes the
    // list 480 ms after LB went down and the switch is undone; with 13 passes it is 520 ms and the
    // switch stays.
    int repeat;  // passes of 40 ms with these buttons down
    bool open;
    Tab tab;
    uint32_t row;
  };
  struct Case {
    const char* what;
    ThemeId theme;
    // Undoing goes back to where the present roll began, not to where the list was opened. In "LB
    // alone switches and stays" LB is let go on Unlocked, RB then goes to Locked, and the chord
    // that grows from RB returns to Unlocked, row 0.
    std::vector<Pass> passes;
  } cases[] = {
      {"LB first, then RB, then Down",
       ThemeId::own,
       {{LB, 1, true, Tab::Unlocked, 0},
        {LB | RB, 1, true, Tab::Unlocked, 0},
        {LB | RB | Down, 1, false, Tab::Locked, 2},
        {0, 1, false, Tab::Locked, 2},
        {LB | RB | Down, 1, true, Tab::Locked, 2}}},
      {"RB first, LB and Down together", ThemeId::own, {{RB, 2, true, Tab::Hundred, 0}, {LB | RB | Down, 1, false, Tab::Locked, 2}}},
      {"Down first steps a row, undone too",
       ThemeId::xbox,
       {{Down, 1, true, Tab::Locked, 3}, {Down | LB, 1, true, Tab::Unlocked, 0}, {LB | RB | Down, 1, false, Tab::Locked, 2}}},
      {"LB alone switches and stays",
       ThemeId::own,
       {{LB, 1, true, Tab::Unlocked, 0}, {0, 1, true, Tab::Unlocked, 0}, {RB, 1, true, Tab::Locked, 0},
        {RB | LB | Down, 1, false, Tab::Unlocked, 0}}},
      {"LB held past the roll window stays",
       ThemeId::own,
       {{LB, 13, true, Tab::Unlocked, 0}, {LB | RB | Down, 1, false, Tab::Unlocked, 0}}},
      {"LB held just within the roll window is undone",
       ThemeId::own,
       {{LB, 12, true, Tab::Unlocked, 0}, {LB | RB | Down, 1, false, Tab::Locked, 2}}},
      {"a button outside the chord in between stays",
       ThemeId::xbox,
       {{LB, 1, true, Tab::Unlocked, 0}, {LB | pad::Right, 1, true, Tab::Unlocked, 0},
        {LB | RB | Down, 1, false, Tab::Unlocked, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    // The cases where Down steps a row use the xbox theme, because the own theme has no row steps.
    m.settings.theme = c.theme;
    m.open();
    // Starts in the middle of the tabs and on row 2, so a shoulder switch either way and the row
    // reset that comes with it both show.
    m.state.tab = Tab::Locked;
    m.state.row = 2;
    m.step();
    int i = 0;
    for (const Pass& p : c.passes) {
      // The state is checked after the last repeat alone; what the passes before it did shows only
      // through that result.
      for (int r = 0; r < p.repeat; ++r) m.step({}, p.pads);
      SCOPED_TRACE(i++);
      EXPECT_EQ(m.state.open, p.open);
      EXPECT_EQ(m.state.tab, p.tab);
      EXPECT_EQ(m.state.row, p.row);
    }
  }
}

// A page holds 16 slots in the own theme and 10 rows in the other two. So 40 items end on page 2
// in own (16 + 16 + 8) and on page 3, row 9 in xbox. With 35 items the last place is page 3, row
// 4, which is why row 7 is cut to 4 there.
TEST(ListPaging, PagesAndRowsPerThemeStayWithinTheItems) {
  struct Case {
    const char* what;
    ThemeId theme;
    uint32_t items;
    uint32_t unlocked;  // the first ids are unlocked
    uint32_t page, row;
    // The outer list holds taps one after another, the inner one the keys that go down together on
    // one pass. PgDn and PgUp in the same inner list therefore cancel instead of moving there and
    // back.
    std::vector<std::vector<uint8_t>> presses;
    uint32_t want_page, want_row;
  } cases[] = {
      {"own: PgDn twice from page 0", ThemeId::own, 40, 0, 0, 0, {{vk::PgDn}, {vk::PgDn}}, 2, 0},
      {"own: a third PgDn stays on the last page", ThemeId::own, 40, 0, 0, 0, {{vk::PgDn}, {vk::PgDn}, {vk::PgDn}}, 2, 0},
      {"own: PgUp on page 0 stays", ThemeId::own, 40, 0, 0, 0, {{vk::PgUp}}, 0, 0},
      {"own: Right pages like PgDn", ThemeId::own, 40, 0, 0, 0, {{vk::Right}}, 1, 0},
      {"own: no row steps", ThemeId::own, 40, 0, 0, 0, {{vk::Down}, {vk::Down}}, 0, 0},
      {"own: PgDn and PgUp together cancel", ThemeId::own, 40, 0, 1, 0, {{vk::PgDn, vk::PgUp}}, 1, 0},
      {"own: 32 items have two pages", ThemeId::own, 32, 0, 0, 0, {{vk::PgDn}, {vk::PgDn}}, 1, 0},
      // With an unlock the strip takes two slots: 32 + 2 items make a third page.
      {"own: the strip adds a page", ThemeId::own, 32, 1, 0, 0, {{vk::PgDn}, {vk::PgDn}}, 2, 0},
      {"xbox: Down on a page's last row goes to the next page", ThemeId::xbox, 40, 0, 0, 9, {{vk::Down}}, 1, 0},
      {"xbox: Down on the last item stays", ThemeId::xbox, 40, 0, 3, 9, {{vk::Down}}, 3, 9},
      {"xbox: Up on the first item stays", ThemeId::xbox, 40, 0, 0, 0, {{vk::Up}}, 0, 0},
      {"xbox: Up from a page's first row", ThemeId::xbox, 40, 0, 2, 0, {{vk::Up}}, 1, 9},
      {"playstation: PgDn keeps the row", ThemeId::playstation, 40, 0, 0, 4, {{vk::PgDn}}, 1, 4},
      {"playstation: the last page cuts the row", ThemeId::playstation, 35, 0, 2, 7, {{vk::PgDn}}, 3, 4},
      {"xbox: the strip does not count", ThemeId::xbox, 40, 5, 3, 0, {{vk::PgDn}}, 3, 0},
      {"an empty list stays at 0", ThemeId::xbox, 0, 0, 0, 0, {{vk::PgDn}, {vk::Down}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.settings.theme = c.theme;
    m.pack = numbered_pack(c.items);
    // Unlocks the first ids. In the own theme the number of unlocks does not matter to the strip:
    // a single one already brings its two slots.
    for (uint32_t id = 1; id <= c.unlocked; ++id) m.progress[id] = {100, 1'700'000'000 + id};
    m.open();
    // Set after the opening, so the first tap starts from exactly this place.
    m.state.page = c.page;
    m.state.row = c.row;
    for (auto keys : c.presses) m.tap(keys);
    EXPECT_EQ(m.state.page, c.want_page);
    EXPECT_EQ(m.state.row, c.want_row);
  }
}

// Unlocks take entries off the Locked tab while the list stands on its end: the position follows
// the shorter list without a key, on the next pass of an open list or as a closed one opens.
TEST(ListPaging, APositionPastTheLastItemIsPulledBackWithoutAKey) {
  // The place left is that of the last remaining item. Xbox: 40 - 5 leaves 35, whose last index 34
  // is page 3, row 4. Own: 33 - 1 leaves 32, whose last index 31 is page 1, row 15. An emptied tab
  // gives 0, 0.
  struct Case {
    const char* what;
    ThemeId theme;
    uint32_t items, page, row;
    uint32_t unlocks;  // of the last locked ids
    bool while_closed;
    uint32_t want_page, want_row;
  } cases[] = {
      {"xbox: the selected last row", ThemeId::xbox, 40, 3, 9, 5, false, 3, 4},
      {"own: the last page emptied", ThemeId::own, 33, 2, 0, 1, false, 1, 15},
      {"xbox: the whole tab unlocked", ThemeId::xbox, 12, 1, 1, 12, false, 0, 0},
      {"xbox: unlocked while closed", ThemeId::xbox, 40, 3, 9, 5, true, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.settings.theme = c.theme;
    m.pack = numbered_pack(c.items);
    m.open();
    m.state.tab = Tab::Locked;
    m.state.page = c.page;
    m.state.row = c.row;
    // Lets the list settle on the end while the items are still there, so the pull-back can come
    // only from the unlocks below.
    m.step();
    if (c.while_closed) m.tap({vk::Esc});
    // Takes the ids from the end: 40 items and 5 unlocks give 36 to 40. Unlocking others would
    // shorten the tab just as much but would leave the selected last item locked.
    for (uint32_t id = c.items - c.unlocks + 1; id <= c.items; ++id) m.progress[id] = {100, 1'700'000'000};
    const Instant at = m.now;
    // The reopening tap runs two passes and the open list one. In both the correction must fall on
    // the first, which is why the time was noted just before.
    ListUpdate u = c.while_closed ? m.tap({vk::F11}) : m.step();
    EXPECT_EQ(m.state.page, c.want_page);
    EXPECT_EQ(m.state.row, c.want_row);
    EXPECT_TRUE(u.redraw);
    EXPECT_EQ(m.state.change_instant, at) << "the opening or the pull-back, not a later pass";
  }
}

// The paging count over the pack and the progress entries that it does not list, against the
// tabs' own lists.
TEST(ListPaging, ItemCountsMatchTheTabs) {
  Pack pack;
  // The ids are out of order on purpose, and 10 and 20 stand in both the pack and the progress, so
  // an entry counted twice or an assumed order would show. Pack and progress together make seven
  // ids: 5, 10, 20, 30, 40, 50 and 60.
  pack.ids = {30, 10, 20, 40};
  ProgressMap progress;
  progress[10] = {100, 1'700'000'000};
  progress[20] = {40, 0};
  progress[5] = {100, 1};          // not in the pack
  progress[50] = {60, 0};          // not in the pack
  progress[60] = {0, 0};           // an empty entry is still listed
  const std::vector<uint32_t> ids = list_ids(pack, progress);
  for (ThemeId theme : {ThemeId::own, ThemeId::xbox}) {
    for (Tab tab : {Tab::All, Tab::Unlocked, Tab::Locked, Tab::Hundred, Tab::Settings}) {
      SCOPED_TRACE(static_cast<int>(tab));
      uint32_t want = static_cast<uint32_t>(tab_ids(ids, progress, tab).size());
      // The own theme's strip of recent unlocks takes two slots, on the All tab alone. That makes
      // 7 + 2 = 9 slots there, against 7 in xbox.
      if (theme == ThemeId::own && tab == Tab::All) want += 2;
      EXPECT_EQ(list_item_count(theme, tab, pack, progress), want);
    }
  }
  // Without progress the pack's four ids are left, and the two slots of the strip go too.
  EXPECT_EQ(list_item_count(ThemeId::own, Tab::All, pack, ProgressMap{}), 4u) << "no strip without an unlock";
}

TEST(ListPaging, PadArrowsPageAndStepAndTheChangeInstantFollows) {
  Machine m;
  m.settings.theme = ThemeId::xbox;
  m.open();
  const Instant opened = m.state.change_instant;
  // Up on the first item has nowhere to go. The change instant must stay, or a press without
  // effect would look like a change on the screen.
  m.pad_tap(pad::Up);  // nothing moves: no change
  EXPECT_EQ(m.state.change_instant, opened);
  const Instant at = m.now;
  ListUpdate u = m.pad_tap(pad::Down);
  EXPECT_TRUE(u.redraw);
  EXPECT_EQ(m.state.row, 1u);
  EXPECT_EQ(m.state.change_instant, at);
  // Right changes the page and keeps row 1, and Left comes back to the same item.
  m.pad_tap(pad::Right);
  EXPECT_EQ(m.state.page, 1u);
  m.pad_tap(pad::Left);
  EXPECT_EQ(m.state.page, 0u);
  EXPECT_EQ(m.state.row, 1u);
}

TEST(ListSettings, SelectionWrapsAndValueKeysGiveTheChange) {
  Machine m;
  m.open();
  m.go_to_settings_row(SettingsRow::Theme);
  // Up from the first row, Theme, wraps to the last, which makes Restore the end of the list. A
  // row added after it changes this expectation.
  m.tap({vk::Up});
  EXPECT_EQ(m.state.selection, static_cast<uint32_t>(SettingsRow::Restore));
  EXPECT_EQ(m.state.previous_selection, 0u);
  m.tap({vk::Down});
  EXPECT_EQ(m.state.selection, 0u);
  m.pad_tap(pad::Down);
  EXPECT_EQ(m.state.selection, 1u);
  // Both keys go down on the same pass. They do not cancel as PgDn and PgUp do: Up is taken and
  // leads from row 1 to row 0.
  m.tap({vk::Up, vk::Down});  // Up wins
  EXPECT_EQ(m.state.selection, 0u);

  struct Case {
    const char* what;
    SettingsRow row;
    std::vector<uint8_t> keys;
    PadButtons pads;
    // The number is the direction, -1 for left and +1 for right. Enter and pad A give +1 on the
    // on/off rows and nothing on rows with several values, as the Theme case shows.
    std::optional<SettingsChange> change;
  } cases[] = {
      {"left", SettingsRow::Theme, {vk::Left}, 0, SettingsChange{SettingsRow::Theme, -1}},
      {"right", SettingsRow::Volume, {vk::Right}, 0, SettingsChange{SettingsRow::Volume, +1}},
      {"pad left", SettingsRow::Place, {}, pad::Left, SettingsChange{SettingsRow::Place, -1}},
      {"left before right", SettingsRow::Size, {vk::Left, vk::Right}, 0, SettingsChange{SettingsRow::Size, -1}},
      {"enter toggles sound", SettingsRow::Sound, {vk::Enter}, 0, SettingsChange{SettingsRow::Sound, +1}},
      {"pad A toggles hidden", SettingsRow::Hidden, {}, pad::A, SettingsChange{SettingsRow::Hidden, +1}},
      {"enter on theme changes nothing", SettingsRow::Theme, {vk::Enter}, 0, std::nullopt},
      {"right on the key row steps its presets", SettingsRow::Key, {vk::Right}, 0, SettingsChange{SettingsRow::Key, +1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.state.selection = static_cast<uint32_t>(c.row);
    ListUpdate u = m.step(c.keys, c.pads);
    // Lets go before the next case. The machine is shared, so a key that two cases in a row use
    // would otherwise count as held in the second.
    m.step();
    EXPECT_EQ(u.change, c.change);
  }
  EXPECT_TRUE(row_change_previews(SettingsRow::Volume));
  EXPECT_FALSE(row_change_previews(SettingsRow::Language));
  EXPECT_FALSE(row_change_previews(SettingsRow::Hidden));
}

// A custom pad chord may hold Left, Right or A, which act on Settings at once. While such a button
// is rolling in as part of the chord it waits: the chord closing the list drops it; let go, held
// past the roll window or followed by another press, it acts then, once.
TEST(ListSettings, AValueButtonRollingInAsPartOfThePadChordWaitsAndIsDroppedWhenTheChordCloses) {
  constexpr PadButtons LB = pad::LB, Left = pad::Left, Right = pad::Right, A = pad::A;
  struct Pass {
    PadButtons pads;
    int repeat;  // passes of 40 ms with these buttons down
  };
  struct Case {
    const char* what;
    PadChord chord;
    SettingsRow row;
    std::vector<Pass> passes;
    // Pass numbers run on over the entries of passes: {Left, 3} covers passes 0 to 2, so the
    // release that follows is pass 3. A number given twice means two actions on one pass.
    std::vector<int> acted_on;  // passes (counted from 0) that give the change or the test toast
    bool open_after;
  } cases[] = {
      {"Left, then LB: closed, nothing changed", LB | Left, SettingsRow::Volume, {{Left, 2}, {Left | LB, 1}, {0, 2}}, {}, false},
      {"Left alone, let go: changed as it is let go", LB | Left, SettingsRow::Volume, {{Left, 3}, {0, 2}}, {3}, true},
      {"Left held past the window: changed then, once", LB | Left, SettingsRow::Volume, {{Left, 16}, {Left | LB, 1}}, {13}, false},
      {"Left, then Right from outside the chord: both act", LB | Left, SettingsRow::Volume, {{Left, 1}, {Left | Right, 1}, {0, 1}}, {1, 1}, true},
      {"Right is not in the chord: at once", LB | Left, SettingsRow::Volume, {{Right, 1}, {0, 1}}, {0}, true},
      {"A on Test notification, then LB: no test toast", LB | A, SettingsRow::TestNotification, {{A, 2}, {A | LB, 1}, {0, 1}}, {}, false},
      {"A on Test notification alone: the toast as it is let go", LB | A, SettingsRow::TestNotification, {{A, 2}, {0, 1}}, {2}, true},
      {"the default chord: Left acts at once", kDefaultPadChord, SettingsRow::Volume, {{Left, 1}, {0, 1}}, {0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    // The chord is set before the list opens, so the later passes all run under it.
    m.settings.pad = c.chord;
    m.open();
    m.go_to_settings_row(c.row);
    std::vector<int> acted;
    int pass = 0;
    for (const Pass& p : c.passes) {
      // A waiting button acts once its window is over: Left, pressed on pass 0, acts on pass 13,
      // 520 ms later, and not again on passes 14 and 15. The chord that closes the list on pass 16
      // has nothing left to drop.
      for (int r = 0; r < p.repeat; ++r, ++pass) {
        const ListUpdate u = m.step({}, p.pads);
        // held_change is the press that had been waiting and change the one made on this pass.
        // Both can come at once: Right from outside the chord ends Left's wait on pass 1 and acts
        // itself, which gives {1, 1}.
        for (const auto& change : {u.held_change, u.change}) {
          if (!change) continue;
          acted.push_back(pass);
          EXPECT_EQ(change->row, c.row);
        }
        if (u.test_notification) acted.push_back(pass);
      }
    }
    EXPECT_EQ(acted, c.acted_on);
    EXPECT_EQ(m.state.open, c.open_after);
  }
}

// These rows change no setting. Their press sets a flag in the result, and the outcome comes back
// later through set_progress_note, which puts it into words in the language it is given.
TEST(ListSettings, ActionRowsAskTheRuntime) {
  Machine m;
  m.open();
  m.go_to_settings_row(SettingsRow::TestNotification);
  EXPECT_TRUE(m.tap({vk::Enter}).test_notification);
  m.state.selection = static_cast<uint32_t>(SettingsRow::Restore);
  EXPECT_TRUE(m.tap({vk::Enter}).restore);
  set_progress_note(m.state, 0, ProgressNote{ProgressNote::Kind::NothingToRestore, "", {}});
  EXPECT_EQ(m.note(), "No copy to bring back.");
  set_progress_note(m.state, 3, ProgressNote{ProgressNote::Kind::Restored, "", {}});
  EXPECT_EQ(m.note(), texts(3).restore_done);
  // A failed copy has no catalogue text: the message handed in becomes the note as it stands.
  set_progress_note(m.state, 0, ProgressNote{ProgressNote::Kind::CopyFailed, "C:\\d\\progress.backup-5.txt: denied", {}});
  EXPECT_EQ(m.note(), "C:\\d\\progress.backup-5.txt: denied");
  // The last field holds an error from saving. It switches Cleared and Restored to their "not
  // saved yet" texts, but its own wording, "disk full", is not shown.
  set_progress_note(m.state, 0, ProgressNote{ProgressNote::Kind::Cleared, "", "disk full"});
  EXPECT_EQ(m.note(), texts(0).reset_unsaved);
  set_progress_note(m.state, 3, ProgressNote{ProgressNote::Kind::Restored, "", "disk full"});
  EXPECT_EQ(m.note(), texts(3).restore_unsaved);
  set_progress_note(m.state, 0, ProgressNote{ProgressNote::Kind::NothingToClear, "", {}});
  EXPECT_EQ(m.note(), texts(0).reset_empty);
}

// The time between the two presses is cut to whole seconds before it is compared: 4960 ms counts
// as 4 and still resets, 5000 ms counts as 5 and does not. A late press is not lost, it arms the
// reset again.
TEST(ListSettings, ResetNeedsASecondPressWithinFourWholeSeconds) {
  struct Case {
    const char* what;
    std::chrono::milliseconds gap;
    bool resets;
  } cases[] = {
      {"at once", 200ms, true},
      {"4.96 s is still 4 whole seconds", 4960ms, true},
      {"5 s is too late", 5000ms, false},
      {"6 s only re-arms", 6000ms, false},
  };
  const std::string confirm(texts(0).reset_confirm);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.open();
    m.go_to_settings_row(SettingsRow::Reset);
    ListUpdate first = m.tap({vk::Enter});  // each pass moves the clock by 40 ms
    EXPECT_FALSE(first.reset);
    EXPECT_EQ(m.note(), confirm);
    // The first tap has already moved the clock by 80 ms since its press. Taking that off puts the
    // second press exactly gap after the first.
    m.now += c.gap - 80ms;
    ListUpdate second = m.tap({vk::Enter});
    EXPECT_EQ(second.reset, c.resets);
    if (c.resets) {
      EXPECT_FALSE(m.state.reset_armed);
      ListUpdate third = m.tap({vk::Enter});  // disarmed: the next press arms again
      EXPECT_FALSE(third.reset);
    } else {
      ASSERT_TRUE(m.state.reset_armed);
      // The late tap ran two passes, so its press was 80 ms ago. An arming time left over from the
      // first press would be older by the whole gap.
      EXPECT_EQ(m.state.reset_armed->at, m.now - 80ms);  // armed anew by the late press
    }
  }

  // Leaving the tab disarms.
  Machine m;
  m.open();
  m.go_to_settings_row(SettingsRow::Reset);
  m.tap({vk::Enter});
  // Tab goes on from Settings to All and Shift+Tab comes back. The second Enter falls only 240 ms
  // after the first, so it is the change of tab that disarms here and not the time limit.
  m.tap({vk::Tab});
  m.tap({vk::Shift, vk::Tab});
  m.state.selection = static_cast<uint32_t>(SettingsRow::Reset);
  EXPECT_FALSE(m.tap({vk::Enter}).reset);
}

// A key capture started from the Key row with Enter (still down on the next pass), then the
// given passes; what it ends with.
struct KeyCaptureCase {
  const char* what;
  std::vector<std::vector<uint8_t>> passes;  // keys down on each pass after the Enter
  std::optional<KeyChord> chord;             // the chord set, if any
  std::string note;                          // the note afterwards, "(none)" when cleared
};

// Keys gather from pass to pass and the chord is judged once all are up, so one let go early still
// counts. Ctrl, Shift and Alt come first in that order, the other keys follow, and unused places
// are 0: A then Ctrl gives {Ctrl, A, 0}. A refusal ends the capture too.
TEST(ListKeyCapture, OrderRefusalsAndCancel) {
  const TextSet& en = texts(0);
  const std::string taken(en.key_taken);
  const KeyCaptureCase cases[] = {
      {"Ctrl then A", {{vk::Ctrl}, {vk::Ctrl, 'A'}, {}}, KeyChord{{vk::Ctrl, 'A', 0}}, "(none)"},
      {"A then Ctrl", {{'A'}, {vk::Ctrl, 'A'}, {}}, KeyChord{{vk::Ctrl, 'A', 0}}, "(none)"},
      {"let go one by one", {{'A', 'B'}, {'B'}, {}}, KeyChord{{'A', 'B', 0}}, "(none)"},
      {"Alt, Shift, Ctrl", {{vk::Alt}, {vk::Alt, vk::Shift}, {vk::Alt, vk::Shift, vk::Ctrl}, {}},
       KeyChord{{vk::Ctrl, vk::Shift, vk::Alt}}, "(none)"},
      {"four keys keep the first three", {{'A', 'B', 'C', 'D'}, {}}, KeyChord{{'A', 'B', 'C'}}, "(none)"},
      {"F7 alone is refused", {{0x76}, {}}, std::nullopt, taken},
      {"Ctrl alone is refused", {{vk::Ctrl}, {}}, std::nullopt, taken},
      {"Ctrl+F7 is accepted", {{vk::Ctrl, 0x76}, {}}, KeyChord{{vk::Ctrl, 0x76, 0}}, "(none)"},
      {"Esc alone cancels", {{vk::Esc}, {}}, std::nullopt, "(none)"},
      {"Esc with another key is a chord", {{vk::Esc, 'Q'}, {}}, KeyChord{{vk::Esc, 'Q', 0}}, "(none)"},
      {"left Shift and the Windows key never enter", {{0xA0, 0x5B, 'K'}, {}}, KeyChord{{'K', 0, 0}}, "(none)"},
      {"F11 alone is fine", {{vk::F11}, {}}, KeyChord{{vk::F11, 0, 0}}, "(none)"},
  };
  for (const KeyCaptureCase& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.open();
    m.go_to_settings_row(SettingsRow::Key);
    // step() and not tap(), because the pass that starts the capture is checked by itself and
    // Enter must still be down on the next one.
    ListUpdate start = m.step({vk::Enter});
    EXPECT_TRUE(m.state.key_capture);
    EXPECT_TRUE(m.state.wants_all_keys());
    EXPECT_EQ(m.note(), en.key_capture_prompt);
    EXPECT_TRUE(start.redraw);
    // Were Enter not waited out, the key that started the capture would become the first key of
    // the chord.
    m.step({vk::Enter});  // still down: not captured
    m.step();             // released: capturing from now on
    std::optional<KeyChord> set;
    for (const auto& keys : c.passes) {
      ListUpdate u = m.step(keys);
      // new_key is given on one pass only, the one that completes the chord, so it is kept here
      // while the remaining passes run.
      if (u.new_key) set = u.new_key;
      EXPECT_TRUE(m.state.open) << "keys of a capture never close the list";
    }
    EXPECT_FALSE(m.state.key_capture);
    EXPECT_EQ(set, c.chord);
    EXPECT_EQ(m.note(), c.note);
  }
}

TEST(ListKeyCapture, PromptShowsTheChordSoFarAndTimeOutOrPadBCancel) {
  Machine m;
  // A language other than English shows that the prompt follows the language in the context, while
  // the key names stay the same.
  m.language = 1;
  m.open();
  m.go_to_settings_row(SettingsRow::Key);
  m.tap({vk::Enter});
  m.step({vk::Ctrl});
  EXPECT_EQ(m.note(), std::string(texts(1).key_capture_prompt) + "   Ctrl");
  m.step({vk::Ctrl, vk::Shift, 'Z'});
  EXPECT_EQ(m.note(), std::string(texts(1).key_capture_prompt) + "   Ctrl+Shift+Z");
  // F11 would be a fourth key and the chord is full with three, so it changes nothing. It must not
  // act as the list's own key either while the capture runs.
  m.step({vk::Ctrl, vk::Shift, 'Z', vk::F11});  // a held list key does not close a capture
  EXPECT_TRUE(m.state.open);
  m.step({vk::Ctrl, vk::Shift, 'Z'});
  // B goes down on the very pass on which the keys are let go. It ends the capture but not the
  // list, although B closes an open list at other times.
  m.step({}, pad::B);
  EXPECT_FALSE(m.state.key_capture);
  EXPECT_FALSE(m.state.note);
  EXPECT_TRUE(m.state.open);

  m.step();
  m.tap({vk::Enter});
  m.step({'Q'});
  // Together with the passes already run this makes 10.12 s since the capture began. Q stays down
  // on the next pass, so it is the time that ends the capture and not a release.
  m.now += 10s;
  ListUpdate u = m.step({'Q'});
  EXPECT_FALSE(m.state.key_capture) << "running for more than 10 s";
  EXPECT_FALSE(u.new_key);
  EXPECT_FALSE(m.state.note);
}

TEST(ListKeyCapture, FocusLossClosesTheListWithoutTakingTheHalfChord) {
  Machine m;
  m.open();
  m.go_to_settings_row(SettingsRow::Key);
  m.tap({vk::Enter});
  // A focus loss empties the snapshot just as letting go does. Judged as a release, Alt alone
  // would be refused and leave a note about a chord that nobody finished.
  m.step({vk::Alt});  // Alt of Alt+Tab
  ListUpdate u = m.step({}, 0, false);
  EXPECT_TRUE(u.closed);
  EXPECT_FALSE(u.new_key);
  EXPECT_FALSE(m.state.key_capture);
  EXPECT_FALSE(u.input_hold);
  m.open();
  EXPECT_FALSE(m.state.key_capture) << "a capture does not come back with the list";
}

// Buttons gather until none is down, then the mask is judged: two or three are needed, and the
// refused pairs and triples count only as the whole chord, so L3+R3+A passes. A mask has no press
// order, which is why a fourth button is dropped by bit and not by time.
TEST(ListPadCapture, AcceptedAndRefusedMasks) {
  const TextSet& en = texts(0);
  struct Case {
    const char* what;
    std::vector<PadButtons> passes;
    std::optional<PadChord> chord;
    std::string note;
  } cases[] = {
      {"A+B", {pad::A, pad::A | pad::B, 0}, PadChord{pad::A | pad::B}, "(none)"},
      {"L3+R3 is refused", {pad::L3 | pad::R3, 0}, std::nullopt, std::string(en.pad_rejected)},
      {"LB+RB+View is refused", {pad::LB | pad::RB | pad::View, 0}, std::nullopt, std::string(en.pad_rejected)},
      {"L3+R3+A is fine", {pad::L3 | pad::R3 | pad::A, 0}, PadChord{pad::L3 | pad::R3 | pad::A}, "(none)"},
      {"one button is refused", {pad::Y, 0}, std::nullopt, std::string(en.pad_rejected)},
      {"four buttons keep the three lowest bits", {pad::Up | pad::Down | pad::Left | pad::Right, 0},
       PadChord{pad::Up | pad::Down | pad::Left}, "(none)"},
      {"a button let go still counts", {pad::X, pad::Y, 0}, PadChord{pad::X | pad::Y}, "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.open();
    m.go_to_settings_row(SettingsRow::Pad);
    m.step({vk::Enter});
    EXPECT_EQ(m.note(), en.pad_capture_prompt);
    // A pad capture needs no key but Esc from the keyboard, so it does not ask for the full key
    // state as a key capture does.
    EXPECT_FALSE(m.state.wants_all_keys());
    m.step({}, pad::B);  // a button still down from before: waited out
    // The capture starts to gather only after this pass with nothing down. Without it the B from
    // the pass before would end up in each chord below.
    m.step();
    std::optional<PadChord> set;
    for (PadButtons b : c.passes) {
      ListUpdate u = m.step({}, b);
      if (u.new_pad) set = u.new_pad;
      EXPECT_TRUE(m.state.open) << "pad B is a button of the chord here, not close";
    }
    EXPECT_FALSE(m.state.pad_capture);
    EXPECT_EQ(set, c.chord);
    EXPECT_EQ(m.note(), c.note);
  }
}

TEST(ListPadCapture, NamesFollowTheHintAndEscOrTimeOutCancel) {
  Machine m;
  m.open();
  m.go_to_settings_row(SettingsRow::Pad);
  m.tap({vk::Enter});
  // The first press from this pad already sets the hint, and the names in the note follow it: the
  // same LB and A bits read as L1 and Cross.
  m.step({}, 0, true, pad::LB);  // a PlayStation pad
  EXPECT_EQ(m.state.hint, Hint::PlayStation);
  m.step({}, 0, true, pad::LB | pad::A);
  EXPECT_EQ(m.note(), std::string(texts(0).pad_capture_prompt) + "   L1+Cross");
  // The buttons stay down while Esc is pressed, so no release can complete the chord, and the
  // capture must end by the Esc alone.
  m.step({vk::Esc}, 0, true, pad::LB | pad::A);
  EXPECT_FALSE(m.state.pad_capture);
  EXPECT_FALSE(m.state.note);
  EXPECT_TRUE(m.state.open) << "the Esc that cancels does not also close";

  m.step();
  m.tap({vk::Enter});
  // With the 80 ms of the tap this is 10.18 s after the start, past the same limit of 10 s that a
  // key capture has.
  m.now += 10100ms;
  m.step({}, pad::A);
  EXPECT_FALSE(m.state.pad_capture);
}

TEST(ListHint, LastDeviceUsedAndARedrawOnlyWhileOpen) {
  Machine m;
  // A closed list still follows the device in use, so it has the right hint when it opens, but
  // with nothing on the screen there is no reason to redraw.
  ListUpdate u = m.step({}, pad::A);
  EXPECT_EQ(m.state.hint, Hint::Xbox);
  EXPECT_FALSE(u.redraw);
  m.step();
  m.step({}, 0, true, pad::X);
  EXPECT_EQ(m.state.hint, Hint::PlayStation);
  m.step();
  u = m.step({vk::F11});  // the chord becoming held is a key press
  EXPECT_EQ(m.state.hint, Hint::Keys);
  m.step();
  // Both masks carry the press, as when one pad is seen through two interfaces, and the
  // PlayStation names win. The list is open by now, so the changed hint alone asks for a redraw.
  u = m.step({}, pad::Y, true, pad::Y);  // both kinds at once: PlayStation
  EXPECT_EQ(m.state.hint, Hint::PlayStation);
  EXPECT_TRUE(u.redraw);
  // Nothing is new on this pass. A hint that followed held buttons would go back to the pad
  // whenever one rests on a button while the keyboard is used.
  m.step({}, pad::Y, true, pad::Y);  // held, not new: unchanged
  EXPECT_EQ(m.state.hint, Hint::PlayStation);
  m.step({vk::PgDn});
  EXPECT_EQ(m.state.hint, Hint::Keys);
}

TEST(ListOpenClose, ChordsDoNothingWhileACaptureRuns) {
  Machine m;
  m.open();
  m.go_to_settings_row(SettingsRow::Pad);
  m.tap({vk::Enter});
  // Outside a capture these buttons would close the open list. Here they are gathered, and the
  // chord in use now may be chosen again.
  m.step({}, kDefaultPadChord);
  EXPECT_TRUE(m.state.open);
  ListUpdate u = m.step();
  EXPECT_EQ(u.new_pad, kDefaultPadChord) << "the default chord captured anew";
  // The capture ended with the release on the pass before, so F11 has its usual effect again and
  // closes the list.
  m.step({vk::F11});
  EXPECT_FALSE(m.state.open);
}

}  // namespace
}  // namespace ach
