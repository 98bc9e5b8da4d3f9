#pragma once
// The 12-byte inline jump written over the start of a system function that every module shares
// (mov rax, <detour>; jmp rax), and the checks that keep it off any function it might not fit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "hook/hook_search.h"

namespace ach {

inline constexpr std::size_t kInlineJumpSize = 12;
// mov [rsp+8], rbx: the usual start of the functions the jump is made for. Anything else may hold
// a relative branch or a shorter first instruction inside the 12 bytes, so it is never written.
inline constexpr std::array<uint8_t, 5> kInlineJumpPrologue = {0x48, 0x89, 0x5C, 0x24, 0x08};

std::array<uint8_t, kInlineJumpSize> inline_jump_bytes(uint64_t detour);

// The code the jump is written into: this process's memory in the DLL, a buffer in tests.
class CodeMemory {
 public:
  virtual ~CodeMemory() = default;
  virtual MemoryFacts query(uint64_t address) = 0;
  // Reads without faulting; false when the bytes cannot be read.
  virtual bool read(uint64_t address, std::span<uint8_t> out) = 0;
  // Makes the range writable and executable; its previous protection, or nothing on failure.
  virtual std::optional<uint32_t> make_writable(uint64_t address, std::size_t length) = 0;
  virtual void restore_protection(uint64_t address, std::size_t length, uint32_t protection) = 0;
  // Two bytes as one store, so a thread running there sees either the old or the new pair.
  virtual void store_pair(uint64_t address, uint8_t first, uint8_t second) = 0;
  virtual void write(uint64_t address, std::span<const uint8_t> bytes) = 0;
  virtual void flush(uint64_t address, std::size_t length) = 0;
  // Stops every other thread of the process and gives their instruction pointers, in the order
  // move_stopped_thread numbers them; nothing when that could not be done (nothing is written
  // then). Until resume_threads the caller allocates nothing and takes no lock: a stopped thread
  // may hold one.
  virtual std::optional<std::span<const uint64_t>> stop_other_threads() = 0;
  // Moves a stopped thread to `address`; false when its place could not be changed.
  virtual bool move_stopped_thread(std::size_t index, uint64_t address) = 0;
  virtual void resume_threads() = 0;
};

// Writes the jump to `detour` over `target` when the target is live code starting with the
// expected prologue; otherwise, or when the protection cannot be changed, changes nothing and
// gives false. The process's other threads are stopped meanwhile, as trusted hooking libraries do.
// One stopped just after the prologue's first instruction (rbx saved into its own home space) goes
// on at the detour's start, which is the same place for it; one stopped anywhere else inside the 12
// bytes would resume in the middle of the jump, so then nothing is written and the refusal is
// logged once the threads run again. While the 12 bytes are incomplete, their first two hold a
// jump to itself, so a thread that was not stopped (started meanwhile) waits instead of running
// half-written code.
bool write_inline_jump(CodeMemory& memory, uint64_t target, uint64_t detour);

}  // namespace ach
