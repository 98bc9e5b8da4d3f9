#pragma once
// A module image read a page at a time: the import and export walks make many small reads close
// together, and every read of another module's memory is a system call (under Wine a round trip to
// its server, which the game's own input calls wait behind). One page read serves them all.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "hook/pe_image.h"

namespace ach {

class PageReader : public ImageReader {
 public:
  static constexpr uint32_t kPage = 4096;
  // At most this many pages are kept; beyond them reads go to the image directly.
  static constexpr std::size_t kMostPages = 64;

  explicit PageReader(std::unique_ptr<ImageReader> image) : image_(std::move(image)) {}
  bool read_into(uint32_t rva, std::span<uint8_t> out) const override;

 private:
  std::unique_ptr<ImageReader> image_;
  // Page RVA -> its bytes, or nothing for a page that cannot be read.
  mutable std::map<uint32_t, std::optional<std::vector<uint8_t>>> pages_;
};

}  // namespace ach
