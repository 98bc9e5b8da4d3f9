/*
 * Decodes the seven-byte stub at an RVA into the address of the pointer it jumps through, and
 * falls back on the two neighbouring stubs when the function's own bytes are something else.
 */
#include "block/dispatch_slot.h"

#include <array>

namespace ach {

namespace {
constexpr uint32_t kStubSize = 7;
constexpr uint32_t kStubSpacing = 16;
}  // namespace

std::optional<uint64_t> stub_slot(const ImageReader& image, uint64_t base, uint32_t rva) {
  std::array<uint8_t, kStubSize> b{};
  if (!image.read_into(rva, b)) return std::nullopt;
  if (b[0] != 0x48 || b[1] != 0xFF || b[2] != 0x25) return std::nullopt;
  // The displacement is little-endian and signed: FC FF FF FF gives -4, a slot four bytes before
  // the end of the stub.
  const int32_t disp = static_cast<int32_t>(static_cast<uint32_t>(b[3]) | static_cast<uint32_t>(b[4]) << 8 |
                                            static_cast<uint32_t>(b[5]) << 16 | static_cast<uint32_t>(b[6]) << 24);
  // Unsigned wrap-around is what the processor does with rip + disp32.
  return base + rva + kStubSize + static_cast<uint64_t>(static_cast<int64_t>(disp));
}

std::optional<uint64_t> find_dispatch_slot(const ImageReader& image, uint64_t base, uint32_t function_rva) {
  if (auto own = stub_slot(image, base, function_rva)) return own;
  // Keeps both neighbour addresses from wrapping around 32 bits.
  if (function_rva < kStubSpacing || function_rva > UINT32_MAX - kStubSpacing) return std::nullopt;
  auto before = stub_slot(image, base, function_rva - kStubSpacing);
  auto after = stub_slot(image, base, function_rva + kStubSpacing);
  if (!before || !after || *before > UINT64_MAX - kStubSpacing || *after != *before + kStubSpacing)
    return std::nullopt;
  // Slots are 8-byte pointers, so neighbours at 0x5000 and 0x5010 leave just 0x5008 between them.
  return *before + 8;
}

}  // namespace ach
