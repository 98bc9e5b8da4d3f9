#include "block/inline_jump.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"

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
  const std::optional<std::span<const uint64_t>> stopped = memory.stop_other_threads();
  if (!stopped) {
    memory.restore_protection(target, kInlineJumpSize, *previous);
    return false;
  }
  // Nothing allocated from here until the threads run again. A thread that has only saved rbx goes
  // on at the detour's start before anything is written; one that cannot be moved, or that stands
  // anywhere else inside the 12 bytes, keeps the function as it is.
  const uint64_t after_prologue = target + kInlineJumpPrologue.size();
  bool inside = false;
  for (uint64_t ip : *stopped) inside = inside || (ip > target && ip < target + kInlineJumpSize && ip != after_prologue);
  for (std::size_t i = 0; !inside && i < stopped->size(); ++i) {
    if ((*stopped)[i] == after_prologue && !memory.move_stopped_thread(i, detour)) inside = true;
  }
  if (!inside) {
    const auto jump = inline_jump_bytes(detour);
    memory.store_pair(target, 0xEB, 0xFE);
    memory.write(target + 2, std::span<const uint8_t>(jump.data() + 2, 10));
    memory.store_pair(target, jump[0], jump[1]);
  }
  memory.restore_protection(target, kInlineJumpSize, *previous);
  memory.flush(target, kInlineJumpSize);
  memory.resume_threads();
  if (inside) write_log("inline jump not written: a thread was inside the bytes it would replace");
  return !inside;
}

}  // namespace ach
