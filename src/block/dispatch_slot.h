#pragma once
// SDL3 reaches each function through a table of pointers: the exported function is a stub
// `jmp [rip+disp32]`, and the pointer it jumps through is the dispatch slot.
#include <cstdint>
#include <optional>

#include "hook/pe_image.h"

namespace ach {

// The slot of the stub at `rva` of the image loaded at `base` (48 FF 25 <disp32>), or nothing when
// it is not such a stub.
std::optional<uint64_t> stub_slot(const ImageReader& image, uint64_t base, uint32_t rva);

// The dispatch slot of the function at `function_rva`: its own stub's, or, when it is not a stub
// itself but both neighbouring stubs (16 bytes before and after) are and their slots lie 16 bytes
// apart, the slot between theirs. Nothing otherwise: the function is then left alone.
std::optional<uint64_t> find_dispatch_slot(const ImageReader& image, uint64_t base, uint32_t function_rva);

}  // namespace ach
