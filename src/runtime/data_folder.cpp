/*
 * Chooses the data folder from variables read through the given EnvFn, the first usable one
 * winning.
 */
#include "runtime/data_folder.h"

#include "base/utf.h"

namespace ach {

std::optional<std::string> trim_host_value(std::optional<std::string> value) {
  if (!value) return std::nullopt;
  // v only views value's buffer, so the result is copied out before value goes away.
  std::string_view v = trim_unicode_space(*value);
  while (!v.empty() && v.front() == '"') v.remove_prefix(1);
  while (!v.empty() && v.back() == '"') v.remove_suffix(1);
  v = trim_unicode_space(v);
  if (v.empty()) return std::nullopt;
  return std::string(v);
}

std::filesystem::path local_app_data(const EnvFn& env) {
  if (auto v = env("LOCALAPPDATA")) return path_from_utf8(*v);
  return std::filesystem::path(".");
}

DataFolder resolve_data_folder(const EnvFn& env) {
  // Not passed through trim_host_value, so a set but empty ACH_DIR still wins and gives an empty
  // path.
  if (auto dir = env("ACH_DIR")) return {path_from_utf8(*dir), "ACH_DIR"};
  if (auto quon = trim_host_value(env("QUON_DATA_DIR"))) return {path_from_utf8(*quon) / "achievements", "QUON_DATA_DIR"};
  return {local_app_data(env) / "quon" / "achievements", "QUON_DATA_DIR not set"};
}

}  // namespace ach
