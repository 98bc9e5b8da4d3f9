// progress.txt and text decoding on arbitrary bytes: nothing breaks, the parsed map holds only valid
// entries, and what the store writes reads back to the same map.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "progress/progress_store.h"
#include "progress/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto text = ach::decode_text_bytes(bytes);
  ach::ProgressMap m = ach::parse_progress(text ? std::string_view(*text) : bytes);
  for (const auto& [id, e] : m) {
    if (id < 1 || id > 4096 || e.percent > 100) std::abort();
  }
  const std::string written = ach::format_progress(m);
  ach::ProgressMap back = ach::parse_progress(written);
  for (auto it = m.begin(); it != m.end();) {
    it = (it->second.percent == 0 && it->second.unlocked_unix == 0) ? m.erase(it) : std::next(it);
  }
  if (back != m) std::abort();
  if (ach::format_progress(back) != written) std::abort();

  // Merging a report never lowers a percent nor moves an unlock time.
  if (size >= 3) {
    ach::ProgressMap before = back;
    const uint32_t id = data[0] | (data[1] & 0x1F) << 8;
    auto r = ach::record_report(back, id, data[2], 1700000000);
    if (id >= 1 && id <= 4096) {
      const auto old = before.count(id) ? before[id] : ach::AchievementProgress{};
      const auto& now = back[id];
      if (now.percent < old.percent) std::abort();
      if (old.unlocked_unix != 0 && now.unlocked_unix != old.unlocked_unix) std::abort();
      if (r.new_unlock != (old.unlocked_unix == 0 && data[2] >= 100)) std::abort();
      if (r.changed != !(now == old)) std::abort();
    } else if (r.changed || back != before) {
      std::abort();
    }
  }
  return 0;
}
