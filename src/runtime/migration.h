#pragma once
// First start in a new data folder: progress, settings and own icons come over from an older one.
#include <filesystem>
#include <optional>

#include "base/log.h"

namespace ach {

// Equal when their components are, so "a\b" and "a\b\" (or "a\\b") are one folder.
bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b);

// Does nothing when <data folder>\progress.txt exists. Otherwise the first of
// <local>\quon\achievements and <local>\mirelan\Achievements that is not the data folder itself
// and holds a progress.txt is the source: config.ini and progress.txt are copied when missing
// here, every entry of its icons folder is copied over whatever has its name. A copy that fails
// is logged ("could not copy <from> to <to>: <reason>") and the rest goes on; the source is never
// changed. Gives the source when one was used (and logs it).
std::optional<std::filesystem::path> migrate_data_folder(const std::filesystem::path& data_folder,
                                                         const std::filesystem::path& local_app_data,
                                                         const LogFn& log);

}  // namespace ach
