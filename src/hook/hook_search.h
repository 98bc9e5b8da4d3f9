#pragma once
// The hook thread's work over a small platform seam: which module imports the HTTP body functions,
// waiting for the loader to bind them, refusing slots another mod already took, and the write.
// The Windows shell supplies the platform; tests supply a fake one with a fake clock.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/log.h"
#include "hook/pe_image.h"

namespace ach {

inline constexpr std::string_view http_library_name = "libHttpClient.GDK.dll";
inline constexpr std::string_view body_bytes_name = "HCHttpCallRequestSetRequestBodyBytes";
inline constexpr std::string_view body_string_name = "HCHttpCallRequestSetRequestBodyString";
inline constexpr std::string_view body_function_names[2] = {body_bytes_name, body_string_name};

// 0 for "-image-" modules, 1 for "game_*" and "*.exe", 2 for the rest, 3 for the rest under \windows\.
int module_rank(const ModuleInfo& m);
// A module under the system folder: its lower-cased path holds a "windows" folder.
bool system_module_path(std::string_view path);
// False for the HTTP library itself and for system modules without a game mark.
bool module_searched(const ModuleInfo& m);
// The modules a search pass walks, in the order it walks them (stable by rank).
std::vector<ModuleInfo> search_order(std::vector<ModuleInfo> modules);

struct MemoryFacts {
  bool committed = false;
  bool executable = false;  // any of the four execute protections
  bool guard = false;
  uint64_t allocation_base = 0;
};

// This process's modules and memory as the redirections see them: read without faulting, and one
// pointer-sized slot written at a time. The hook thread and the game input hold share it.
class ProcessMemory {
 public:
  virtual ~ProcessMemory() = default;
  // The process's modules in enumeration order (at most 2048).
  virtual std::vector<ModuleInfo> modules() = 0;
  // A reader over a loaded image's memory at `base`; never faults.
  virtual std::unique_ptr<ImageReader> memory_image(uint64_t base) = 0;
  // The pointer-sized value at an address of this process, read without faulting.
  virtual std::optional<uint64_t> read_pointer(uint64_t address) = 0;
  virtual MemoryFacts query_memory(uint64_t address) = 0;
  // Writes one import slot; gives the value it held, or nothing when it could not be written.
  virtual std::optional<uint64_t> swap_slot(uint64_t slot, uint64_t value) = 0;
};

// Committed, executable memory that is not a guard page: where a bound slot leads.
inline bool live_code(const MemoryFacts& f) { return f.committed && f.executable && !f.guard; }

// Whether `address`, whose memory `facts` describe, is the export `name` of the image that begins
// at the base of its allocation: a slot still leading to the library's own function, not to
// another mod's detour.
bool exported_at(ProcessMemory& memory, uint64_t address, const MemoryFacts& facts, std::string_view name);

class HookPlatform : public ProcessMemory {
 public:
  // The whole file (opened for shared read, write and delete), or nothing.
  virtual std::optional<std::vector<uint8_t>> read_file(const std::string& path) = 0;
  // A set environment variable's value.
  virtual std::optional<std::string> env(const char* name) = 0;
  // The folder of the first command-line argument after the program's name that names a file.
  virtual std::optional<std::string> argument_file_folder() = 0;
  virtual std::optional<std::string> current_folder() = 0;
  // Full paths of a folder's entries; empty when it cannot be listed.
  virtual std::vector<std::string> list_folder(const std::string& folder) = 0;
  virtual uint64_t now_ms() = 0;  // monotonic
  virtual void sleep_ms(uint32_t ms) = 0;
  virtual void set_saved_targets(uint64_t bytes_target, uint64_t string_target) = 0;
  virtual uint64_t bytes_detour() = 0;
  virtual uint64_t string_detour() = 0;
};

enum class HookEnd { written, write_failed, taken_by_other_mod, never_bound, no_module };

struct ChosenModule {
  ModuleInfo module;
  uint32_t slot_rva[2] = {0, 0};
};

// One module file's (or executable's) bytes run through the import search for the body functions.
std::optional<std::vector<ImportSlot>> find_body_slots(const ImageReader& reader);

class HookSearch {
 public:
  HookSearch(HookPlatform& platform, LogFn log) : p_(platform), log_(std::move(log)) {}
  // The whole thread after the report sender is stored: search, bind, test, write. Logs exactly
  // one ending line.
  HookEnd run();

  // One search pass (steps over the loaded modules, then the "-image-" module's game folders).
  std::optional<ChosenModule> search_pass();
  const std::set<std::string>& examined_files() const { return examined_; }

 private:
  std::optional<ChosenModule> search_modules();
  std::optional<ChosenModule> search_game_folders();
  std::optional<std::vector<ImportSlot>> search_file(const std::string& path, bool& readable);
  bool slots_bound(const ChosenModule& chosen);
  bool timed_out();
  void log(const std::string& line) {
    if (log_) log_(line);
  }

  HookPlatform& p_;
  LogFn log_;
  std::set<std::string> examined_;
  uint64_t start_ms_ = 0;
};

}  // namespace ach
