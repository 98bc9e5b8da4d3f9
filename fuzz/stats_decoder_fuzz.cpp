// Any bytes as a memory region: the first 8 bytes give its address, the rest its contents. The
// decoder reads only within the bytes, ends on its budgets, and anything it gives holds
// percentages within 0..100.5, enough wanted keys and play time that was not negative.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "stats/goals.h"
#include "stats/stats_pass.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  std::uint64_t base;
  std::memcpy(&base, data, 8);
  std::span<const std::uint8_t> region(data + 8, size - 8);
  auto snap = ach::decode_stats_region(region, base, ach::wanted_stat_keys());
  if (!snap) return 0;
  std::size_t wanted = 0;
  for (const auto& [key, value] : snap->values) {
    if (!(value >= 0.0f && value <= 100.5f) || std::signbit(value)) std::abort();
    for (std::uint32_t k : ach::wanted_stat_keys()) wanted += k == key ? 1 : 0;
  }
  if (wanted < ach::kGoalCount / 2) std::abort();
  const ach::PlayTime& t = snap->play_time;
  for (const auto& c : {t.total, t.jason, t.lucia, t.together})
    if (c && *c > static_cast<std::uint64_t>(INT64_MAX)) std::abort();
  return 0;
}
