#pragma once
// The system's own record of unlocks: progress.txt in the data folder, merged from the game's reports,
// with reset (clear after taking a copy) and restore (bring back the newest copy). Runtime thread only.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ach {

inline constexpr uint32_t kMaxAchievementId = 4096;

struct AchievementProgress {
  uint8_t percent = 0;         // highest percent ever reported, 0..100
  uint64_t unlocked_unix = 0;  // 0 locked, 1 unlocked at an unknown time, else Unix seconds
  bool unlocked() const { return unlocked_unix != 0; }
  bool operator==(const AchievementProgress&) const = default;
};

// Ordered by id; ids 1..4096.
using ProgressMap = std::map<uint32_t, AchievementProgress>;

// The outcome of a save: empty error on success, else the first error met with its system text.
struct SaveResult {
  std::error_code error;
  std::string error_text;
  bool ok() const { return !error; }
  explicit operator bool() const { return ok(); }
};

// What one merged report did.
struct RecordResult {
  bool changed = false;     // percent or unlock time differs from before
  bool new_unlock = false;  // it went from locked to unlocked
  bool operator==(const RecordResult&) const = default;
};

// The settings note that a reset or restore asks for. Cleared, Restored, NothingToRestore and
// NothingToClear map to the language's reset_done, restore_done, restore_none and reset_empty texts,
// a Cleared or Restored whose save failed to reset_unsaved and restore_unsaved; CopyFailed shows
// `detail`, the path and the system error ("{}: {}"), which is not translated.
struct ProgressNote {
  enum class Kind { Cleared, CopyFailed, Restored, NothingToRestore, NothingToClear };
  Kind kind = Kind::NothingToRestore;
  std::string detail;
  // The new record is in memory but progress.txt could not be written: the save's system error
  // text. The runtime logs it and tries the save again as it does for an unlock.
  std::optional<std::string> save_error;
  bool operator==(const ProgressNote&) const = default;
};

// The language text id of a note ("reset_done", "restore_done", "restore_none", "reset_empty",
// "reset_unsaved", "restore_unsaved"); empty for CopyFailed, whose `detail` is shown as it is.
std::string_view note_text_id(const ProgressNote& note);

inline constexpr std::string_view kProgressFileName = "progress.txt";

// An absent, unreadable or undecodable file gives an empty map.
ProgressMap load_progress(const std::filesystem::path& path);

// progress.txt as the runtime finds it at start.
struct LoadedProgress {
  ProgressMap map;
  bool existed = false;     // false: a first run
  bool unreadable = false;  // there, but it could not be read or decoded, or nothing in it reads: the map is empty
};
// How often a progress.txt that is there but cannot be opened or read is tried at start: another
// program (a backup tool, a virus scanner, an editor) often holds it only for a moment.
struct ReadRetry {
  int attempts = 5;
  std::chrono::milliseconds pause{200};
};
LoadedProgress load_progress_file(const std::filesystem::path& path, ReadRetry retry = {});

// The rule for a progress.txt that could not be read at start (`unreadable` set), which holds for
// every write of it: before anything replaces that file it is looked at again. When it now loads,
// its entries are merged into `*merge_into` (its unlock times win), so nothing it held is lost;
// when it reads but does not decode, or there is nothing to merge into, its bytes are copied as
// they are to a free progress.unreadable-<now>.txt beside it, which the log names. Either way
// `unreadable` is cleared and true given. When it still cannot be read, false with that error: the
// file must not be replaced yet.
bool settle_unreadable(const std::filesystem::path& path, ProgressMap* merge_into, bool& unreadable,
                       uint64_t now_unix, std::error_code& error);
// save_progress after settle_unreadable merged into `map`; refused with its error while the file
// still cannot be read, so that it is tried again later rather than destroying what could not be
// read.
SaveResult save_progress_checked(const std::filesystem::path& path, ProgressMap& map, bool& unreadable,
                                 uint64_t now_unix);
// Line by line; lines that do not read are skipped, a later line for an id replaces an earlier one.
ProgressMap parse_progress(std::string_view text);
// The header line, then "id percent unlocked_unix" per entry that is not all zero, in id order.
std::string format_progress(const ProgressMap& map);
// Creates the parent folders, writes <path with extension tmp>, then renames it onto `path`. The file
// at `path` always holds either its old or its new complete content.
SaveResult save_progress(const std::filesystem::path& path, const ProgressMap& map);
// Merges one report received at wall-clock `now_unix` (0 when the clock failed).
RecordResult record_report(ProgressMap& map, uint32_t id, uint32_t percent, uint64_t now_unix);
// Writes the record in memory (what the player has, unlocks whose save failed included) to
// progress.backup-<now>.txt, then clears and saves the map. A record with no entries is not copied
// (NothingToClear). A progress.txt unreadable at start is settled first (settle_unreadable, merged
// into the copy); while it still cannot be read, or when the copy fails, nothing is reset and the
// note carries the path and the error. A copy never replaces another one: when that name is taken,
// or would not sort after the copies already there (a second reset in the same second, a clock that
// reads 0 or went back), the copy gets the next name that does, so that restore still brings back
// the copy made last. A failed save of the cleared record is in the note's save_error.
ProgressNote reset_progress(const std::filesystem::path& data_folder, ProgressMap& map, bool& unreadable,
                            uint64_t now_unix);
ProgressNote reset_progress(const std::filesystem::path& data_folder, ProgressMap& map, uint64_t now_unix);
ProgressNote reset_progress(const std::filesystem::path& data_folder, ProgressMap& map);
// Brings back the copy whose name sorts last and saves it as progress.txt. A progress.txt unreadable
// at start is first kept aside byte for byte (settle_unreadable, nothing merged: the copy replaces
// the record on purpose); while it still cannot be read nothing is brought back and the note
// carries the path and the error. A failed save is in the note's save_error.
ProgressNote restore_progress(const std::filesystem::path& data_folder, ProgressMap& map, bool& unreadable,
                              uint64_t now_unix);
ProgressNote restore_progress(const std::filesystem::path& data_folder, ProgressMap& map);
// True when the record has an entry that format_progress writes (a percent or an unlock).
bool has_entries(const ProgressMap& map);
std::size_t count_unlocked(const ProgressMap& map);

// The file name a new copy gets among the copies `existing` (names of the data folder that restore
// would consider): "progress.backup-<now>.txt" when that sorts after all of them, else the newest
// copy's seconds plus one, else the newest copy's name with "_1" before ".txt".
std::string next_backup_name(const std::vector<std::string>& existing, uint64_t now_unix);

// Whole seconds since the Unix epoch by the wall clock, 0 before the epoch.
uint64_t unix_now();

}  // namespace ach
