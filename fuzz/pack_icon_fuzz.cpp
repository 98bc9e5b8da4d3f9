// Any decoded picture, as a codec might hand it over (sides and pixel array that need not agree),
// through the icon cache and onto a canvas at any place and size: the cache keeps only pictures the
// screens can draw, drawing never writes outside the canvas, and every pixel stays a valid colour.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

#include "gfx/image.h"
#include "pack/icon.h"

namespace {

// Bytes 0-3: width and height (16 bits each); 4-7: the drawing's x, y, size and radius; 8: grey;
// the rest: pixels, as many whole units as there are.
class BytesDecoder : public ach::ImageDecoder {
 public:
  std::optional<ach::Image> decode_file(const std::filesystem::path&) override { return std::nullopt; }
  std::optional<ach::Image> decode_bytes(std::span<const uint8_t> bytes) override {
    if (bytes.size() < 9) return std::nullopt;
    ach::Image image;
    image.width = bytes[0] | (bytes[1] << 8);
    image.height = bytes[2] | (bytes[3] << 8);
    image.pixels.resize((bytes.size() - 9) / 4);
    if (!image.pixels.empty()) std::memcpy(image.pixels.data(), bytes.data() + 9, image.pixels.size() * 4);
    return image;
  }
};

std::span<const uint8_t> g_bytes;
std::optional<std::span<const uint8_t>> fuzz_icon(uint32_t) { return g_bytes; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_bytes = std::span<const uint8_t>(data, size);
  BytesDecoder decoder;
  ach::IconCache cache({}, &decoder, &fuzz_icon);
  const ach::Image* image = ach::icon_for(cache, std::optional<std::filesystem::path>{}, 1);
  if (image && !ach::image_usable(*image)) std::abort();
  if (ach::icon_for(cache, std::optional<std::filesystem::path>{}, 1) != image) std::abort();  // kept
  if (!image || size < 9) return 0;

  ach::Canvas canvas(64, 48);
  const float x = static_cast<int8_t>(data[4]), y = static_cast<int8_t>(data[5]);
  const float side = data[6] * 0.5f, radius = data[7] * 0.25f;
  ach::draw_image(canvas, *image, x, y, side, radius, data[8] & 1);
  for (size_t i = 0; i < canvas.pixel_count(); ++i) {
    const ach::Pixel& p = canvas.data()[i];
    for (float v : {p.r, p.g, p.b, p.a})
      if (!(v >= 0.0f && v <= 1.0f + 1e-5f)) std::abort();
    if (p.r > p.a + 1e-4f || p.g > p.a + 1e-4f || p.b > p.a + 1e-4f) std::abort();  // premultiplied
  }
  return 0;
}
