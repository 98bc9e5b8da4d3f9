/*
 * Wraps the two free decode functions in a shared ImageDecoder object and checks the shape of
 * decoded pictures; outside Windows, stubs take the codec's place.
 */
#include "pack/decode.h"

namespace ach {
namespace {

class SystemDecoder final : public ImageDecoder {
 public:
  std::optional<Image> decode_file(const std::filesystem::path& path) override { return decode_image_file(path); }
  std::optional<Image> decode_bytes(std::span<const uint8_t> bytes) override { return decode_image_bytes(bytes); }
};

}  // namespace

ImageDecoder& system_image_decoder() {
  // One stateless object, built on the first call, serves every caller.
  static SystemDecoder decoder;
  return decoder;
}

bool image_usable(const Image& image) {
  // The sides are bounded before their product is compared.
  return image.width >= 1 && image.width <= kImageMaxSide && image.height >= 1 && image.height <= kImageMaxSide &&
         image.pixels.size() == static_cast<size_t>(image.width) * image.height;
}

#ifndef _WIN32
std::optional<Image> decode_image_file(const std::filesystem::path&) { return std::nullopt; }
std::optional<Image> decode_image_bytes(std::span<const uint8_t>) { return std::nullopt; }
#endif

}  // namespace ach
