/*
 * Advances the achievement list by one pass of input at a time. update_list compares what is down
 * now with the pass before, changes the ListState it is given and returns in a ListUpdate what the
 * caller has to redraw or carry out. The button hint, the roll of the pad chord and a held
 * settings press are dealt with first; then one branch handles a capture, closing, opening, a tab
 * switch, a settings step or paging; last come the time of the last change and the input hold. Pad
 * chord buttons also move the list while the chord is still being pressed, so the place from
 * before the roll is kept for putting back, and presses that would change a setting are delayed.
 */
#include "list/list_state.h"

#include <algorithm>
#include <cstdint>

#include "lang/lang.h"

namespace ach {

namespace {

constexpr uint32_t kRowCount = static_cast<uint32_t>(kSettingsRowCount);

// An edge is something down now that was up on the pass before, so a held key acts once. It refers
// to the inputs without copying them, so they must outlive it.
struct Edges {
  const ListInputs& in;
  bool key(uint8_t k) const { return in.now_down.key(k) && !in.before.key(k); }
  bool pad(PadButtons b) const { return (in.now_down.pad() & b) != 0 && (in.before.pad() & b) == 0; }
  bool xinput_any() const { return (in.now_down.xinput & ~in.before.xinput) != 0; }
  bool playstation_any() const { return (in.now_down.playstation & ~in.before.playstation) != 0; }
  bool list_key_any() const {
    for (uint8_t k : kListKeys)
      if (key(k)) return true;
    return false;
  }
};

// The same text again asks for no redraw, so callers may set a note without checking the present
// one.
void set_note(ListState& s, ListUpdate& out, std::string text) {
  if (s.note && *s.note == text) return;
  s.note = std::move(text);
  out.redraw = true;
}

void clear_note(ListState& s, ListUpdate& out) {
  if (!s.note) return;
  s.note.reset();
  out.redraw = true;
}

void drop_captures(ListState& s) {
  s.key_capture.reset();
  s.pad_capture.reset();
}

// The position after a page or row step, kept within the tab's items. Without a step the position
// is still pulled back when the tab may have got shorter (unlocks leave the Locked tab); the first
// item, or items unchanged since the last pass, need no count.
void move_position(ListState& s, const ListContext& c, int page_step, int row_step, bool items_changed,
                   ListUpdate& out) {
  if (page_step == 0 && row_step == 0 && (!items_changed || (s.page == 0 && s.row == 0))) return;
  const ThemeId theme = c.settings.theme;
  const int64_t n = rows_per_page(theme);
  const int64_t count = list_item_count(theme, s.tab, c.pack, c.progress);
  // Page and row become one index over the tab, so a row step crosses pages by itself: with 10
  // rows a page, row 9 of page 0 is position 9, and one step down gives 10, which is row 0 of page
  // 1.
  int64_t position = static_cast<int64_t>(s.page) * n + s.row;
  if (page_step != 0) {
    int64_t page = std::max<int64_t>(static_cast<int64_t>(s.page) + page_step, 0);
    // A page step keeps the row, and the limit below pulls it back on a short last page. With 23
    // items, 10 a page, stepping on from page 1 row 7 gives position 27, pulled to 22: page 2, row
    // 2. An empty tab gives position 0.
    page = std::min<int64_t>(page, count > 0 ? (count - 1) / n : 0);
    position = page * n + s.row;
  } else {
    position = std::max<int64_t>(position + row_step, 0);
  }
  position = std::min<int64_t>(position, std::max<int64_t>(count - 1, 0));
  const auto page = static_cast<uint32_t>(position / n);
  const auto row = static_cast<uint32_t>(position % n);
  if (page != s.page || row != s.row) {
    s.page = page;
    s.row = row;
    out.redraw = true;
  }
}

// Tab, page, row and selection survive closing, so the list comes back where it was left; the note
// and an armed reset do not.
void open_list(ListState& s, const ListContext& c, ListUpdate& out, Instant now) {
  s.open = true;
  s.open_instant = now;
  s.change_instant = now;
  // Unlocks while closed may have shortened the tab: opened where the list now ends, not moved
  // there a pass later.
  if (s.tab != Tab::Settings) move_position(s, c, 0, 0, true, out);
  s.seen_tab = s.tab;
  s.seen_page = s.page;
  s.seen_row = s.row;
  s.seen_selection = s.selection;
  s.reset_armed.reset();
  s.note.reset();
  s.hold_latched = InputSnapshot{};
  out.opened = true;
  out.redraw = true;
}

// A settings press still waiting is dropped, so it can't act on a closed list. The closed flag is
// also what makes update_list latch the keys that are down.
void close_list(ListState& s, ListUpdate& out) {
  s.open = false;
  s.pad_chord_roll.reset();
  s.held_settings_press.reset();
  s.note.reset();
  s.reset_armed.reset();
  drop_captures(s);
  out.closed = true;
  out.redraw = true;
}

std::string prompt_with(std::string_view prompt, const std::string& chord) {
  std::string text(prompt);
  text += "   ";
  text += chord;
  return text;
}

// Collects up to three keys over several passes and finishes once all keys are up. Pad B or the
// timeout cancels. Esc can't cancel at once, since it may be part of a chord; a chord of Esc alone
// leaves the setting as it is.
void run_key_capture(ListState& s, const ListInputs& in, const Edges& edge, const ListContext& c, ListUpdate& out) {
  KeyCapture& cap = *s.key_capture;
  if (in.now - cap.start > kCaptureTimeout || edge.pad(pad::B)) {
    s.key_capture.reset();
    clear_note(s, out);
    return;
  }
  const std::bitset<256>& down = in.now_down.keys;
  // The press that started the capture is still down on the first passes; without this wait it
  // would become part of the new chord.
  if (cap.waiting_for_release) {
    if (down.none()) cap.waiting_for_release = false;
    return;
  }
  bool added = false;
  // The codes below 8 are mainly mouse buttons and are left out.
  for (unsigned code = 8; code <= 254; ++code) {
    if (!down.test(code) || !capturable_key(code) || cap.keys.contains(static_cast<uint8_t>(code))) continue;
    if (cap.keys.count() >= 3) break;
    // The count doubles as the index of the next free slot, so used slots must stay at the front,
    // after normalise_key_chord too.
    cap.keys.keys[static_cast<size_t>(cap.keys.count())] = static_cast<uint8_t>(code);
    added = true;
  }
  const TextSet& t = texts(c.language);
  if (added) {
    cap.keys = normalise_key_chord(cap.keys);
    set_note(s, out, prompt_with(t.key_capture_prompt, format_key_chord(cap.keys)));
  }
  // Keys let go early stay in the chord: with two keys held and one released first, both still
  // count when the second comes up.
  if (down.none() && cap.keys.count() > 0) {
    // Copied first, because cap refers into the optional that the next line empties.
    const KeyChord chord = cap.keys;
    s.key_capture.reset();
    if (chord.count() == 1 && chord.keys[0] == vk::Esc) {
      clear_note(s, out);
    } else if (key_chord_taken(chord)) {
      set_note(s, out, std::string(t.key_taken));
    } else {
      out.new_key = chord;
      clear_note(s, out);
    }
  }
}

// The pad counterpart of run_key_capture. Here the keyboard's Esc cancels, because pad B can
// itself be a button of the new chord.
void run_pad_capture(ListState& s, const ListInputs& in, const Edges& edge, const ListContext& c, ListUpdate& out) {
  PadCapture& cap = *s.pad_capture;
  if (in.now - cap.start > kCaptureTimeout || edge.key(vk::Esc)) {
    s.pad_capture.reset();
    clear_note(s, out);
    return;
  }
  const PadButtons down = in.now_down.pad();
  if (cap.waiting_for_release) {
    if (down == 0) cap.waiting_for_release = false;
    return;
  }
  const PadButtons before = cap.mask;
  // Bits are taken from the lowest up, so when more buttons go down on one pass than there is room
  // for, the lower bits win. A fourth button is ignored.
  for (unsigned bit = 0; bit < 16; ++bit) {
    const auto b = static_cast<PadButtons>(1u << bit);
    if ((down & b) == 0 || (cap.mask & b) != 0) continue;
    if (pad_button_count(cap.mask) >= 3) break;
    cap.mask = static_cast<PadButtons>(cap.mask | b);
  }
  const TextSet& t = texts(c.language);
  if (cap.mask != before) {
    const PadNameSet names = s.hint == Hint::PlayStation ? PadNameSet::PlayStation : PadNameSet::Xbox;
    set_note(s, out, prompt_with(t.pad_capture_prompt, format_pad_chord(cap.mask, names)));
  }
  if (down == 0 && cap.mask != 0) {
    // Copied before the reset, as cap is gone after it.
    const PadButtons mask = cap.mask;
    s.pad_capture.reset();
    if (pad_chord_allowed(mask)) {
      out.new_pad = mask;
      clear_note(s, out);
    } else {
      set_note(s, out, std::string(t.pad_rejected));
    }
  }
}

void switch_tab(ListState& s, ListUpdate& out, int step) {
  // Adding kTabCount keeps the remainder from going negative: from tab 0, a step of -1 gives
  // kTabCount - 1.
  const int next = (static_cast<int>(s.tab) + step + kTabCount) % kTabCount;
  s.previous_tab = static_cast<uint8_t>(s.tab);
  s.tab = static_cast<Tab>(next);
  s.page = 0;
  s.row = 0;
  clear_note(s, out);
  // The second press of a reset must not count after the user has left the tab.
  s.reset_armed.reset();
  out.redraw = true;
}

// Opposite presses on one pass cancel out, while PgDn together with Right moves two pages.
// move_position is called without a step too, so that a tab that got shorter pulls the position
// back.
void step_paging(ListState& s, const Edges& edge, const ListContext& c, ListUpdate& out) {
  int page_step = 0;
  for (uint8_t k : {vk::PgDn, vk::Right}) page_step += edge.key(k);
  for (uint8_t k : {vk::PgUp, vk::Left}) page_step -= edge.key(k);
  page_step += edge.pad(pad::Right);
  page_step -= edge.pad(pad::Left);
  int row_step = 0;
  // The own theme moves by whole pages only. In the others, key and pad pressed on the same pass
  // count as one step.
  if (c.settings.theme != ThemeId::own) {
    row_step += edge.key(vk::Down) || edge.pad(pad::Down);
    row_step -= edge.key(vk::Up) || edge.pad(pad::Up);
  }
  move_position(s, c, page_step, row_step, c.items_changed, out);
}

void activate_row(ListState& s, SettingsRow row, const ListInputs& in, const ListContext& c, ListUpdate& out) {
  const TextSet& t = texts(c.language);
  switch (row) {
    case SettingsRow::Key:
      // The capture starts out waiting for release, because the press that activates this row is
      // still down.
      s.key_capture = KeyCapture{in.now, true, {}};
      set_note(s, out, std::string(t.key_capture_prompt));
      break;
    case SettingsRow::Pad:
      s.pad_capture = PadCapture{in.now, true, 0};
      set_note(s, out, std::string(t.pad_capture_prompt));
      break;
    case SettingsRow::TestNotification:
      out.test_notification = true;
      break;
    // Takes two presses: the first arms and asks, the second within the window resets. A press
    // after the window arms again and does not reset.
    case SettingsRow::Reset: {
      const auto row_index = static_cast<uint8_t>(row);
      bool confirmed = false;
      if (s.reset_armed && s.reset_armed->row == row_index) {
        // Whole seconds: a second press 4.9 s after the first still counts.
        const auto whole = std::chrono::duration_cast<std::chrono::seconds>(in.now - s.reset_armed->at).count();
        confirmed = whole <= kResetWindowSeconds;
      }
      if (confirmed) {
        s.reset_armed.reset();
        out.reset = true;
      } else {
        s.reset_armed = ResetArm{in.now, row_index};
        set_note(s, out, std::string(t.reset_confirm));
      }
      break;
    }
    case SettingsRow::Restore:
      out.restore = true;
      break;
    // The remaining rows have no action of their own; step_settings reports their changes.
    default:
      break;
  }
}

// The selection moves before the row is read, so an Enter on the same pass as Up or Down acts on
// the newly selected row.
void step_settings(ListState& s, const ListInputs& in, const Edges& edge, const ListContext& c, ListUpdate& out) {
  if (edge.key(vk::Up) || edge.pad(pad::Up)) {
    s.previous_selection = s.selection;
    // The selection is unsigned, so kRowCount - 1 is added where 1 would be subtracted: from row 0
    // this gives the last row, without wrapping below zero.
    s.selection = (s.selection + kRowCount - 1) % kRowCount;
    out.redraw = true;
  } else if (edge.key(vk::Down) || edge.pad(pad::Down)) {
    s.previous_selection = s.selection;
    s.selection = (s.selection + 1) % kRowCount;
    out.redraw = true;
  }
  const auto row = static_cast<SettingsRow>(std::min(s.selection, kRowCount - 1));
  const bool activate = edge.key(vk::Enter) || edge.pad(pad::A);
  int delta = 0;
  if (edge.key(vk::Left) || edge.pad(pad::Left)) {
    delta = -1;
  } else if (edge.key(vk::Right) || edge.pad(pad::Right)) {
    delta = +1;
  } else if (activate && (row == SettingsRow::Sound || row == SettingsRow::Hidden || row == SettingsRow::Screenshots)) {
    delta = +1;
  }
  if (delta != 0) out.change = SettingsChange{row, delta};
  if (activate) activate_row(s, row, in, c, out);
}

// Only a new press switches the hint, so a button held on one device does not fight with input
// from another. A pad press wins over a key on the same pass. The key chord counts as keyboard use
// even if its keys are not among the list keys.
void update_hint(ListState& s, const Edges& edge, bool chord_became_held, ListUpdate& out) {
  Hint hint = s.hint;
  if (edge.playstation_any()) {
    hint = Hint::PlayStation;
  } else if (edge.xinput_any()) {
    hint = Hint::Xbox;
  } else if (edge.list_key_any() || chord_became_held) {
    hint = Hint::Keys;
  }
  if (hint != s.hint) {
    s.hint = hint;
    if (s.open) out.redraw = true;
  }
}

// This and put_place must cover the same fields; one missing from either would not be put back
// when a pad chord closes the list.
ListPlace place_of(const ListState& s) {
  return ListPlace{s.tab, s.previous_tab, s.page, s.row, s.selection, s.previous_selection};
}

void put_place(ListState& s, const ListPlace& p) {
  s.tab = p.tab;
  s.previous_tab = p.previous_tab;
  s.page = p.page;
  s.row = p.row;
  s.selection = p.selection;
  s.previous_selection = p.previous_selection;
}

// Follows the pad chord's buttons going down before the pass's input moves the list. The roll
// starts on the pass its first button goes down and lasts while one of them stays down and nothing
// outside the chord is pressed: such a press was meant for the list and stays.
void follow_pad_chord_roll(ListState& s, const ListInputs& in, const Edges& edge, PadButtons chord) {
  const PadButtons down = in.now_down.pad() & chord;
  const PadButtons pressed_now = in.now_down.pad() & ~in.before.pad();
  if (!s.open || s.capturing() || down == 0 || (pressed_now & ~chord) != 0 || edge.list_key_any()) {
    s.pad_chord_roll.reset();
    return;
  }
  // The place is stored only when none of the chord's buttons was down before, so later buttons of
  // the same roll don't overwrite it with a place the roll has already changed.
  if ((in.before.pad() & chord) == 0) s.pad_chord_roll = PadChordRoll{in.now, place_of(s)};
}

// The buttons that change a setting or start an action. Up and Down are not among them, as they
// only move the selection, which put_place can undo.
constexpr PadButtons kSettingsActingButtons = pad::Left | pad::Right | pad::A;

// A held settings press whose wait is over acts now, as a press of its own on this pass.
void release_held_settings_press(ListState& s, const ListInputs& in, const ListContext& c, ListUpdate& out) {
  const PadButtons buttons = s.held_settings_press->buttons;
  s.held_settings_press.reset();
  // The press was meant for a settings row, so it is dropped if the list has left that tab since.
  if (!s.open || s.tab != Tab::Settings || s.capturing()) return;
  ListInputs held = in;
  // Builds inputs in which only the held buttons are edges. With A held back and LB down now,
  // now_down has LB and A and before has LB, so A alone acts. The button goes in as XInput
  // whichever pad it came from; update_hint has already run and does not see it.
  held.before = in.now_down;
  held.now_down.xinput = static_cast<PadButtons>(held.now_down.xinput | buttons);
  held.before.xinput = static_cast<PadButtons>(held.now_down.xinput & ~buttons);
  held.before.playstation = static_cast<PadButtons>(held.now_down.playstation & ~buttons);
  // A separate update keeps this older change in held_change, so that a change made by the pass's
  // own input does not overwrite it.
  ListUpdate early;
  step_settings(s, held, Edges{held}, c, early);
  out.redraw |= early.redraw;
  out.held_change = early.change;
  out.test_notification |= early.test_notification;
  out.reset |= early.reset;
  out.restore |= early.restore;
}

// The pass's Settings input with the acting buttons that roll in as part of the pad chord held back.
ListInputs hold_back_chord_presses(ListState& s, const ListInputs& in, PadButtons chord) {
  const PadButtons pressed = in.now_down.pad() & ~in.before.pad() & chord & kSettingsActingButtons;
  if (!s.pad_chord_roll || pressed == 0) return in;
  // The wait runs from the first button held back; later ones join it without extending it.
  if (!s.held_settings_press) s.held_settings_press = HeldSettingsPress{in.now, 0};
  s.held_settings_press->buttons = static_cast<PadButtons>(s.held_settings_press->buttons | pressed);
  ListInputs rest = in;
  // Marking the buttons as already down before takes away their edge for this pass, while the rest
  // of the input, such as Up and Down, still acts.
  rest.before.xinput = static_cast<PadButtons>(rest.before.xinput | pressed);
  rest.before.playstation = static_cast<PadButtons>(rest.before.playstation | pressed);
  return rest;
}

}  // namespace

uint32_t rows_per_page(ThemeId theme) { return theme == ThemeId::own ? 16 : 10; }

uint32_t list_item_count(ThemeId theme, Tab tab, const Pack& pack, const ProgressMap& progress) {
  if (!is_list_tab(tab)) return 0;
  // Counted without building the tabs' lists, since paging runs on every pass of an open list:
  // the listed ids are the pack's and every progress entry's, so every unlock is listed.
  size_t in_pack = 0;
  // Ids in both places are counted once: 50 pack ids and 12 progress entries, 10 of them in the
  // pack, give 50 + 12 - 10 = 52. This relies on the pack listing no id twice.
  for (uint32_t id : pack.ids) in_pack += progress.count(id);
  const size_t all = pack.ids.size() + progress.size() - in_pack;
  const size_t unlocked = count_unlocked(progress);
  size_t count = tab == Tab::All ? all : tab == Tab::Unlocked ? unlocked : all - unlocked;
  // Two more slots belong to this tab once something is unlocked, and the last page has to allow
  // for them: 47 ids become 49 slots, four pages of 16 where 47 alone would fill three.
  if (theme == ThemeId::own && tab == Tab::All && unlocked > 0) count += 2;
  return static_cast<uint32_t>(std::min<size_t>(count, UINT32_MAX));
}

// A row not named here, a newly added one included, gives false.
bool row_change_previews(SettingsRow row) {
  switch (row) {
    case SettingsRow::Theme:
    case SettingsRow::Place:
    case SettingsRow::Time:
    case SettingsRow::Size:
    case SettingsRow::Sound:
    case SettingsRow::Volume:
      return true;
    default:
      return false;
  }
}

// Has to run on every pass, with the list closed too: the chord states stored here let a held
// chord fire only once, and the latches are let go here.
ListUpdate update_list(ListState& s, const ListInputs& in, const ListContext& c) {
  ListUpdate out;
  const Edges edge{in};
  const bool chord_held = key_chord_held(c.settings.key, in.focused, [&](uint8_t k) { return in.now_down.key(k); });
  const bool pad_held = in.focused && pad_chord_held(c.settings.pad, in.now_down.pad());
  const bool chord_fires = chord_held && !s.chord_was_held;
  const bool fires = chord_fires || (pad_held && !s.pad_chord_was_held);
  // Stored whichever branch runs below, so a chord that became held during a capture does not fire
  // when the capture ends.
  s.chord_was_held = chord_held;
  s.pad_chord_was_held = pad_held;

  update_hint(s, edge, chord_fires, out);
  // Must come before anything below moves the list, since it stores the place to return to.
  follow_pad_chord_roll(s, in, edge, c.settings.pad);
  if (s.held_settings_press) {
    if (fires && s.open) {
      s.held_settings_press.reset();  // its button was part of the chord that closes the list
    } else if (!s.pad_chord_roll || in.now - s.held_settings_press->at > kPadChordRollWindow || !in.focused) {
      // The chord was not completed in time, so the press was meant for the list after all. This
      // comes before the focus check below, so on losing focus the press still acts before the
      // list closes.
      release_held_settings_press(s, in, c, out);
    }
  }

  if (s.open && !in.focused) {
    // Also ends a capture: with the game in the background every key reads as released, which
    // would otherwise finish the capture with whatever half-chord (Alt of Alt+Tab) it had.
    close_list(s, out);
  } else if (s.open && s.key_capture) {
    // Captures come before the chord check, so pressing the present chord during a capture records
    // it and does not close the list.
    run_key_capture(s, in, edge, c, out);
  } else if (s.open && s.pad_capture) {
    run_pad_capture(s, in, edge, c, out);
  } else if (fires) {
    if (s.open) {
      // Undoes what the roll did on its way. With a chord of LB and Down, LB alone has already
      // switched the tab; when Down completes the chord in time, the old tab is put back before
      // closing. A slower press leaves the list where it was moved.
      if (!chord_fires && s.pad_chord_roll && in.now - s.pad_chord_roll->start <= kPadChordRollWindow)
        put_place(s, s.pad_chord_roll->place);
      close_list(s, out);
    } else {
      open_list(s, c, out, in.now);
    }
  } else if (s.open && (edge.key(vk::Esc) || edge.pad(pad::B))) {
    close_list(s, out);
  } else if (s.open) {
    const bool shift = in.now_down.key(vk::Shift);
    const bool lb_down = (in.now_down.pad() & pad::LB) != 0;
    const bool rb_down = (in.now_down.pad() & pad::RB) != 0;
    // A shoulder button pressed while the other is down does nothing, so LB and RB going down
    // together switch no tab.
    if ((edge.key(vk::Tab) && shift) || (edge.pad(pad::LB) && !rb_down)) {
      switch_tab(s, out, -1);
    } else if (edge.key(vk::Tab) || (edge.pad(pad::RB) && !lb_down)) {
      switch_tab(s, out, +1);
    } else if (s.tab == Tab::Settings) {
      // The edges are built again from the reduced input; the earlier ones would still contain the
      // presses held back.
      const ListInputs rest = hold_back_chord_presses(s, in, c.settings.pad);
      step_settings(s, rest, Edges{rest}, c, out);
    } else {
      step_paging(s, edge, c, out);
    }
  }
  if (!s.open) drop_captures(s);

  if (s.open) {
    // Compared once after all branches, so a move by any of them restarts change_instant. In
    // Settings the selection takes the place of the row.
    const uint32_t position_row = s.tab == Tab::Settings ? s.selection : s.row;
    const uint32_t seen_row = s.tab == Tab::Settings ? s.seen_selection : s.seen_row;
    if (s.tab != s.seen_tab || s.page != s.seen_page || position_row != seen_row) s.change_instant = in.now;
    s.seen_tab = s.tab;
    s.seen_page = s.page;
    s.seen_row = s.row;
    s.seen_selection = s.selection;
  }

  // Each latched key or button is let go for good once it is up; what closed the list is latched.
  const InputSnapshot& down = in.now_down;
  // Bits are only ever removed here, so a key let go and pressed again does not come back.
  auto keep_down = [&](InputSnapshot& held) {
    held.keys &= down.keys;
    held.xinput = static_cast<PadButtons>(held.xinput & down.xinput);
    held.playstation = static_cast<PadButtons>(held.playstation & down.playstation);
  };
  if (out.opened) s.held_since_open = down;
  keep_down(s.held_since_open);
  if (out.closed) {
    // Only what went down while the list was open is latched. If W was held since before opening
    // and Esc closes the list, Esc is latched and W is not.
    s.hold_latched.keys = down.keys & ~s.held_since_open.keys;
    s.hold_latched.xinput = static_cast<PadButtons>(down.xinput & ~s.held_since_open.xinput);
    s.hold_latched.playstation = static_cast<PadButtons>(down.playstation & ~s.held_since_open.playstation);
  } else {
    keep_down(s.hold_latched);
  }
  // The hold goes on after closing until the latched keys are up, so the press that closed the
  // list is not passed on halfway through. Without focus nothing is held.
  out.input_hold = in.focused && (s.open || s.hold_latch());
  return out;
}

// A failed copy brings its own text and skips the catalogue. The other kinds pick a key, and
// clearing and restoring have a second text for when the result could not be saved.
std::string progress_note_text(uint8_t language, const ProgressNote& note) {
  if (note.kind == ProgressNote::Kind::CopyFailed) return note.detail;
  return std::string(catalogue_text(language, [&] {
    const bool unsaved = note.save_error.has_value();
    switch (note.kind) {
      case ProgressNote::Kind::Cleared:
        return unsaved ? CatalogueKey::reset_unsaved : CatalogueKey::reset_done;
      case ProgressNote::Kind::Restored:
        return unsaved ? CatalogueKey::restore_unsaved : CatalogueKey::restore_done;
      case ProgressNote::Kind::NothingToClear:
        return CatalogueKey::reset_empty;
      default:
        return CatalogueKey::restore_none;
    }
  }()));
}

// Unlike set_note this has no ListUpdate to mark, so the caller has to see to the redraw.
void set_progress_note(ListState& s, uint8_t language, const ProgressNote& note) {
  s.note = progress_note_text(language, note);
}

}  // namespace ach
