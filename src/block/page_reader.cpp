/*
 * Serves reads of any length from cached pages of a module image, cutting each read at page
 * boundaries. Failed pages are remembered too and not tried again. The const read changes the map
 * without a lock, so one reader must not be used by two threads at once.
 */
#include "block/page_reader.h"

#include <algorithm>
#include <cstring>

namespace ach {

bool PageReader::read_into(uint32_t rva, std::span<uint8_t> out) const {
  // The 64-bit sum cannot wrap: one byte at 0xFFFFFFFF passes, two fail.
  if (out.empty() || uint64_t{rva} + out.size() > uint64_t{UINT32_MAX} + 1) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const uint64_t at = uint64_t{rva} + done;
    const auto page_rva = static_cast<uint32_t>(at & ~uint64_t{kPage - 1});
    const auto offset = static_cast<std::size_t>(at - page_rva);
    // Ten bytes at 4090 become 6 from page 0, then 4 from page 4096.
    const std::size_t n = std::min<std::size_t>(kPage - offset, out.size() - done);
    auto it = pages_.find(page_rva);
    if (it == pages_.end() && pages_.size() < kMostPages) {
      std::vector<uint8_t> bytes(kPage);
      std::optional<std::vector<uint8_t>> got;
      if (image_->read_into(page_rva, bytes)) got = std::move(bytes);
      it = pages_.emplace(page_rva, std::move(got)).first;
    }
    if (it != pages_.end()) {
      if (!it->second) return false;  // a page that cannot be read
      std::memcpy(out.data() + done, it->second->data() + offset, n);
    } else if (!image_->read_into(static_cast<uint32_t>(at), out.subspan(done, n))) {
      // Earlier pieces may already be in out when this fails.
      return false;
    }
    done += n;
  }
  return true;
}

}  // namespace ach
