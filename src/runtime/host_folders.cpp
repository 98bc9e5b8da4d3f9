/*
 * Lists where the host programs may keep the game's saves, without checking that the folders
 * exist.
 */
#include "runtime/host_folders.h"

#include "base/utf.h"

namespace ach {

std::vector<std::filesystem::path> host_data_folders(const EnvFn& env) {
  std::vector<std::filesystem::path> out;
  // A set variable adds to the defaults below and does not replace them, but its folder comes
  // earlier in the list.
  for (const char* name : {"QUON_DATA_DIR", "FENWY_DATA_DIR", "TOLVEK_DATA_DIR", "MIRELAN_DATA_DIR", "PRUV_DATA_DIR"})
    if (auto v = trim_host_value(env(name))) out.push_back(path_from_utf8(*v));
  std::filesystem::path local = local_app_data(env);
  out.push_back(local / "quon" / "data");
  out.push_back(local / "fenwy" / "data");
  out.push_back(local / "Dunmoral" / "data");
  out.push_back(local / "mirelan");
  return out;
}

std::filesystem::path save_folder_candidate(const std::filesystem::path& host_data_folder) {
  return host_data_folder / "7952987A" / "saves";
}

std::vector<std::filesystem::path> save_roots(const EnvFn& env) {
  std::vector<std::filesystem::path> roots = host_data_folders(env);
  // Rewritten in place, so order and duplicates carry over: D:\q becomes D:\q\7952987A\saves.
  for (auto& folder : roots) folder = save_folder_candidate(folder);
  return roots;
}

}  // namespace ach
