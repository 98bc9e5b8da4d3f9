/*
 * Builds a 12-byte absolute jump and, once the address range, memory and prologue checks pass,
 * writes it over a function's start in three ordered stores between unprotecting and reprotecting
 * the code.
 */
#include "block/inline_jump.h"

#include <algorithm>
#include <cstring>

namespace ach {

std::array<uint8_t, kInlineJumpSize> inline_jump_bytes(uint64_t detour) {
  std::array<uint8_t, kInlineJumpSize> b{0x48, 0xB8};
  // The address goes in lowest byte first: 0x1122 puts 22 in b[2] and 11 in b[3].
  for (int i = 0; i < 8; ++i) b[static_cast<std::size_t>(2 + i)] = static_cast<uint8_t>(detour >> (8 * i));
  b[10] = 0xFF;
  b[11] = 0xE0;
  return b;
}

bool write_inline_jump(CodeMemory& memory, uint64_t target, uint64_t detour) {
  if (target == 0 || target + kInlineJumpSize < target) return false;
  // Both ends: the 12 bytes may cross into a page that is not code.
  if (!live_code(memory.query(target)) || !live_code(memory.query(target + kInlineJumpSize - 1))) return false;
  std::array<uint8_t, kInlineJumpPrologue.size()> start{};
  if (!memory.read(target, start) || !std::equal(start.begin(), start.end(), kInlineJumpPrologue.begin()))
    return false;

  std::optional<uint32_t> previous = memory.make_writable(target, kInlineJumpSize);
  if (!previous) return false;
  const auto jump = inline_jump_bytes(detour);
  // EB FE jumps to itself and parks arriving threads while the other ten bytes change. The real
  // first pair must come last, since it opens the way into them.
  memory.store_pair(target, 0xEB, 0xFE);
  memory.write(target + 2, std::span<const uint8_t>(jump.data() + 2, 10));
  memory.store_pair(target, jump[0], jump[1]);
  memory.restore_protection(target, kInlineJumpSize, *previous);
  memory.flush(target, kInlineJumpSize);
  return true;
}

}  // namespace ach
