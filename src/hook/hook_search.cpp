#include "hook/hook_search.h"

#include <algorithm>

#include "base/fmt.h"

namespace ach {

namespace {

constexpr uint64_t give_up_ms = 600'000;
constexpr uint32_t fast_pass_ms = 200;
constexpr uint32_t slow_pass_ms = 1000;
constexpr int fast_passes = 50;
constexpr uint32_t bind_poll_ms = 50;

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool has_game_mark(std::string_view lower_name) {
  return contains(lower_name, "-image-") || lower_name.starts_with("game_") || lower_name.ends_with(".exe");
}

bool has_exe_extension(std::string_view path) {
  std::size_t sep = path.find_last_of("\\/");
  std::string_view file = sep == std::string_view::npos ? path : path.substr(sep + 1);
  std::size_t dot = file.rfind('.');
  return dot != std::string_view::npos && ascii_lower(file.substr(dot + 1)) == "exe";
}

bool both_found(const std::optional<std::vector<ImportSlot>>& slots) {
  return slots && slots->size() == 2 && (*slots)[0].found && (*slots)[1].found;
}

}  // namespace

bool system_module_path(std::string_view path) { return contains(ascii_lower(path), "\\windows\\"); }

int module_rank(const ModuleInfo& m) {
  std::string name = ascii_lower(m.name);
  if (contains(name, "-image-")) return 0;
  if (name.starts_with("game_") || name.ends_with(".exe")) return 1;
  return system_module_path(m.path) ? 3 : 2;
}

bool module_searched(const ModuleInfo& m) {
  std::string name = ascii_lower(m.name);
  if (name.starts_with("libhttpclient")) return false;
  if (system_module_path(m.path) && !has_game_mark(name)) return false;
  return true;
}

std::vector<ModuleInfo> search_order(std::vector<ModuleInfo> modules) {
  std::stable_sort(modules.begin(), modules.end(),
                   [](const ModuleInfo& a, const ModuleInfo& b) { return module_rank(a) < module_rank(b); });
  std::erase_if(modules, [](const ModuleInfo& m) { return !module_searched(m); });
  return modules;
}

std::optional<std::vector<ImportSlot>> find_body_slots(const ImageReader& reader) {
  return find_import_slots(reader, http_library_name, body_function_names);
}

bool HookSearch::timed_out() { return p_.now_ms() - start_ms_ > give_up_ms; }

std::optional<std::vector<ImportSlot>> HookSearch::search_file(const std::string& path, bool& readable) {
  auto bytes = p_.read_file(path);
  readable = bytes.has_value();
  if (!bytes) return std::nullopt;
  FileImageReader file(std::move(*bytes));
  auto slots = find_body_slots(file);
  if (!slots) examined_.insert(path);
  return slots;
}

std::optional<ChosenModule> HookSearch::search_modules() {
  for (const ModuleInfo& m : search_order(p_.modules())) {
    std::optional<std::vector<ImportSlot>> slots;
    if (auto image = p_.memory_image(m.base)) slots = find_body_slots(*image);
    if (!slots && !m.path.empty() && !examined_.contains(m.path)) {
      bool readable = false;
      slots = search_file(m.path, readable);
      if (!readable) continue;
    }
    if (!both_found(slots)) continue;
    ChosenModule chosen{m, {(*slots)[0].slot_rva, (*slots)[1].slot_rva}};
    log(format("{} imports {} (slots +{:#x}, +{:#x})", m.name, http_library_name, chosen.slot_rva[0],
               chosen.slot_rva[1]));
    return chosen;
  }
  return std::nullopt;
}

std::optional<ChosenModule> HookSearch::search_game_folders() {
  std::optional<ModuleInfo> image_module;
  for (ModuleInfo& m : p_.modules()) {
    if (contains(ascii_lower(m.name), "-image-")) {
      image_module = std::move(m);
      break;
    }
  }
  if (!image_module) return std::nullopt;

  std::vector<std::string> folders;
  for (const char* var : {"QUON_GAME_DIR", "FENWY_GAME_DIR", "MIRELAN_GAME_DIR"})
    if (auto v = p_.env(var)) folders.push_back(std::move(*v));
  if (auto f = p_.argument_file_folder()) folders.push_back(std::move(*f));
  if (auto f = p_.current_folder()) folders.push_back(std::move(*f));

  for (const std::string& folder : folders) {
    for (const std::string& path : p_.list_folder(folder)) {
      if (!has_exe_extension(path) || examined_.contains(path)) continue;
      bool readable = false;
      auto slots = search_file(path, readable);
      if (!both_found(slots)) continue;
      ChosenModule chosen{*image_module, {(*slots)[0].slot_rva, (*slots)[1].slot_rva}};
      log(format("{} imports {} (slots +{:#x}, +{:#x}), mapped as {}", path, http_library_name, chosen.slot_rva[0],
                 chosen.slot_rva[1], image_module->name));
      return chosen;
    }
  }
  return std::nullopt;
}

std::optional<ChosenModule> HookSearch::search_pass() {
  if (auto chosen = search_modules()) return chosen;
  return search_game_folders();
}

bool HookSearch::slots_bound(const ChosenModule& chosen) {
  for (uint32_t rva : chosen.slot_rva) {
    auto target = p_.read_pointer(chosen.module.base + rva);
    if (!target) return false;
    MemoryFacts facts = p_.query_memory(*target);
    if (!live_code(facts) || facts.allocation_base == chosen.module.base) return false;
  }
  return true;
}

bool exported_at(ProcessMemory& memory, uint64_t address, const MemoryFacts& facts, std::string_view name) {
  if (!facts.committed) return false;
  auto image = memory.memory_image(facts.allocation_base);
  if (!image) return false;
  auto rva = find_export(*image, name);
  return rva && facts.allocation_base + *rva == address;
}

HookEnd HookSearch::run() {
  start_ms_ = p_.now_ms();
  int passes = 0;
  std::optional<ChosenModule> chosen;
  for (;;) {
    chosen = search_pass();
    if (chosen) break;
    if (timed_out()) {
      log(format("no module imports {}: not a game this mod knows, nothing changed", http_library_name));
      return HookEnd::no_module;
    }
    ++passes;
    p_.sleep_ms(passes < fast_passes ? fast_pass_ms : slow_pass_ms);
  }

  while (!slots_bound(*chosen)) {
    if (timed_out()) {
      log("libHttpClient imports never bound: nothing changed");
      return HookEnd::never_bound;
    }
    p_.sleep_ms(bind_poll_ms);
  }

  const uint64_t slot[2] = {chosen->module.base + chosen->slot_rva[0], chosen->module.base + chosen->slot_rva[1]};
  uint64_t target[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    auto value = p_.read_pointer(slot[i]);
    if (!value || !exported_at(p_, *value, p_.query_memory(*value), body_function_names[i])) {
      log(format("{} is already taken by another mod: Achievements stays off. Take the other achievements mod out "
                 "of mods\\ to use this one.",
                 body_function_names[i]));
      return HookEnd::taken_by_other_mod;
    }
    target[i] = *value;
  }

  // The detours must find their targets the moment a slot changes.
  p_.set_saved_targets(target[0], target[1]);
  auto old_bytes = p_.swap_slot(slot[0], p_.bytes_detour());
  std::optional<uint64_t> old_string;
  if (old_bytes) old_string = p_.swap_slot(slot[1], p_.string_detour());
  if (!old_bytes || !old_string) {
    if (old_bytes) p_.swap_slot(slot[0], *old_bytes);
    log("could not write the import slots; nothing changed");
    return HookEnd::write_failed;
  }
  p_.set_saved_targets(*old_bytes, *old_string);
  log(format("reading achievement reports from {} (base {:#x})", chosen->module.name, chosen->module.base));
  return HookEnd::written;
}

}  // namespace ach
