#pragma once
// Windows shell of the hook (Windows build only): this process's modules and memory, read without
// faulting, and the one pointer-sized write that redirects an import slot. The game input hold
// uses the same pieces.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hook/hook_search.h"
#include "hook/pe_image.h"

namespace ach {

// A loaded image read through ReadProcessMemory on this process: unreadable memory, an address at
// or below 0xFFFF, a length of 0 and a short read all give nothing.
class MemoryImageReader : public ImageReader {
 public:
  explicit MemoryImageReader(uint64_t base) : base_(base) {}
  bool read_into(uint32_t rva, std::span<uint8_t> out) const override;
  uint64_t base() const { return base_; }

 private:
  uint64_t base_;
};

// Reads `out.size()` bytes at an address of this process, or gives false.
bool read_process_memory(uint64_t address, std::span<uint8_t> out);
std::optional<uint64_t> read_process_pointer(uint64_t address);

// This process's modules in enumeration order, room for 2048.
std::vector<ModuleInfo> enumerate_modules();

MemoryFacts query_memory(uint64_t address);

// Held around every change of page protection and write of code or an import slot in this
// process: the hook thread, the input-hold thread and the runtime thread all rewrite slots, which
// can share a page. Without it one thread restores the read-only protection under another's store
// (an access violation in the game), or restores the writable one it found (a page left writable).
std::mutex& code_write_lock();

// Redirects one 8-byte slot under code_write_lock: makes it writable, checks it reads, swaps the
// value in one aligned store, restores the protection and flushes the instruction cache. Gives the
// value it held.
std::optional<uint64_t> swap_slot(uint64_t slot_address, uint64_t new_target);

// A command line split as the C runtime splits it (the program name first).
std::vector<std::wstring> split_command_line(const wchar_t* line);

// The platform of the hook thread over this process.
class WinHookPlatform : public HookPlatform {
 public:
  std::vector<ModuleInfo> modules() override { return enumerate_modules(); }
  std::unique_ptr<ImageReader> memory_image(uint64_t base) override {
    return std::make_unique<MemoryImageReader>(base);
  }
  std::optional<std::vector<uint8_t>> read_file(const std::string& path) override;
  std::optional<std::string> env(const char* name) override;
  std::optional<std::string> argument_file_folder() override;
  std::optional<std::string> current_folder() override;
  std::vector<std::string> list_folder(const std::string& folder) override;
  uint64_t now_ms() override;
  void sleep_ms(uint32_t ms) override;
  std::optional<uint64_t> read_pointer(uint64_t address) override { return read_process_pointer(address); }
  MemoryFacts query_memory(uint64_t address) override { return ach::query_memory(address); }
  std::optional<uint64_t> swap_slot(uint64_t slot, uint64_t value) override { return ach::swap_slot(slot, value); }
  void set_saved_targets(uint64_t bytes_target, uint64_t string_target) override;
  uint64_t bytes_detour() override;
  uint64_t string_detour() override;
};

}  // namespace ach
