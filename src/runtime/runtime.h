#pragma once
// The runtime loop: the one thread that owns everything shown. It starts once (settings,
// language, catalogue, progress), then runs passes: messages, game window, reports, statistics,
// client area, input, list, input hold, other overlays, list window, toast window, pacing.
//
// The pass is cut into one function per step (runtime.cpp, in pass order) so that the drawing
// steps plug in where they belong without moving the others.
#include <bitset>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "capture/souvenirs.h"
#include "input/chord.h"
#include "list/list_state.h"
#include "pack/icon.h"
#include "pack/pack.h"
#include "progress/progress_store.h"
#include "progress/report.h"
#include "runtime/game_reader.h"
#include "runtime/notices.h"
#include "runtime/platform.h"
#include "settings/settings.h"
#include "sound/sound.h"
#include "sound/wav_reader.h"
#include "ui/list_view.h"
#include "win/overlay.h"

namespace ach {

// A toast waiting in line. Previews show the most recently unlocked achievement; their id is
// not used.
struct ToastRequest {
  enum Kind : uint32_t { Preview = 0, Unlock = 1 };
  uint32_t kind = Unlock;
  uint32_t id = 0;
  bool operator==(const ToastRequest&) const = default;
};

// The toast on screen.
struct CurrentToast {
  uint32_t id = 0;
  uint32_t kind = ToastRequest::Unlock;
  Instant start{};
  // Inputs of the toast's drawing, gathered when it starts.
  uint32_t unlocked_count = 0;  // among the catalogue (among all stored entries when it lists none)
  uint32_t total = 0;           // catalogue size
  bool hidden = false;          // the id is in the pack's hidden set
  float scale = 1.0f;           // toast scale for the client area at start
  std::string name;             // as the list shows it (masked for a secret preview)
  const Image* icon = nullptr;  // held by the icon cache; none for a secret preview
  // The rendered picture and what was last pushed.
  std::vector<uint32_t> image;
  uint32_t width = 0;
  uint32_t height = 0;
  bool content_animating = false;  // the last drawing said its content still moves
  bool image_final = false;
  bool pushed = false;
  int32_t last_x = 0;
  int32_t last_y = 0;
  uint8_t last_alpha = 0;
  bool sound_played = false;
};

// The keys and pads as read this pass: all released while the game is not in front. The list's
// own keys are read only while it is open or still holds the game's input after closing; its
// chord keys and the pads always.
struct PassInputs {
  bool focused = false;
  InputSnapshot down;
  bool list_keys_read = false;
};

// The list window's view of the list state and its last frame, kept between passes so that an
// untouched list costs no drawing and no allocation.
struct ListWindow {
  ListView view;
  std::vector<uint32_t> frame;  // what the window shows
  // The frame being made, set against `frame`: at the same place and size only what differs goes.
  std::vector<uint32_t> next_frame;
  std::vector<PixelRect> changed;  // where the last pushed frame differed from the one before
  std::vector<uint32_t> band;      // a frame's changed box, converted alone
  uint64_t boxed_frames = 0;       // frames converted only inside their changed box (for tests)
  int32_t shown_x = 0, shown_y = 0;
  uint32_t shown_width = 0, shown_height = 0;
  Stacking shown_stacking = Stacking::Topmost;
  bool shown = false;
  bool animating = false;  // the last drawing said something still moves
  bool released = true;    // nothing kept for the list since it was last closed
  // The settings selection as last drawn and the change instant of its last move: the highlight
  // slides only after a move, not after the list opens or the tab switches.
  uint32_t drawn_selection = 0;
  std::optional<Instant> selection_moved_at;
  // The opening the view was last filled for and the change instant of its last tab switch: the tab
  // indicator slides after a switch, not after a page change or the opening.
  Instant drawn_open{};
  std::optional<Instant> tab_switched_at;
};

struct RuntimeState {
  std::filesystem::path data_folder;
  ReportReceiver reports;
  GameReader* game = nullptr;  // statistics and saves; without one the completion tab knows nothing

  Settings settings;
  uint8_t language = 0;
  std::optional<std::filesystem::path> pack_folder;  // found once at start
  Pack catalogue;
  std::optional<IconCache> icons;  // <data folder>\icons first, then the pack's, then built in
  std::string key_text;  // the list key as shown

  ProgressMap progress;
  std::filesystem::path progress_path;
  bool first_run = false;
  // progress.txt was there but could not be read: every write of it looks at it again before
  // replacing it (settle_unreadable, through save_progress_checked, reset and restore).
  bool progress_unreadable = false;
  std::optional<Instant> quiet_import_deadline;
  // A failed save leaves the map unsaved; it is tried again at the next change and, so that an
  // unlock is not lost when no further report comes, after a growing pause.
  bool progress_dirty = false;
  Instant save_retry_at{};
  Duration save_retry_pause{};
  // A reset or restore whose save failed, as its note reads once the save is done.
  std::optional<ProgressNote> unsaved_note;

  std::deque<ToastRequest> toast_queue;
  std::optional<CurrentToast> toast;
  NotificationSound sound;
  std::optional<PcmSound> own_sound;  // the player's sound.wav, played in place of the look's

  WindowId game_window = 0;
  Instant last_window_search{};
  bool searched_once = false;
  bool windows_made = false;  // the overlay windows, made once the game window is first found
  FullScreenWatch full_screen;
  ClientArea client{};
  bool focused = false;

  PassInputs inputs;
  PassInputs previous_inputs;
  ListState list;
  // Progress or catalogue changed since the list last looked: its position is checked against the
  // tab's new length on the next pass, and only then.
  bool list_items_changed = true;
  bool input_hold = false;

  std::vector<WindowId> hidden_overlays;
  bool overlays_hidden = false;
  ListWindow list_window;
  // A toast dropped for a preview: its window is hidden unless the preview takes it over at once.
  bool toast_window_stale = false;

  SouvenirBook souvenirs;  // pictures of the game at unlocks (no worker: off for this start)

  std::optional<StatsSnapshot> stats;  // the latest the stats thread published
  Instant last_stats_check{};
  Duration stats_pause = std::chrono::seconds(2);  // before the next stats pass; grows while none finds tables
  Instant stats_pause_open{};                      // the list opening the pause was last reset for
  bool redraw = true;

  Instant pass_start{};
  Duration last_period{};
};

inline constexpr auto kQuietImportWindow = std::chrono::seconds(90);
inline constexpr auto kStatsPause = std::chrono::seconds(2);
inline constexpr auto kLongestStatsPause = std::chrono::seconds(30);
inline constexpr auto kWindowSearchInterval = std::chrono::seconds(3);
inline constexpr auto kFastPeriod = std::chrono::milliseconds(16);
inline constexpr auto kIdlePeriod = std::chrono::milliseconds(40);
inline constexpr auto kListOpenAnimation = std::chrono::milliseconds(300);
inline constexpr auto kListChangeAnimation = std::chrono::milliseconds(380);

// The start steps, in order; the state is ready for its first pass.
RuntimeState runtime_start(RuntimePlatform& platform, ReportReceiver reports, std::filesystem::path data_folder);

// The player's sound.wav from the data folder, else from the active pack's folder (a start step);
// one that cannot be read is logged and the look's sound plays.
void load_own_sound(RuntimeState& state, RuntimePlatform& platform);
// The sound for the current theme and volume: the player's own, or the look's synthesised one.
NotificationSound current_sound(const RuntimeState& state);

// Starts the souvenir thread and the book (a start step; tests with their own worker replace it).
void start_souvenirs(RuntimeState& state, RuntimePlatform& platform);

// One pass of the loop, sleep included; returns the period it paced itself to.
Duration runtime_pass(RuntimeState& state, RuntimePlatform& platform);

// The thread body: start, then passes forever.
[[noreturn]] void run_runtime(RuntimePlatform& platform, ReportReceiver reports, std::filesystem::path data_folder,
                              GameReader* game = nullptr);

// The save's date as the completion tab shows it: its UTC calendar date in the language's form,
// 1970-01-01 (in that form) for a time before the epoch.
std::string save_date_text(uint8_t language, int64_t unix_seconds);

// Toast queue: unlocks go to the back in order; a preview goes to the front and replaces any
// preview already waiting.
void queue_unlock_toast(RuntimeState& state, uint32_t id);
void queue_preview_toast(RuntimeState& state);
// The achievement a preview shows: the most recent unlock (on equal times the higher id), else the
// first catalogue entry that is not hidden, else the first, else 1.
uint32_t preview_achievement(const RuntimeState& state);
// Makes a request the current toast (the toast window step calls it when the area is usable).
void start_toast(RuntimeState& state, RuntimePlatform& platform, const ToastRequest& request);
// The whole life of a toast on screen: enter + hold + exit fade, in seconds.
float toast_life_seconds(const Settings& settings);

// A settings row changed from the list: writes config.ini, logs the row, and applies the
// consequences (language, catalogue, sound, key text). False when the row changed nothing.
bool apply_settings_change(RuntimeState& state, RuntimePlatform& platform, SettingsRow row, int delta);
// A captured list key or pad chord becomes the setting, is written and logged.
void set_list_key(RuntimeState& state, RuntimePlatform& platform, KeyChord chord);
void set_pad_chord(RuntimeState& state, RuntimePlatform& platform, PadChord chord);
// After a reset or restore the next burst of reports is imported quietly again.
void reenter_quiet_import(RuntimeState& state);
// Drops the current toast so that a queued preview shows at once.
void drop_current_toast(RuntimeState& state);

}  // namespace ach
