// Decoding achievement pictures (PNG, JPEG, BMP and whatever else the system's imaging component
// knows) into an `Image`. The icon cache reaches the decoder through `ImageDecoder`, so its search
// and fall-backs can be tested without a codec.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "gfx/image.h"

namespace ach {

// A whole decode through the Windows Imaging Component, COM objects released before it returns.
// Nothing on any failure, including a side outside 1 to 4096. Outside the Windows build there is no
// codec and both give nothing.
std::optional<Image> decode_image_file(const std::filesystem::path& path);
std::optional<Image> decode_image_bytes(std::span<const uint8_t> bytes);

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  virtual std::optional<Image> decode_file(const std::filesystem::path& path) = 0;
  virtual std::optional<Image> decode_bytes(std::span<const uint8_t> bytes) = 0;
};

// decode_image_file and decode_image_bytes behind the seam.
ImageDecoder& system_image_decoder();

// True for a picture the screens can draw: sides 1 to 4096 and one unit per pixel.
bool image_usable(const Image& image);

}  // namespace ach
