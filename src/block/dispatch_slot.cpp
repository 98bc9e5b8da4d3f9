#include "block/dispatch_slot.h"

#include <array>

namespace ach {

namespace {
constexpr uint64_t kStubSize = 7;
constexpr uint64_t kStubSpacing = 16;
}  // namespace

std::optional<uint64_t> stub_slot(CodeReader& code, uint64_t at) {
  if (at + kStubSize < at) return std::nullopt;
  std::array<uint8_t, kStubSize> b{};
  if (!code.read(at, b)) return std::nullopt;
  if (b[0] != 0x48 || b[1] != 0xFF || b[2] != 0x25) return std::nullopt;
  const int32_t disp = static_cast<int32_t>(static_cast<uint32_t>(b[3]) | static_cast<uint32_t>(b[4]) << 8 |
                                            static_cast<uint32_t>(b[5]) << 16 | static_cast<uint32_t>(b[6]) << 24);
  // Unsigned wrap-around is what the processor does with rip + disp32.
  return at + kStubSize + static_cast<uint64_t>(static_cast<int64_t>(disp));
}

std::optional<uint64_t> find_dispatch_slot(CodeReader& code, uint64_t function) {
  if (auto own = stub_slot(code, function)) return own;
  if (function < kStubSpacing) return std::nullopt;
  auto before = stub_slot(code, function - kStubSpacing);
  auto after = stub_slot(code, function + kStubSpacing);
  if (!before || !after || *before > UINT64_MAX - kStubSpacing || *after != *before + kStubSpacing)
    return std::nullopt;
  return *before + 8;
}

}  // namespace ach
