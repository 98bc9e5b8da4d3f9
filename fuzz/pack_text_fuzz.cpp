// Pack file bytes through the decoder and every parser: no crash, and the list invariants hold.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

#include "pack/pack.h"

// Decodes the input, then hands the text to three parsers in turn, aborting when ids or names
// break a rule.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto decoded = ach::decode_pack_bytes(bytes);
  // Input the decoder gives nothing for goes to the parsers raw.
  std::string_view text = decoded ? std::string_view(*decoded) : bytes;
  std::vector<std::uint32_t> ids;
  std::set<std::uint32_t> hidden;
  ach::parse_pack_list(text, ids, hidden);
  std::set<std::uint32_t> unique(ids.begin(), ids.end());
  // The set drops repeats, so ids 7, 7 give sizes 1 and 2 and abort.
  if (unique.size() != ids.size() || unique.count(0)) std::abort();
  for (std::uint32_t h : hidden) {
    if (!unique.count(h)) std::abort();
  }
  for (const auto& [id, entry] : ach::parse_pack_names(text)) {
    if (entry.name.empty()) std::abort();
  }
  ach::parse_pack_name(text);
  return 0;
}
