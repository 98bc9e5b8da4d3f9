#pragma once
// Where every file of the overlay lives, and the environment it is chosen from.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ach {

// Reads one environment variable: its value, or nothing when it is unset or not valid Unicode.
// The DLL reads the process environment (process_env); tests pass a map.
using EnvFn = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment through GetEnvironmentVariableW (Windows build only); a value holding
// unpaired UTF-16 surrogates counts as unset.
std::optional<std::string> process_env(std::string_view name);

// A host program's variable cleaned up: white space, then double quotes, then white space again
// stripped from both ends; nothing when the variable is unset or nothing is left.
std::optional<std::string> trim_host_value(std::optional<std::string> value);

// LOCALAPPDATA as it is, or "." (the current folder) when unset.
std::filesystem::path local_app_data(const EnvFn& env);

struct DataFolder {
  std::filesystem::path path;
  // How it was chosen: "ACH_DIR", "QUON_DATA_DIR" or "QUON_DATA_DIR not set".
  std::string label;
};

// ACH_DIR verbatim (even empty); else <trimmed QUON_DATA_DIR>\achievements; else
// <LOCALAPPDATA>\quon\achievements.
DataFolder resolve_data_folder(const EnvFn& env);

}  // namespace ach
