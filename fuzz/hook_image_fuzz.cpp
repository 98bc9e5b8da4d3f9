// Any bytes as a module file, and as a loaded image: the readers give results or nothing, never a
// fault, and the file reader's answers stay within what it was asked.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "hook/hook_search.h"
#include "hook/pe_image.h"

namespace {

class FlatReader : public ach::ImageReader {
 public:
  FlatReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool read_into(uint32_t rva, std::span<uint8_t> out) const override {
    if (out.empty() || uint64_t{rva} + out.size() > size_) return false;
    std::memcpy(out.data(), data_ + rva, out.size());
    return true;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
};

void exercise(const ach::ImageReader& r) {
  (void)ach::read_pe_directories(r);
  auto slots = ach::find_body_slots(r);
  if (slots && slots->size() != 2) __builtin_trap();
  (void)ach::find_export(r, ach::body_bytes_name);
  (void)ach::find_export(r, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  ach::FileImageReader file(std::vector<uint8_t>(data, data + size));
  if (file.sections().size() > ach::FileImageReader::max_sections) __builtin_trap();
  exercise(file);
  // Reads at RVAs the input itself suggests, of lengths up to 300 bytes.
  for (std::size_t i = 0; i + 6 <= size && i < 64; i += 6) {
    uint32_t rva;
    uint16_t len;
    std::memcpy(&rva, data + i, 4);
    std::memcpy(&len, data + i + 4, 2);
    (void)file.read(rva, len % 301);
  }
  exercise(FlatReader(data, size));
  return 0;
}
