#include "progress/progress_store.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "base/fmt.h"
#include "base/log.h"
#include "base/utf.h"
#include "progress/file_ops.h"
#include "progress/text_file.h"

namespace ach {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "# id percent unlocked_unix\n";
constexpr std::string_view kBackupPrefix = "progress.backup-";
constexpr std::string_view kBackupSuffix = ".txt";

// An unsigned decimal that fits 64 bits, with an optional leading "+".
std::optional<uint64_t> read_number(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  for (char c : token)
    if (c < '0' || c > '9') return std::nullopt;
  uint64_t v = 0;
  auto r = std::from_chars(token.data(), token.data() + token.size(), v);
  if (r.ec != std::errc() || r.ptr != token.data() + token.size()) return std::nullopt;
  return v;
}

void parse_line(std::string_view line, ProgressMap& map) {
  line = trim_unicode_space(line);
  if (line.empty() || line.front() == '#') return;
  uint64_t nums[3];
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t j = i;
    std::size_t start = i;
    // Skip a run of white space.
    while (j < line.size()) {
      std::size_t k = j;
      if (!is_unicode_space(utf8_next(line, k))) break;
      j = k;
    }
    start = j;
    while (j < line.size()) {
      std::size_t k = j;
      if (is_unicode_space(utf8_next(line, k))) break;
      j = k;
    }
    if (j > start) {
      if (auto n = read_number(line.substr(start, j - start))) {
        if (count == 3) return;  // four or more numbers: not a line of ours
        nums[count++] = *n;
      }
    }
    i = j;
  }
  if (count != 2 && count != 3) return;
  uint64_t id = nums[0];
  if (id < 1 || id > kMaxAchievementId) return;
  uint64_t p = nums[1];
  AchievementProgress e;
  e.percent = static_cast<uint8_t>(std::min<uint64_t>(p, 100));
  e.unlocked_unix = count == 3 ? nums[2] : 0;
  if (p >= 100 && e.unlocked_unix == 0) e.unlocked_unix = 1;
  map[static_cast<uint32_t>(id)] = e;
}

// Calls f with each line of the text, split at '\n' (the last one may end without it).
template <typename F>
void each_line(std::string_view text, const F& f) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    f(text.substr(pos, end - pos));
    pos = end + 1;
  }
}

// The names restore considers: valid Unicode, at least 16 bytes, "progress.backup-" ... ".txt".
// Nothing when the folder cannot be listed.
std::optional<std::vector<std::string>> backup_names(const fs::path& data_folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(data_folder, ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    auto name = file_name_utf8(it->path());
    if (!name || name->size() < 16) continue;
    if (!name->starts_with(kBackupPrefix) || !name->ends_with(kBackupSuffix)) continue;
    names.push_back(std::move(*name));
  }
  if (ec) return std::nullopt;
  return names;
}

// The file's entries under the map's: an entry's percent is the higher of the two, and an unlock the
// file recorded keeps its time, having been recorded first.
void merge_under(ProgressMap& map, const ProgressMap& file) {
  for (const auto& [id, kept] : file) {
    AchievementProgress& e = map[id];
    e.percent = std::max(e.percent, kept.percent);
    if (kept.unlocked_unix != 0) e.unlocked_unix = kept.unlocked_unix;
  }
}

// Keeps `bytes`, the file's as they were read, beside `from` under "<stem>-<now>.txt", or
// "<stem>-<now>_<n>.txt" when that is taken; never over an existing file. They are written once, to
// a temporary file that then takes the first free name. Gives the name used.
std::optional<fs::path> keep_copy_aside(const fs::path& from, std::string_view bytes, std::string_view stem,
                                        uint64_t now_unix, std::error_code& ec) {
  const fs::path folder = from.parent_path();
  const fs::path tmp = folder / format("{}.tmp", stem);
  ec = write_file_flushed(tmp, bytes);
  for (int n = 0; !ec && n < 100; ++n) {
    const std::string name = n == 0 ? format("{}-{}.txt", stem, now_unix) : format("{}-{}_{}.txt", stem, now_unix, n);
    const fs::path to = folder / name;
    ec = rename_no_replace(tmp, to);
    if (!ec) return to;
    std::error_code st;
    if (fs::exists(to, st)) ec.clear();  // the name is taken: try the next one
  }
  if (!ec) ec = std::make_error_code(std::errc::file_exists);
  std::error_code ignored;
  fs::remove(tmp, ignored);
  return std::nullopt;
}

}  // namespace

ProgressMap parse_progress(std::string_view text) {
  ProgressMap map;
  each_line(text, [&](std::string_view line) { parse_line(line, map); });
  return map;
}

namespace {

// The record in a file's bytes, or nothing when they are not one: undecodable text, or text with
// lines in it of which none reads as an entry (a file saved in another encoding, or damaged). An
// empty file or one with only comments is an empty record.
std::optional<ProgressMap> read_record(std::string_view bytes) {
  std::optional<std::string> text = decode_text_bytes(bytes);
  if (!text) return std::nullopt;
  ProgressMap map = parse_progress(*text);
  if (map.empty()) {
    bool content = false;
    each_line(*text, [&](std::string_view line) {
      const std::size_t first = line.find_first_not_of(" \t\r\v\f");
      content = content || (first != std::string_view::npos && line[first] != '#');
    });
    if (content) return std::nullopt;
  }
  return map;
}

}  // namespace

ProgressMap load_progress(const fs::path& path) {
  try {
    auto text = read_text_file(path);
    if (!text) return {};
    return parse_progress(*text);
  } catch (...) {
    return {};
  }
}

LoadedProgress load_progress_file(const fs::path& path, ReadRetry retry) {
  LoadedProgress out;
  std::error_code ec;
  out.existed = fs::status(path, ec).type() != fs::file_type::not_found;
  if (!out.existed) return out;
  try {
    std::optional<std::string> bytes;
    for (int attempt = 0; attempt < std::max(retry.attempts, 1); ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(retry.pause);
      bytes = read_file_bytes(path, ec);
      if (bytes) break;
      std::error_code st;
      if (fs::status(path, st).type() == fs::file_type::not_found) {
        out.existed = false;  // removed in the meantime
        return out;
      }
    }
    std::optional<ProgressMap> record;
    if (bytes) record = read_record(*bytes);
    if (!record) {
      out.unreadable = true;
      return out;
    }
    out.map = std::move(*record);
  } catch (...) {
    out.map.clear();
    out.unreadable = true;
  }
  return out;
}

bool settle_unreadable(const fs::path& path, ProgressMap* merge_into, bool& unreadable, uint64_t now_unix,
                       std::error_code& error) {
  error.clear();
  if (!unreadable) return true;
  try {
    if (fs::status(path, error).type() == fs::file_type::not_found) {
      error.clear();
      unreadable = false;  // gone: nothing left to lose
    } else if (auto bytes = read_file_bytes(path, error)) {
      std::optional<ProgressMap> record;
      if (merge_into) record = read_record(*bytes);
      if (record) {
        merge_under(*merge_into, *record);
        unreadable = false;
      } else if (auto kept = keep_copy_aside(path, *bytes, "progress.unreadable", now_unix, error)) {
        write_log(format("could not read progress, kept it as {}", path_text(*kept)));
        unreadable = false;
      }
    }
    if (unreadable && !error) error = std::make_error_code(std::errc::io_error);
  } catch (...) {
    error = std::make_error_code(std::errc::not_enough_memory);
  }
  return !unreadable;
}

SaveResult save_progress_checked(const fs::path& path, ProgressMap& map, bool& unreadable, uint64_t now_unix) {
  std::error_code ec;
  if (!settle_unreadable(path, &map, unreadable, now_unix, ec)) {
    SaveResult refused;
    refused.error = ec;
    refused.error_text = error_text(ec);
    return refused;
  }
  return save_progress(path, map);
}

std::string format_progress(const ProgressMap& map) {
  std::string out(kHeader);
  for (const auto& [id, e] : map) {
    if (e.percent == 0 && e.unlocked_unix == 0) continue;
    out += format("{} {} {}\n", id, static_cast<unsigned>(e.percent), e.unlocked_unix);
  }
  return out;
}

SaveResult save_progress(const fs::path& path, const ProgressMap& map) {
  SaveResult result;
  auto fail = [&](std::error_code ec) {
    result.error = ec;
    result.error_text = error_text(ec);
    return result;
  };
  try {
    fs::path parent = path.parent_path();
    if (!parent.empty()) {
      std::error_code ec;
      fs::create_directories(parent, ec);
      if (ec) return fail(ec);
    }
    fs::path tmp = path;
    tmp.replace_extension("tmp");
    if (auto ec = write_file_atomic(path, format_progress(map), tmp)) return fail(ec);
    return result;
  } catch (...) {
    return fail(std::make_error_code(std::errc::not_enough_memory));
  }
}

RecordResult record_report(ProgressMap& map, uint32_t id, uint32_t percent, uint64_t now_unix) {
  if (id < 1 || id > kMaxAchievementId) return {};
  AchievementProgress& e = map[id];
  const AchievementProgress before = e;
  e.percent = std::max<uint8_t>(e.percent, static_cast<uint8_t>(std::min<uint32_t>(percent, 100)));
  RecordResult r;
  if (percent >= 100 && e.unlocked_unix == 0) {
    e.unlocked_unix = now_unix != 0 ? now_unix : 1;
    r.new_unlock = true;
  }
  r.changed = !(e == before);
  return r;
}

std::string next_backup_name(const std::vector<std::string>& existing, uint64_t now_unix) {
  std::string name = format("progress.backup-{}.txt", now_unix);
  auto newest = std::max_element(existing.begin(), existing.end());
  if (newest == existing.end() || name > *newest) return name;
  // One of ours ("progress.backup-<seconds>.txt", no leading zero): a second later has as many
  // digits unless they are all nines.
  const std::string_view digits =
      std::string_view(*newest).substr(kBackupPrefix.size(), newest->size() - kBackupPrefix.size() - kBackupSuffix.size());
  if (auto secs = read_number(digits);
      secs && digits.front() != '+' && (digits.size() == 1 || digits.front() != '0') && *secs != UINT64_MAX) {
    name = format("progress.backup-{}.txt", *secs + 1);
    if (name.size() == newest->size()) return name;
  }
  // "_" sorts after the "." that ends the newest name's stem.
  return newest->substr(0, newest->size() - kBackupSuffix.size()) + "_1.txt";
}

namespace {

std::optional<std::string> save_error_of(const SaveResult& saved) {
  if (saved.ok()) return std::nullopt;
  return saved.error_text;
}

}  // namespace

bool has_entries(const ProgressMap& map) {
  return std::any_of(map.begin(), map.end(),
                     [](const auto& kv) { return kv.second.percent != 0 || kv.second.unlocked_unix != 0; });
}

ProgressNote reset_progress(const fs::path& data_folder, ProgressMap& map, bool& unreadable, uint64_t now_unix) {
  const fs::path progress = data_folder / kProgressFileName;
  std::error_code ec;
  // What a file unreadable at start holds now belongs in the copy; while it cannot be read, the
  // copy would miss it and the cleared record must not replace it.
  if (!settle_unreadable(progress, &map, unreadable, now_unix, ec)) {
    std::string text = error_text(ec);
    write_log(format("could not read progress, nothing reset: {}", text));
    return {ProgressNote::Kind::CopyFailed, format("{}: {}", path_text(progress), text), std::nullopt};
  }
  if (!has_entries(map)) {
    // Nothing to keep: an empty copy would only hide the real one from restore.
    map.clear();
    SaveResult saved = save_progress(progress, map);
    write_log("progress reset: nothing recorded, no copy made");
    return {ProgressNote::Kind::NothingToClear, {}, save_error_of(saved)};
  }
  const std::string name = next_backup_name(backup_names(data_folder).value_or(std::vector<std::string>{}), now_unix);
  const fs::path backup = data_folder / path_from_utf8(name);
  // The copy is the record in memory: unlocks whose save had failed are in it too. It goes through
  // a temporary file so that a reset cut short never leaves a partial copy for restore to bring back.
  if (auto err = write_file_atomic(backup, format_progress(map), data_folder / "progress.backup.tmp",
                                   CopyMode::KeepExisting)) {
    std::string text = error_text(err);
    write_log(format("could not copy progress, nothing reset: {}", text));
    return {ProgressNote::Kind::CopyFailed, format("{}: {}", path_text(backup), text), std::nullopt};
  }
  map.clear();
  SaveResult saved = save_progress(progress, map);
  write_log(format("progress reset, copy in {}", path_text(backup)));
  return {ProgressNote::Kind::Cleared, {}, save_error_of(saved)};
}

ProgressNote reset_progress(const fs::path& data_folder, ProgressMap& map, uint64_t now_unix) {
  bool unreadable = false;
  return reset_progress(data_folder, map, unreadable, now_unix);
}

ProgressNote reset_progress(const fs::path& data_folder, ProgressMap& map) {
  return reset_progress(data_folder, map, unix_now());
}

ProgressNote restore_progress(const fs::path& data_folder, ProgressMap& map, bool& unreadable, uint64_t now_unix) {
  const ProgressNote none{ProgressNote::Kind::NothingToRestore, {}, std::nullopt};
  auto listed = backup_names(data_folder);
  if (!listed || listed->empty()) return none;
  const std::vector<std::string>& names = *listed;
  // Byte order of the names: copies made by the system have ten-digit seconds and sort by time.
  const std::string& last = *std::max_element(names.begin(), names.end());
  const fs::path chosen = data_folder / path_from_utf8(last);
  auto text = read_text_file(chosen);
  if (!text) return none;
  const fs::path progress = data_folder / kProgressFileName;
  std::error_code ec;
  if (!settle_unreadable(progress, nullptr, unreadable, now_unix, ec)) {
    std::string err = error_text(ec);
    write_log(format("could not read progress, nothing brought back: {}", err));
    return {ProgressNote::Kind::CopyFailed, format("{}: {}", path_text(progress), err), std::nullopt};
  }
  map = parse_progress(*text);
  SaveResult saved = save_progress(progress, map);
  write_log(format("progress brought back from {}", path_text(chosen)));
  return {ProgressNote::Kind::Restored, {}, save_error_of(saved)};
}

ProgressNote restore_progress(const fs::path& data_folder, ProgressMap& map) {
  bool unreadable = false;
  return restore_progress(data_folder, map, unreadable, unix_now());
}

std::string_view note_text_id(const ProgressNote& note) {
  const bool unsaved = note.save_error.has_value();
  switch (note.kind) {
    case ProgressNote::Kind::Cleared: return unsaved ? "reset_unsaved" : "reset_done";
    case ProgressNote::Kind::Restored: return unsaved ? "restore_unsaved" : "restore_done";
    case ProgressNote::Kind::NothingToRestore: return "restore_none";
    case ProgressNote::Kind::NothingToClear: return "reset_empty";
    case ProgressNote::Kind::CopyFailed: break;
  }
  return {};
}

std::size_t count_unlocked(const ProgressMap& map) {
  return static_cast<std::size_t>(
      std::count_if(map.begin(), map.end(), [](const auto& kv) { return kv.second.unlocked(); }));
}

uint64_t unix_now() {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
  return secs < 0 ? 0 : static_cast<uint64_t>(secs);
}

}  // namespace ach
