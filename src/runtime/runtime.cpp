#include "runtime/runtime.h"

#include <algorithm>
#include <cstring>

#include "base/fmt.h"
#include "lang/lang.h"
#include "list/list_content.h"
#include "list/list_state.h"
#include "progress/file_ops.h"
#include "progress/text_file.h"
#include "stats/goals.h"
#include "skin/theme.h"
#include "skin/theme_id.h"
#include "gfx/frame.h"
#include "ui/settings_view.h"
#include "ui/toast.h"
#include "ui/toast_input.h"

namespace ach {

namespace {

using std::chrono::duration;

// Never negative: a toast started during this pass began after the pass's own instant.
float seconds_between(Instant from, Instant to) {
  float t = std::chrono::duration_cast<duration<float>>(to - from).count();
  return t > 0.0f ? t : 0.0f;
}

constexpr auto kFirstSaveRetry = std::chrono::seconds(5);
constexpr auto kLongestSaveRetry = std::chrono::seconds(300);

uint8_t resolve_language(const Settings& settings, RuntimePlatform& platform) {
  return effective_language(settings.language, platform.preferred_ui_languages());
}

// ---- pass steps, in pass order -------------------------------------------------------------

// 3. Follow the game window; a pad library loaded late is held with every search.
void step_game_window(RuntimeState& s, RuntimePlatform& p, Instant now) {
  if (s.game_window != 0 && s.searched_once && now - s.last_window_search <= kWindowSearchInterval) return;
  s.game_window = p.find_game_window();
  s.last_window_search = now;
  s.searched_once = true;
  if (s.game_window != 0 && !s.windows_made) {
    // Made for the game window, in its DPI awareness, not before there is one.
    s.windows_made = true;
    const std::string line = p.create_overlay_windows(s.game_window);
    if (!line.empty()) p.log(line);
  }
  if (s.game_window != 0) {
    if (std::optional<std::string> line = s.full_screen.update(p.exclusive_full_screen())) p.log(*line);
  } else {
    s.full_screen.forget();
  }
  p.hold_late_pad_library();
  if (s.overlays_hidden) {
    std::vector<WindowId> found;
    p.find_other_overlays(found);
    for (WindowId w : found) {
      if (std::find(s.hidden_overlays.begin(), s.hidden_overlays.end(), w) != s.hidden_overlays.end()) continue;
      p.hide_other_overlay(w);
      s.hidden_overlays.push_back(w);
    }
  }
}

// 4. Merge every waiting report; a new unlock queues a toast unless it arrives in a quiet import.
bool step_reports(RuntimeState& s, RuntimePlatform& p, Instant now) {
  bool changed = false;
  while (auto report = s.reports.try_receive()) {
    if (s.first_run && !s.quiet_import_deadline) s.quiet_import_deadline = now + kQuietImportWindow;
    RecordResult r = record_report(s.progress, report->id, report->percent, p.unix_seconds());
    changed = changed || r.changed;
    if (r.new_unlock) {
      bool import = s.quiet_import_deadline && now < *s.quiet_import_deadline;
      p.log(format("unlocked {}{}", report->id, import ? " (import)" : ""));
      if (!import) {
        queue_unlock_toast(s, report->id);
        if (s.settings.screenshots) {
          request_souvenir(s.souvenirs, SouvenirRequest{report->id,
                                                        toast_entry_name(s.language, s.catalogue, s.progress,
                                                                         report->id, true),
                                                        p.unix_seconds()});
        }
      }
    }
  }
  return changed;
}

// A save that failed: logged, and the record kept dirty so that it is tried again at the next
// change and after a growing pause.
void save_failed(RuntimeState& s, RuntimePlatform& p, Instant now, const std::string& error_text) {
  p.log(format("could not save progress: {}", error_text));
  s.progress_dirty = true;
  s.save_retry_pause = s.save_retry_pause == Duration::zero()
                           ? Duration(kFirstSaveRetry)
                           : std::min<Duration>(s.save_retry_pause * 2, kLongestSaveRetry);
  s.save_retry_at = now + s.save_retry_pause;
}

void try_save(RuntimeState& s, RuntimePlatform& p, Instant now) {
  SaveResult r = save_progress_checked(s.progress_path, s.progress, s.progress_unreadable, p.unix_seconds());
  if (!r.ok()) {
    save_failed(s, p, now, r.error_text);
    return;
  }
  s.progress_dirty = false;
  s.save_retry_pause = Duration::zero();
  if (s.unsaved_note) {
    // A reset or restore whose note said it was not saved yet now is: the note, while still shown,
    // says the change is done.
    ProgressNote done = *s.unsaved_note;
    s.unsaved_note.reset();
    if (s.list.note == progress_note_text(s.language, done)) {
      done.save_error.reset();
      set_progress_note(s.list, s.language, done);
      s.redraw = true;
    }
  }
}

// 5. One save per pass that changed something.
void step_save(RuntimeState& s, RuntimePlatform& p, Instant now, bool changed) {
  if (changed) {
    try_save(s, p, now);
    s.redraw = true;
    s.list_items_changed = true;
  } else if (s.progress_dirty && now >= s.save_retry_at) {
    try_save(s, p, now);
  }
}

// 6. Statistics published by the stats thread.
void step_stats(RuntimeState& s, RuntimePlatform& p) {
  if (!s.game) return;
  std::optional<StatsSnapshot> snap = s.game->take_stats();
  if (!snap) return;
  bool previous_empty = !s.stats || s.stats->empty();
  if (!(snap->empty() && previous_empty)) {
    p.log(format("checklist from the game's stats: {} lines", snap->line_count()));
  }
  if (!s.stats || !(*s.stats == *snap)) s.redraw = true;
  s.stats_pause = snap->empty() ? std::min<Duration>(s.stats_pause * 2, kLongestStatsPause) : Duration(kStatsPause);
  s.stats = std::move(snap);
}

// 6a. What the souvenir thread finished: files written (or the first failure of this start logged)
// and pictures for the list.
void step_souvenir_results(RuntimeState& s, RuntimePlatform& p) {
  if (take_souvenir_results(s.souvenirs, [&p](std::string_view m) { p.log(m); })) s.redraw = true;
}

// 7. The game's client area.
void step_client_area(RuntimeState& s, RuntimePlatform& p) {
  ClientArea area{};
  if (s.game_window != 0) area = p.read_client_area(s.game_window);
  if (area.usable && (area.left != s.client.left || area.top != s.client.top || area.width != s.client.width ||
                      area.height != s.client.height)) {
    s.redraw = true;
  }
  s.client = area;
}

// 8. Keys and pads, read only while the game is in front. The list's own keys cost a system call
// each, so a closed list reads only its chord's keys, and the list keys too on a pass on which a
// chord is held: the list can open on that pass, and a key first down on the next one must then
// read as a press. A key capture reads every capturable key.
void step_input(RuntimeState& s, RuntimePlatform& p, Instant now) {
  s.focused = s.game_window != 0 && p.is_foreground(s.game_window);
  s.previous_inputs = s.inputs;
  s.inputs = PassInputs{};
  s.inputs.focused = s.focused;
  if (!s.focused) return;
  std::bitset<256>& keys = s.inputs.down.keys;
  if (s.list.wants_all_keys()) {
    for (unsigned code = 8; code <= 254; ++code) {
      if (capturable_key(code) && p.key_down(static_cast<uint8_t>(code))) keys.set(code);
    }
  }
  for (uint8_t k : s.settings.key.keys) {
    if (k != 0 && !keys.test(k) && p.key_down(k)) keys.set(k);
  }
  const PadsNow pads = p.poll_pads(now);
  s.inputs.down.xinput = pads.xinput;
  s.inputs.down.playstation = static_cast<PadButtons>(pads.playstation & 0xFFFF);
  const bool chord_held = key_chord_held(s.settings.key, true, [&](uint8_t k) { return keys.test(k); }) ||
                          pad_chord_held(s.settings.pad, s.inputs.down.pad());
  const bool list_keys = s.list.open || s.list.hold_latch() || chord_held;
  if (list_keys) {
    for (uint8_t k : kListKeys) {
      if (!keys.test(k) && p.key_down(k)) keys.set(k);
    }
    if (!s.previous_inputs.list_keys_read) {
      // Not read on the last pass: a key already down then is no new press now.
      for (uint8_t k : kListKeys) s.previous_inputs.down.keys.set(k, keys.test(k));
    }
  }
  s.inputs.list_keys_read = list_keys;
}

// A reset or restore done by the store: its save failed like an unlock's is logged and tried again,
// and its note says so until the save is done.
void run_progress_action(RuntimeState& s, RuntimePlatform& p, Instant now, ProgressNote note) {
  const bool changed = note.kind == ProgressNote::Kind::Cleared || note.kind == ProgressNote::Kind::Restored ||
                       note.kind == ProgressNote::Kind::NothingToClear;
  if (note.kind == ProgressNote::Kind::Cleared || note.kind == ProgressNote::Kind::Restored) reenter_quiet_import(s);
  s.unsaved_note.reset();
  if (changed && note.save_error) {
    save_failed(s, p, now, *note.save_error);
    s.unsaved_note = note;
  } else if (changed) {
    s.progress_dirty = false;
    s.save_retry_pause = Duration::zero();
  }
  set_progress_note(s.list, s.language, note);
  s.list_items_changed = true;
  s.redraw = true;
}

// 9. The list state machine, then what it asked for: a settings change with its consequences,
// previews, reset and restore, a captured chord.
void step_list(RuntimeState& s, RuntimePlatform& p, Instant now) {
  const ListInputs in{now, s.focused, s.inputs.down, s.previous_inputs.down};
  const ListUpdate u =
      update_list(s.list, in, ListContext{s.settings, s.language, s.catalogue, s.progress, s.list_items_changed});
  s.list_items_changed = false;  // what follows below sets it again for the next pass
  if (u.redraw) s.redraw = true;
  for (const std::optional<SettingsChange>& change : {u.held_change, u.change}) {
    if (change && apply_settings_change(s, p, change->row, change->delta) && row_change_previews(change->row)) {
      queue_preview_toast(s);
      drop_current_toast(s);
    }
  }
  if (u.test_notification) {
    queue_preview_toast(s);
    if (s.toast && s.toast->kind == ToastRequest::Preview) drop_current_toast(s);
  }
  if (u.reset)
    run_progress_action(s, p, now, reset_progress(s.data_folder, s.progress, s.progress_unreadable, p.unix_seconds()));
  if (u.restore)
    run_progress_action(s, p, now, restore_progress(s.data_folder, s.progress, s.progress_unreadable, p.unix_seconds()));
  if (u.new_key) set_list_key(s, p, *u.new_key);
  if (u.new_pad) set_pad_chord(s, p, *u.new_pad);
  // An open list holds the game's input only while it is shown: over an area too small to draw in
  // it is invisible, and the game must not seem to ignore its player.
  s.input_hold = u.input_hold && (!s.list.open || s.client.usable);
}

// 10. The input hold: on while the list is shown, and after closing until what closed it is let go.
void step_input_hold(RuntimeState& s, RuntimePlatform& p) { p.publish_input_hold(s.input_hold); }

// 11. Other overlays of the process stay out of the way while the list is shown.
void step_other_overlays(RuntimeState& s, RuntimePlatform& p) {
  bool shown = s.list.open && s.focused;
  if (shown && !s.overlays_hidden) {
    s.hidden_overlays.clear();
    p.find_other_overlays(s.hidden_overlays);
    for (WindowId w : s.hidden_overlays) p.hide_other_overlay(w);
    s.overlays_hidden = true;
  } else if (!shown && s.overlays_hidden) {
    for (WindowId w : s.hidden_overlays) p.restore_other_overlay(w);
    s.hidden_overlays.clear();
    s.overlays_hidden = false;
  }
}

// Pictures for the rows the list draws, from the runtime's cache.
struct CachedListIcons final : ListIcons {
  IconCache* cache;
  const Pack& pack;
  SouvenirBook& souvenirs;
  CachedListIcons(IconCache* cache, const Pack& pack, SouvenirBook& souvenirs)
      : cache(cache), pack(pack), souvenirs(souvenirs) {}
  const Image* icon(uint32_t id) override { return cache ? icon_for(*cache, pack, id) : nullptr; }
  const Image* souvenir(uint32_t id) override { return souvenir_picture(souvenirs, id); }
};

// The Settings tab's rows from the settings in force, so a change shows on the frame it is made.
void fill_settings_view(RuntimeState& s) {
  ListWindow& w = s.list_window;
  ListView& v = w.view;
  const ListState& l = s.list;
  v.settings.rows = settings_rows(s.settings, s.language, l.hint);
  v.settings.sel = l.selection;
  if (v.settings.note != l.note) v.settings.note = l.note;
  if (l.tab == Tab::Settings && l.selection != w.drawn_selection) w.selection_moved_at = l.change_instant;
  w.drawn_selection = l.selection;
  const bool moving = w.selection_moved_at && *w.selection_moved_at == l.change_instant;
  v.previous_selection = moving ? l.previous_selection : l.selection;
}

// The view the pages draw from, updated in place so that an unchanged string keeps its buffer.
void fill_list_view(RuntimeState& s, Instant now) {
  ListView& v = s.list_window.view;
  const ListState& l = s.list;
  ListWindow& w = s.list_window;
  if (w.drawn_open != l.open_instant) {
    w.drawn_open = l.open_instant;
    w.tab_switched_at.reset();
  } else if (v.tab != l.tab) {
    w.tab_switched_at = l.change_instant;
  }
  v.tab_changed_at = w.tab_switched_at ? seconds_between(l.open_instant, *w.tab_switched_at) : -1.0f;
  v.tab = l.tab;
  v.previous_tab = l.previous_tab;
  v.shown_for = seconds_between(l.open_instant, now);
  v.changed_at = seconds_between(l.open_instant, l.change_instant);
  v.page = l.page;
  v.row = l.row;
  v.show_hidden = s.settings.hidden;
  v.hint = l.hint;
  if (v.list_key_text != s.key_text) v.list_key_text = s.key_text;
  v.play_time = s.stats ? s.stats->play_time.total : std::nullopt;
  v.souvenirs = s.souvenirs.version;
  fill_settings_view(s);
}

void draw_list(RuntimeState& s, RuntimePlatform& p, Instant now) {
  fill_list_view(s, now);
  const ThemeId theme = s.settings.theme;
  const float scale = list_scale(theme, s.settings.scale, static_cast<float>(s.client.width),
                                 static_cast<float>(s.client.height));
  CachedListIcons icons(s.icons ? &*s.icons : nullptr, s.catalogue, s.souvenirs);
  ListFrame frame = render_list_view(theme, s.language, scale, s.catalogue, s.progress, icons, s.list_window.view);
  ListWindow& lw = s.list_window;
  lw.animating = frame.animating;
  lw.released = false;
  const uint32_t W = frame.canvas.width, H = frame.canvas.height;
  const auto w = static_cast<int32_t>(W);
  const auto h = static_cast<int32_t>(H);
  // Centred; a picture larger than the area keeps its centre on the area's centre.
  const int32_t x = s.client.left + (s.client.width - w) / 2;
  const int32_t y = s.client.top + (s.client.height - h) / 2;
  const Stacking stacking = s.toast ? Stacking::BelowToast : Stacking::Topmost;
  // The window keeps what it shows: at the same place and size only the changed rectangles go.
  const bool same_place = lw.shown && lw.shown_x == x && lw.shown_y == y && lw.shown_width == W &&
                          lw.shown_height == H && lw.frame.size() == static_cast<size_t>(W) * H;
  lw.changed.clear();
  PictureView picture{nullptr, W, H, false, {}};
  const PixelBox* box = frame.changed ? &*frame.changed : nullptr;
  const uint32_t bx = box ? static_cast<uint32_t>(std::clamp<int64_t>(box->x, 0, W)) : 0;
  const uint32_t by = box ? static_cast<uint32_t>(std::clamp<int64_t>(box->y, 0, H)) : 0;
  const uint32_t bw = box ? std::min<uint32_t>(box->w, W - bx) : 0, bh = box ? std::min<uint32_t>(box->h, H - by) : 0;
  if (same_place && box) {
    // Only the box can differ from what the window shows: it alone is converted, compared and
    // written into the frame the window shows.
    lw.band.resize(static_cast<size_t>(bw) * bh);
    if (bw == 0 || bh == 0 || compose_frame_region(frame.canvas, bx, by, bx + bw, by + bh, lw.band.data(), bw)) {
      uint32_t* shown = lw.frame.data() + static_cast<size_t>(by) * W + bx;
      if (bw && bh) changed_rects(shown, W, lw.band.data(), bw, bw, bh, lw.changed);
      for (PixelRect& r : lw.changed) r.x += bx, r.y += by;
      for (uint32_t j = 0; j < bh; ++j)
        std::memcpy(shown + static_cast<size_t>(j) * W, lw.band.data() + static_cast<size_t>(j) * bw, bw * sizeof(uint32_t));
      picture.pixels = lw.frame.data();
      picture.partial = true;
      ++lw.boxed_frames;
      picture.changed = lw.changed;
    }
  }
  if (!picture.pixels) {
    compose_frame_into(frame.canvas, lw.next_frame);
    picture.pixels = lw.next_frame.data();
    if (same_place) {
      changed_rects(lw.frame.data(), lw.next_frame.data(), W, H, lw.changed);
      picture.partial = true;
      picture.changed = lw.changed;
    }
    lw.frame.swap(lw.next_frame);
  }
  // A frame the same as the one shown, in the same place in the z-order, is not sent at all.
  if (!picture.partial || !lw.changed.empty() || stacking != lw.shown_stacking)
    p.push_picture(OverlayKind::List, picture, x, y, 255, stacking);
  lw.shown_stacking = stacking;
  lw.shown_x = x, lw.shown_y = y;
  lw.shown_width = W, lw.shown_height = H;
  lw.shown = true;
  if (!frame.animating) {
    // At rest the window keeps its picture and the shown frame says what it is: the frame a new
    // page is composed into and the box of the last change are made again when next needed.
    std::vector<uint32_t>().swap(lw.next_frame);
    std::vector<uint32_t>().swap(lw.band);
  }
}

// 12.1 A stats pass at most every 2 whole seconds while the list redraws, one at a time.
// Passes that find no tables read every eligible region of the game again: after each, the next
// waits twice as long, up to kLongestStatsPause; tables found, or the list opened anew, bring the
// pause back to 2 s, so the first pass after opening comes as before.
void step_stats_check(RuntimeState& s, RuntimePlatform& p, Instant now) {
  if (s.stats_pause_open != s.list.open_instant) {
    s.stats_pause_open = s.list.open_instant;
    s.stats_pause = kStatsPause;
  }
  if (!s.redraw || now - s.last_stats_check < s.stats_pause) return;
  if (s.game) s.game->start_stats_pass(p);
  s.last_stats_check = now;
}

// 12.2 The completion tab's content: the newest save, the checklist from the progress and the
// statistics, and the running game's own share in place of the save's when it has one.
void step_completion_data(RuntimeState& s) {
  if (s.list.tab != Tab::Hundred || !s.redraw) return;
  const std::optional<SaveInfo> save = s.game ? s.game->newest_save() : std::nullopt;
  HundredView& c = s.list_window.view.completion;
  static const std::unordered_map<uint32_t, float> kNoValues;
  const auto& values = s.stats ? s.stats->values : kNoValues;
  c.time = s.stats ? s.stats->play_time : PlayTime{};
  c.goals = build_goals(goal_table(), s.progress, values, s.language);
  c.percent = save ? std::optional<float>(save->percent) : std::nullopt;
  c.save = save ? save->title : std::string();
  c.when = save ? save_date_text(s.language, file_time_unix_seconds(save->modified)) : std::string();
  c.live = false;
  if (auto live = values.find(0); live != values.end()) {
    c.percent = std::min(live->second, 100.0f);
    c.live = true;
  }
}

// 12. The list window: drawn while the list is open over a usable area of the game in front, and
// only when something changed or moves; otherwise the window keeps its picture.
void step_list_window(RuntimeState& s, RuntimePlatform& p, Instant now) {
  if (s.list.open && s.focused && s.client.usable) {
    // Not yet while the souvenir thread reads a screen the list would be seen on.
    if (!s.list_window.shown && souvenir_holds_windows(s.souvenirs, now)) return;
    step_stats_check(s, p, now);  // 12.1
    step_completion_data(s);      // 12.2
    const bool moving = now - s.list.open_instant < kListOpenAnimation ||
                        now - s.list.change_instant < kListChangeAnimation;
    if (moving || s.redraw || s.list_window.animating || !s.list_window.shown) {
      draw_list(s, p, now);
      s.redraw = false;
    }
    return;
  }
  if (s.list_window.shown) {
    p.hide_overlay(OverlayKind::List);
    s.list_window.shown = false;
  }
  if (!s.list.open && !s.list_window.released) {
    // Closed: the pictures kept for quick redraws go, so the game does not carry them meanwhile.
    release_list_pictures();
    std::vector<uint32_t>().swap(s.list_window.frame);
    std::vector<uint32_t>().swap(s.list_window.next_frame);
    std::vector<uint32_t>().swap(s.list_window.band);
    s.list_window.released = true;
  }
}

// The toast's picture for elapsed time t, drawn again while its content moves. True when it changed.
bool render_toast_image(RuntimeState& s, float t, bool rerender) {
  CurrentToast& toast = *s.toast;
  toast.image_final = !rerender;
  if (!rerender && !toast.image.empty()) return false;
  ToastInput in;
  in.theme = s.settings.theme;
  in.language = s.language;
  in.number = toast.id;
  in.hidden = toast.hidden;
  in.name = toast.name;
  in.icon = toast.icon;
  in.unlocked = toast.unlocked_count;
  in.total = toast.total;
  in.scale = toast.scale;
  in.phase = t / toast_timing(in.theme).enter_seconds;
  ToastFrame frame = render_toast(in);
  compose_frame_into(frame.canvas, toast.image);
  toast.width = frame.canvas.width;
  toast.height = frame.canvas.height;
  toast.content_animating = toast_animating();
  return true;
}

ClientRect client_rect(const ClientArea& a) { return {a.left, a.top, a.left + a.width, a.top + a.height}; }

// The toast window's place at elapsed time t.
ScreenRect toast_place_at(const RuntimeState& s, float t) {
  const CurrentToast& toast = *s.toast;
  const ThemeId theme = s.settings.theme;
  const WindowPos pos = toast_origin(theme, s.settings.place, client_rect(s.client), static_cast<int32_t>(toast.width),
                                     static_cast<int32_t>(toast.height), toast.scale, t / toast_timing(theme).enter_seconds);
  return {pos.x, pos.y, static_cast<int32_t>(toast.width), static_cast<int32_t>(toast.height)};
}

// Everywhere the toast's window can be over its life while the game window stays where it is: its
// size does not change and its entering slide runs one way, from its place at the start to its
// resting place.
ScreenRect toast_footprint(const RuntimeState& s) {
  return bounding(toast_place_at(s, 0.0f), toast_place_at(s, toast_timing(s.settings.theme).enter_seconds));
}

// Pushes the toast's picture for elapsed time t when image, position or alpha changed.
void push_toast_frame(RuntimeState& s, RuntimePlatform& p, float t, bool changed) {
  CurrentToast& toast = *s.toast;
  const ThemeId theme = s.settings.theme;
  const float phase = t / toast_timing(theme).enter_seconds;
  const ScreenRect place = toast_place_at(s, t);
  const uint8_t alpha = toast_alpha_byte(toast_window_alpha(theme, phase, t, s.settings.toast_seconds));
  if (changed || !toast.pushed || place.left != toast.last_x || place.top != toast.last_y || alpha != toast.last_alpha) {
    souvenir_toast_moves(s.souvenirs, place);
    p.push_picture(OverlayKind::Toast, PictureView{toast.image.data(), toast.width, toast.height, false, {}}, place.left,
                   place.top, alpha, Stacking::Topmost);
    toast.pushed = true;
    toast.last_x = place.left;
    toast.last_y = place.top;
    toast.last_alpha = alpha;
  }
}

// 13. The toast window: start the next toast when the area allows, run the current one's
// timeline, play its sound once, drop it when it is over or the area went away.
void step_toast_window(RuntimeState& s, RuntimePlatform& p, Instant now) {
  const bool overlays_shown = (s.toast && s.toast->pushed) || s.toast_window_stale || s.list_window.shown;
  // A next toast waits while the souvenir thread reads a screen it would be seen on.
  if (!s.toast && !s.toast_queue.empty() && s.client.usable && !souvenir_holds_windows(s.souvenirs, now)) {
    ToastRequest next = s.toast_queue.front();
    s.toast_queue.pop_front();
    start_toast(s, p, next);
  }
  const ToastTiming timing = toast_timing(s.settings.theme);
  const bool toast_runs = s.toast && s.client.usable && seconds_between(s.toast->start, now) < toast_life_seconds(s.settings);
  const float t = s.toast ? seconds_between(s.toast->start, now) : 0.0f;
  bool rendered = false, changed = false;
  // Souvenirs: where the system cannot leave the overlay out of captures, this is the moment before
  // a new toast shows, and the screen under the place it takes is read before its first picture.
  ScreenRect toast_place;
  if (toast_runs && !s.toast->pushed && !s.souvenirs.waiting.empty()) {
    changed = render_toast_image(s, t, t < timing.content_seconds || s.toast->content_animating);
    rendered = true;
    toast_place = toast_footprint(s);
  }
  const std::optional<ScreenRect> area =
      s.client.usable ? std::optional<ScreenRect>(ScreenRect{s.client.left, s.client.top, s.client.width, s.client.height})
                      : std::nullopt;
  take_souvenirs(s.souvenirs, now, overlays_shown, area, toast_place,
                 [&p](const ScreenRect& r) { return p.capture_screen(r); }, [&p](std::string_view m) { p.log(m); });
  if (s.toast_window_stale) {
    // A dropped toast's picture stays up until the next push replaces it, or is hidden now.
    s.toast_window_stale = false;
    if (!s.toast) p.hide_overlay(OverlayKind::Toast);
  }
  if (s.toast) {
    CurrentToast& toast = *s.toast;
    if (toast_runs) {
      if (!rendered) changed = render_toast_image(s, t, t < timing.content_seconds || toast.content_animating);
      push_toast_frame(s, p, t, changed);
      if (!toast.sound_played && t >= timing.sound_delay_seconds) {
        toast.sound_played = true;
        if (sound_should_play(s.settings.sound, s.settings.volume)) p.play_sound(s.sound);
      }
    } else {
      p.hide_overlay(OverlayKind::Toast);
      s.toast.reset();
    }
  }
  send_souvenir_shot(s.souvenirs);
}

// 14. 16 ms while something animates, else 40 ms.
Duration pass_period(const RuntimeState& s, Instant now) {
  bool fast = false;
  if (s.toast) {
    const ToastTiming timing = toast_timing(s.settings.theme);
    float t = seconds_between(s.toast->start, now);
    bool rerendering = t < timing.content_seconds || s.toast->content_animating;
    bool exit_fade = t >= timing.enter_seconds + s.settings.toast_seconds;
    fast = rerendering || exit_fade;
  }
  if (s.list.open) {
    fast = fast || now - s.list.open_instant < kListOpenAnimation ||
           now - s.list.change_instant < kListChangeAnimation;
  }
  return fast ? Duration(kFastPeriod) : Duration(kIdlePeriod);
}

}  // namespace

// ---- start ---------------------------------------------------------------------------------

void load_own_sound(RuntimeState& s, RuntimePlatform& p) {
  std::vector<std::filesystem::path> candidates{s.data_folder / std::string(kOwnSoundFile)};
  if (s.catalogue.folder) candidates.push_back(*s.catalogue.folder / std::string(kOwnSoundFile));
  for (const std::filesystem::path& file : candidates) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    std::optional<std::string> bytes;
    if (std::filesystem::file_size(file, ec) <= kOwnSoundMaxBytes && !ec) bytes = read_file_bytes(file, ec);
    WavRead r = bytes ? read_wav(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()))
                      : WavRead{std::nullopt, ec ? error_text(ec) : "larger than 16 MiB"};
    if (r.sound) {
      p.log(format("sound from {}", path_text(file)));
      s.own_sound = std::move(r.sound);
    } else {
      p.log(format("could not read {}: {}; the look's own sound plays", path_text(file), r.error));
    }
    return;  // the first file found is the player's choice, read or not
  }
}

NotificationSound current_sound(const RuntimeState& s) {
  if (s.own_sound) return own_sound_at(*s.own_sound, s.settings.volume);
  return synthesise_sound(s.settings.theme, s.settings.volume);
}

void start_souvenirs(RuntimeState& s, RuntimePlatform& p) {
  const bool exclusion = p.exclude_overlays_from_capture();
  auto worker = std::make_shared<SouvenirWorker>(
      write_souvenir_file, [](const std::filesystem::path& f) { return system_image_decoder().decode_file(f); },
      [&p](const ScreenRect& r) { return p.capture_screen(r); });
  if (!p.start_thread([worker] { worker->run(); })) {
    p.log("souvenirs off: their thread could not be started");
    return;
  }
  open_souvenirs(s.souvenirs, s.data_folder, std::move(worker), exclusion);
  p.log(exclusion ? "souvenirs: the overlay's windows are left out of the picture by the system"
                  : "souvenirs: taken before the toast shows (the system cannot leave windows out of a capture)");
}

RuntimeState runtime_start(RuntimePlatform& p, ReportReceiver reports, std::filesystem::path data_folder) {
  RuntimeState s;
  s.data_folder = std::move(data_folder);
  s.reports = std::move(reports);

  p.mark_input_bypass();

  // A missing, partial or hand-edited file is rewritten at once in the full form.
  s.settings = load_settings(s.data_folder).value_or(default_settings());
  write_settings(s.data_folder, s.settings);

  s.language = resolve_language(s.settings, p);

  std::vector<std::filesystem::path> candidates;
  if (auto lib = p.library_folder()) candidates.push_back(*lib / "achievements");
  candidates.push_back(s.data_folder / "pack");
  s.pack_folder = find_pack_folder(candidates);
  s.catalogue = load_pack(s.pack_folder, s.language);
  p.log(format("language {}, theme {}, pack {}", language_code(s.language), theme_setting_text(s.settings.theme),
               pack_description(s.catalogue)));
  for (const std::string& line : pack_faults(s.pack_folder)) p.log(line);
  s.icons.emplace(s.data_folder / "icons");

  s.progress_path = s.data_folder / std::string(kProgressFileName);
  LoadedProgress loaded = load_progress_file(s.progress_path);
  s.first_run = !loaded.existed;
  s.progress = std::move(loaded.map);
  s.progress_unreadable = loaded.unreadable;
  p.log(format("{} unlocked so far{}", count_unlocked(s.progress),
               s.first_run ? " (first run: importing quietly)" : ""));

  start_souvenirs(s, p);

  load_own_sound(s, p);
  s.sound = current_sound(s);
  p.start_pad_threads();

  s.key_text = format_key_chord(s.settings.key);
  Instant now = p.now();
  s.last_stats_check = now;
  s.last_window_search = now;
  s.pass_start = now;
  return s;
}

// ---- one pass ------------------------------------------------------------------------------

Duration runtime_pass(RuntimeState& s, RuntimePlatform& p) {
  const Instant now = p.now();  // 1
  s.pass_start = now;
  p.pump_messages();            // 2
  step_game_window(s, p, now);  // 3
  bool changed = step_reports(s, p, now);  // 4
  step_save(s, p, now, changed);           // 5
  step_stats(s, p);                        // 6
  step_souvenir_results(s, p);             // 6a
  step_client_area(s, p);                  // 7
  step_input(s, p, now);                   // 8
  step_list(s, p, now);                    // 9
  step_input_hold(s, p);                   // 10
  step_other_overlays(s, p);               // 11
  step_list_window(s, p, now);             // 12
  step_toast_window(s, p, now);            // 13

  Duration period = pass_period(s, now);   // 14
  s.last_period = period;
  Duration spent = p.now() - now;
  if (period > spent) p.sleep_for(period - spent);
  return period;
}

void run_runtime(RuntimePlatform& p, ReportReceiver reports, std::filesystem::path data_folder, GameReader* game) {
  RuntimeState s = runtime_start(p, std::move(reports), std::move(data_folder));
  s.game = game;
  for (;;) {
    try {
      runtime_pass(s, p);
    } catch (...) {
      // A pass that failed (out of memory, most likely) is dropped; the next one starts afresh.
      p.sleep_for(kIdlePeriod);
    }
  }
}

std::string save_date_text(uint8_t language, int64_t unix_seconds) {
  return format_unlock_date(language, unix_seconds > 0 ? static_cast<uint64_t>(unix_seconds) : 0);
}

// ---- toasts --------------------------------------------------------------------------------

void queue_unlock_toast(RuntimeState& s, uint32_t id) { s.toast_queue.push_back({ToastRequest::Unlock, id}); }

void queue_preview_toast(RuntimeState& s) {
  auto& q = s.toast_queue;
  q.erase(std::remove_if(q.begin(), q.end(), [](const ToastRequest& r) { return r.kind == ToastRequest::Preview; }),
          q.end());
  q.push_front({ToastRequest::Preview, 0});
}

uint32_t preview_achievement(const RuntimeState& s) {
  uint32_t best = 0;
  uint64_t best_time = 0;
  for (const auto& [id, entry] : s.progress) {
    if (entry.unlocked_unix != 0 && entry.unlocked_unix >= best_time) {
      best = id;
      best_time = entry.unlocked_unix;
    }
  }
  if (best != 0) return best;
  for (uint32_t id : s.catalogue.ids) {
    if (!s.catalogue.hidden.count(id)) return id;
  }
  return s.catalogue.ids.empty() ? 1 : s.catalogue.ids.front();
}

void start_toast(RuntimeState& s, RuntimePlatform& p, const ToastRequest& request) {
  CurrentToast t;
  t.kind = request.kind;
  t.id = request.kind == ToastRequest::Preview ? preview_achievement(s) : request.id;
  t.hidden = s.catalogue.hidden.count(t.id) != 0;
  if (s.catalogue.ids.empty()) {
    t.unlocked_count = static_cast<uint32_t>(count_unlocked(s.progress));
  } else {
    for (uint32_t id : s.catalogue.ids) {
      auto it = s.progress.find(id);
      if (it != s.progress.end() && it->second.unlocked()) ++t.unlocked_count;
    }
  }
  t.total = static_cast<uint32_t>(s.catalogue.ids.size());
  // An unlock names even a hidden achievement; a preview keeps a secret one masked, without picture.
  const bool preview = request.kind == ToastRequest::Preview;
  t.name = toast_entry_name(s.language, s.catalogue, s.progress, t.id, !preview);
  if (s.icons && !(preview && toast_entry_secret(s.catalogue, s.progress, t.id)))
    t.icon = icon_for(*s.icons, s.catalogue, t.id);
  t.scale = toast_scale(s.settings.scale, static_cast<float>(s.client.height));
  t.start = p.now();
  t.sound_played = false;
  s.toast = std::move(t);
}

float toast_life_seconds(const Settings& settings) {
  return toast_timing(settings.theme).enter_seconds + settings.toast_seconds + kToastExitSeconds;
}

// ---- changes made from the list ----------------------------------------------------------

bool apply_settings_change(RuntimeState& s, RuntimePlatform& p, SettingsRow row, int delta) {
  if (!apply_change(s.settings, row, delta)) return false;
  write_settings(s.data_folder, s.settings);
  p.log(format("setting changed: {}", settings_row_name(row)));
  s.language = resolve_language(s.settings, p);
  if (row == SettingsRow::Language) s.catalogue = load_pack(s.pack_folder, s.language);
  s.sound = current_sound(s);
  s.key_text = format_key_chord(s.settings.key);
  s.list_items_changed = true;  // a new catalogue, or a theme with another page length
  s.redraw = true;
  return true;
}

void set_list_key(RuntimeState& s, RuntimePlatform& p, KeyChord chord) {
  s.settings.key = chord;
  write_settings(s.data_folder, s.settings);
  s.key_text = format_key_chord(chord);
  p.log(format("list key set to {}", s.key_text));
  s.redraw = true;
}

void set_pad_chord(RuntimeState& s, RuntimePlatform& p, PadChord chord) {
  s.settings.pad = chord;
  write_settings(s.data_folder, s.settings);
  p.log(format("pad buttons set to {}", format_pad_chord(chord, PadNameSet::Xbox)));
  s.redraw = true;
}

void drop_current_toast(RuntimeState& s) {
  if (!s.toast) return;
  s.toast.reset();
  s.toast_window_stale = true;
}

void reenter_quiet_import(RuntimeState& s) {
  s.first_run = true;
  s.quiet_import_deadline.reset();
}

}  // namespace ach
