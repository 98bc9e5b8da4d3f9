#pragma once
// The host programs' data folders, under which the game's saves are looked for.
#include <filesystem>
#include <vector>

#include "runtime/data_folder.h"

namespace ach {

// In order: the trimmed QUON_, FENWY_, TOLVEK_, MIRELAN_ and PRUV_DATA_DIR that are set, then
// <LOCALAPPDATA>\quon\data, \fenwy\data, \Dunmoral\data and \mirelan. Read afresh on every call.
std::vector<std::filesystem::path> host_data_folders(const EnvFn& env);

// <host data folder>\7952987A\saves
std::filesystem::path save_folder_candidate(const std::filesystem::path& host_data_folder);

// The save folder candidates of every host data folder, in their order: where the save reader looks.
std::vector<std::filesystem::path> save_roots(const EnvFn& env);

}  // namespace ach
