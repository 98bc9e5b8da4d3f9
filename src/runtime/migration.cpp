#include "runtime/migration.h"

#include <string>
#include <system_error>
#include <vector>

#include "base/fmt.h"
#include "progress/file_ops.h"

namespace ach {
namespace fs = std::filesystem;

namespace {

// "Exists" as far as its metadata can be read: an unreadable entry counts as absent.
bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::status(p, ec));
}

// Each copy goes through "<name>.tmp" and a rename, so that a start cut short (the game killed or
// crashing during the copy) never leaves a partial file. A partial progress.txt would be taken for
// the real one and stop migration for good.
// A copy that fails is logged and the migration goes on: what did come over is kept, and the
// source stays for a later look.
void copy_over(const fs::path& from, const fs::path& to, CopyMode mode, const LogFn& log) {
  fs::path tmp = to;
  tmp += ".tmp";
  std::error_code ec = copy_file_through(from, to, tmp, mode);
  if (ec && log) log(format("could not copy {} to {}: {}", path_text(from), path_text(to), error_text(ec)));
}

void copy_if_missing(const fs::path& from, const fs::path& to, const LogFn& log) {
  if (present(from) && !present(to)) copy_over(from, to, CopyMode::KeepExisting, log);
}

}  // namespace

bool same_path_components(const fs::path& a, const fs::path& b) {
  // The components that name something: an empty one (a trailing separator) names nothing, nor
  // does "." after the first place.
  auto parts = [](const fs::path& p) {
    std::vector<fs::path::string_type> out;
    for (const auto& e : p) {
      const auto& n = e.native();
      if (n.empty() || (!out.empty() && n == fs::path::string_type(1, '.'))) continue;
      out.push_back(n);
    }
    return out;
  };
  // "\" and "/" are one root; "c:" and "C:" one drive.
  auto same_part = [](const fs::path::string_type& x, const fs::path::string_type& y) {
    auto is_sep = [](auto c) { return c == '/' || c == fs::path::preferred_separator; };
    if (x.size() == 1 && y.size() == 1 && is_sep(x[0]) && is_sep(y[0])) return true;
    if (x.size() == 2 && y.size() == 2 && x[1] == ':' && y[1] == ':') {
      auto up = [](auto c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
      return up(x[0]) == up(y[0]);
    }
    return x == y;
  };
  auto pa = parts(a), pb = parts(b);
  if (pa.size() != pb.size()) return false;
  for (std::size_t i = 0; i < pa.size(); ++i)
    if (!same_part(pa[i], pb[i])) return false;
  return true;
}

std::optional<fs::path> migrate_data_folder(const fs::path& data_folder, const fs::path& local_app_data,
                                            const LogFn& log) {
  if (present(data_folder / "progress.txt")) return std::nullopt;
  std::optional<fs::path> source;
  for (fs::path candidate : {local_app_data / "quon" / "achievements", local_app_data / "mirelan" / "Achievements"}) {
    if (same_path_components(candidate, data_folder)) continue;
    if (present(candidate / "progress.txt")) {
      source = candidate;
      break;
    }
  }
  if (!source) return std::nullopt;

  std::error_code ec;
  fs::create_directories(data_folder / "icons", ec);
  copy_if_missing(*source / "config.ini", data_folder / "config.ini", log);
  fs::directory_iterator it(*source / "icons", ec);
  if (!ec) {
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      std::error_code type_ec;
      if (it->is_regular_file(type_ec))
        copy_over(it->path(), data_folder / "icons" / it->path().filename(), CopyMode::Replace, log);
    }
  }
  // Last: its presence is what marks the migration as done.
  copy_if_missing(*source / "progress.txt", data_folder / "progress.txt", log);
  if (log) log(format("moved progress, settings and own icons over from {}", path_text(*source)));
  return source;
}

}  // namespace ach
