// Souvenir pictures as PNG files: 8-bit RGB, each row with the filter that suits it best (the
// smallest sum of filtered bytes, as libpng chooses), compressed by our own deflate.
#pragma once

#include <cstdint>
#include <vector>

#include "capture/deflate.h"

namespace ach {

// A picture read from the screen: width × height units 0xXXRRGGBB (bytes B, G, R, unused in memory
// order, as a 32-bit device-independent bitmap holds them), rows from the top.
struct ScreenPicture {
  std::vector<uint32_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
};

// The PNG file's bytes; empty for a picture without pixels.
std::vector<uint8_t> encode_png_rgb(const ScreenPicture& picture, const DeflateEffort& effort = {});

// The filtered scanlines that go into the zlib stream (a filter type byte, then the row), open for
// the tests and the benchmark.
std::vector<uint8_t> png_filtered_rows(const ScreenPicture& picture);

}  // namespace ach
