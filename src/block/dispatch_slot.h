#pragma once
// SDL3 reaches each function through a table of pointers: the exported function is a stub
// `jmp [rip+disp32]`, and the pointer it jumps through is the dispatch slot.
#include <cstdint>
#include <optional>
#include <span>

namespace ach {

// Reads code bytes without faulting; false when they cannot be read.
class CodeReader {
 public:
  virtual ~CodeReader() = default;
  virtual bool read(uint64_t address, std::span<uint8_t> out) = 0;
};

// The slot of the stub at `at` (48 FF 25 <disp32>), or nothing when it is not such a stub.
std::optional<uint64_t> stub_slot(CodeReader& code, uint64_t at);

// The dispatch slot of `function`: its own stub's, or, when it is not a stub itself but both
// neighbouring stubs (16 bytes before and after) are and their slots lie 16 bytes apart, the slot
// between theirs. Nothing otherwise: the function is then left alone.
std::optional<uint64_t> find_dispatch_slot(CodeReader& code, uint64_t function);

}  // namespace ach
