#pragma once
// The list's input state machine: opening and closing, tabs, paging and row steps, the Settings
// tab's selection and value changes, chord captures, the two-press reset, the hint style and the
// input hold. One pass in (keys and pads now and on the pass before), the state updated and what
// the runtime must do out. It changes no setting, file or toast itself: the runtime applies the
// returned change and actions, so the order of their consequences stays in one place.
#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "input/chord.h"
#include "list/list_types.h"
#include "pack/pack.h"
#include "progress/progress_store.h"
#include "settings/settings.h"

namespace ach {

using Instant = std::chrono::steady_clock::time_point;

// The keys and pad buttons down on one pass. Only the keys the runtime read are set; everything
// reads as released while the game is not in front.
struct InputSnapshot {
  std::bitset<256> keys;
  PadButtons xinput = 0;       // the XInput pads together
  PadButtons playstation = 0;  // the PlayStation pads together, in the XInput bit layout
  bool key(uint8_t vk) const { return keys.test(vk); }
  PadButtons pad() const { return static_cast<PadButtons>(xinput | playstation); }
};

// The keys the list reads besides those of its own chord.
inline constexpr uint8_t kListKeys[] = {vk::Esc, vk::PgUp, vk::PgDn, vk::Tab,   vk::Left,
                                        vk::Up,  vk::Right, vk::Down, vk::Enter, vk::Shift};

inline constexpr auto kCaptureTimeout = std::chrono::seconds(10);
// Whole seconds after the first press of Reset within which a second one clears progress.
inline constexpr int64_t kResetWindowSeconds = 4;

struct KeyCapture {
  Instant start{};
  bool waiting_for_release = true;  // the Enter that started it must not be captured
  KeyChord keys;                    // normalised order
};

struct PadCapture {
  Instant start{};
  bool waiting_for_release = true;
  PadButtons mask = 0;
};

struct ResetArm {
  Instant at{};
  uint8_t row = 0;
};

// A thumb presses a pad chord one button after another: LB a pass before RB and Down switches the
// tab, Down alone steps a row. When the chord then closes the list, the place it had when the first
// of the chord's buttons went down is put back, so the list reopens where the player left it.
// 0.5 s holds a chord rolled slowly across 12 passes of 40 ms; a press meant on its own is let go
// long before a player reaches for the other buttons of the chord.
inline constexpr auto kPadChordRollWindow = std::chrono::milliseconds(500);

struct ListPlace {
  Tab tab = Tab::All;
  uint8_t previous_tab = kNoTab;
  uint32_t page = 0;
  uint32_t row = 0;
  uint32_t selection = 0;
  uint32_t previous_selection = 0;
};

struct PadChordRoll {
  Instant start{};  // the pass its first button went down
  ListPlace place;  // the place before that pass
};

// On Settings, Left, Right and A change a value or act at once, which no place put back would undo.
// When one of them is a button of a custom pad chord and goes down while the chord rolls in, it
// waits here: the chord closing the list drops it; the roll ending otherwise (the button let go,
// another press, the roll window over) lets it act on that pass.
struct HeldSettingsPress {
  Instant at{};
  PadButtons buttons = 0;
};

struct ListState {
  bool open = false;
  Tab tab = Tab::All;
  uint8_t previous_tab = kNoTab;  // the tab before the last switch
  uint32_t page = 0;
  uint32_t row = 0;
  uint32_t selection = 0;           // settings row 0..13
  uint32_t previous_selection = 0;  // the selection before the last move
  Hint hint = Hint::Keys;
  std::optional<std::string> note;
  std::optional<KeyCapture> key_capture;
  std::optional<PadCapture> pad_capture;
  std::optional<ResetArm> reset_armed;
  Instant open_instant{};
  Instant change_instant{};
  // What has been down on every pass since the list opened: no press of the list's (a key held since
  // before, a device that reports a button as always pressed).
  InputSnapshot held_since_open;
  // What was pressed while the list was open and still down as it closed: the game's input stays
  // held until each of them is let go, so the keys that closed the list do not reach the game.
  InputSnapshot hold_latched;
  // While the buttons of the pad chord go down one by one: where the list was before the first.
  std::optional<PadChordRoll> pad_chord_roll;
  std::optional<HeldSettingsPress> held_settings_press;

  // Bookkeeping between passes.
  bool chord_was_held = false;
  bool pad_chord_was_held = false;
  Tab seen_tab = Tab::All;  // position on the last pass the list was open
  uint32_t seen_page = 0;
  uint32_t seen_row = 0;
  uint32_t seen_selection = 0;

  bool hold_latch() const { return hold_latched.keys.any() || hold_latched.pad() != 0; }
  bool capturing() const { return key_capture.has_value() || pad_capture.has_value(); }
  // While a key capture runs the runtime reads every capturable key, not only the list's own.
  bool wants_all_keys() const { return key_capture.has_value(); }
};

struct ListInputs {
  Instant now{};
  bool focused = false;  // the game window is the foreground window
  InputSnapshot now_down;
  InputSnapshot before;  // the previous pass
};

// What else the list needs to know: the settings in force, the current language for notes, the
// catalogue and progress for the item counts.
struct ListContext {
  const Settings& settings;
  uint8_t language = 0;
  const Pack& pack;
  const ProgressMap& progress;
  // The tabs' items may differ from the last pass (progress or catalogue changed). When false, a
  // position that no key moved is known to be within its tab and is not counted again.
  bool items_changed = true;
};

struct SettingsChange {
  SettingsRow row = SettingsRow::Theme;
  int delta = 0;
  bool operator==(const SettingsChange&) const = default;
};

struct ListUpdate {
  bool redraw = false;  // something the list shows changed
  bool opened = false;
  bool closed = false;
  // To apply through apply_change, held_change first: a press that waited for the pad chord (see
  // HeldSettingsPress) acting on the pass of a new press of its own.
  std::optional<SettingsChange> held_change;
  std::optional<SettingsChange> change;
  bool test_notification = false;        // the TestNotification row was activated
  bool reset = false;                    // the second press of Reset: clear progress now
  bool restore = false;
  std::optional<KeyChord> new_key;
  std::optional<PadChord> new_pad;
  bool input_hold = false;
};

// Rows per page of the list tabs: 16 on the own page, 10 on the console pages.
uint32_t rows_per_page(ThemeId theme);

// The item count the paging of a tab runs over: the tab's ids, on the own All tab 2 more for the
// recent-unlock strip when anything is unlocked.
uint32_t list_item_count(ThemeId theme, Tab tab, const Pack& pack, const ProgressMap& progress);

// A change of these rows shows a preview toast at once.
bool row_change_previews(SettingsRow row);

// One pass of the list.
ListUpdate update_list(ListState& state, const ListInputs& in, const ListContext& context);

// The note a reset or restore leaves, in the language.
std::string progress_note_text(uint8_t language, const ProgressNote& note);
void set_progress_note(ListState& state, uint8_t language, const ProgressNote& note);

}  // namespace ach
