// The report parser and gate on arbitrary bodies: nothing breaks, the marker scan agrees with
// memmem, pairs stay in range, and the gate sends exactly what the parser finds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "progress/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool marker = size >= 14 && memmem(data, size, "progressUpdate", 14) != nullptr;
  if (ach::contains_progress_marker(data, size) != marker) std::abort();

  const auto pairs = ach::parse_progress_update(data, size);
  for (const auto& r : pairs) {
    if (r.id < 1 || r.id > 4096 || r.percent > 100) std::abort();
  }
  if (!pairs.empty() && !marker) std::abort();  // "\"progressUpdate\"" holds the marker

  static ach::ReportGate gate;
  static auto channel = ach::ReportChannel::make();
  static const bool ready = gate.set_sender(channel.first);
  (void)ready;
  gate.accept(data, size);
  std::size_t k = 0;
  while (auto r = channel.second.try_receive()) {
    if (k >= pairs.size() || !(*r == pairs[k])) std::abort();
    ++k;
  }
  const bool gated = size >= 14 && size <= 65536 && marker;
  if (k != (gated ? pairs.size() : 0)) std::abort();
  return 0;
}
