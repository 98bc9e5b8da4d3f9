// Any decoded picture, as a codec might hand it over (sides and pixel array that need not agree),
// through the icon cache and onto a canvas at any place and size: the cache keeps only pictures the
// screens can draw, drawing never writes outside the canvas, and every pixel stays a valid colour.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

#include "gfx/image.h"
#include "pack/icon.h"

namespace {

// Byte 0 picks what the codec hands over. Mostly (7 in 8) a picture whose sides agree with its
// pixels: sides 1-256 from bytes 1-2 and 3-4, its pixels the bytes from 10 on, repeated to fill
// it, so the input reaches the drawing. Otherwise sides and pixel array as they come (bytes 1-4 as
// 16-bit sides, the rest as whole units), which the cache must refuse unless they happen to agree.
// Bytes 5-8: the drawing's x, y, size and radius; 9: grey.
constexpr size_t kHeader = 10;

class BytesDecoder : public ach::ImageDecoder {
 public:
  std::optional<ach::Image> decode_file(const std::filesystem::path&) override { return std::nullopt; }
  std::optional<ach::Image> decode_bytes(std::span<const uint8_t> bytes) override {
    if (bytes.size() < kHeader) return std::nullopt;
    const std::span<const uint8_t> rest = bytes.subspan(kHeader);
    ach::Image image;
    if (bytes[0] % 8 != 0) {
      image.width = 1u + bytes[1] % 16 * 16 + bytes[2] % 16;
      image.height = 1u + bytes[3] % 16 * 16 + bytes[4] % 16;
      image.pixels.resize(static_cast<size_t>(image.width) * image.height);
      const size_t unit = rest.size() / 4 * 4, total = image.pixels.size() * 4;
      uint8_t* out = reinterpret_cast<uint8_t*>(image.pixels.data());
      for (size_t at = 0; unit && at < total; at += unit) std::memcpy(out + at, rest.data(), std::min(unit, total - at));
      return image;
    }
    image.width = bytes[1] | (bytes[2] << 8);
    image.height = bytes[3] | (bytes[4] << 8);
    image.pixels.resize(rest.size() / 4);
    if (!image.pixels.empty()) std::memcpy(image.pixels.data(), rest.data(), image.pixels.size() * 4);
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
  if (!image || size < kHeader) return 0;

  ach::Canvas canvas(64, 48);
  const float x = static_cast<int8_t>(data[5]), y = static_cast<int8_t>(data[6]);
  const float side = data[7] * 0.5f, radius = data[8] * 0.25f;
  ach::draw_image(canvas, *image, x, y, side, radius, data[9] & 1);
  for (size_t i = 0; i < canvas.pixel_count(); ++i) {
    const ach::Pixel& p = canvas.data()[i];
    for (float v : {p.r, p.g, p.b, p.a})
      if (!(v >= 0.0f && v <= 1.0f + 1e-5f)) std::abort();
    if (p.r > p.a + 1e-4f || p.g > p.a + 1e-4f || p.b > p.a + 1e-4f) std::abort();  // premultiplied
  }
  return 0;
}
