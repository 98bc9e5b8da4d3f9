// The encoder's files are read back by decoders that are not ours: zlib and libpng in the workbench,
// the Windows Imaging Component under Wine, so no answer comes from the code under test.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "capture/deflate.h"
#include "capture/png_encode.h"

#ifdef _WIN32
#include "pack/decode.h"
#else
#include <png.h>
#include <zlib.h>
#endif

namespace ach {
namespace {

ScreenPicture picture(uint32_t w, uint32_t h, uint32_t (*at)(uint32_t x, uint32_t y, std::mt19937& rng)) {
  std::mt19937 rng(w * 7919u + h);
  ScreenPicture p;
  p.width = w;
  p.height = h;
  p.pixels.resize(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) p.pixels[size_t(y) * w + x] = at(x, y, rng);
  return p;
}

uint32_t noise(uint32_t, uint32_t, std::mt19937& rng) { return rng() | 0xFF000000u; }
uint32_t flat(uint32_t, uint32_t, std::mt19937&) { return 0x00336699u; }
uint32_t sky(uint32_t x, uint32_t y, std::mt19937& rng) {
  // A gradient with a little grain and a few hard-edged shapes, as a game picture has.
  uint32_t r = 40 + y / 5, g = 60 + y / 6, b = 200 - y / 8;
  if ((x / 37 + y / 23) % 5 == 0) r = 230, g = 180, b = 40;
  const uint32_t grain = rng() % 3;
  return ((r + grain) & 0xFF) << 16 | ((g + grain) & 0xFF) << 8 | ((b + grain) & 0xFF);
}

struct Decoded {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

#ifdef _WIN32
bool decode(const std::vector<uint8_t>& file, Decoded& out) {
  std::optional<Image> img = decode_image_bytes(file);
  if (!img) return false;
  out.width = img->width;
  out.height = img->height;
  for (uint32_t u : img->pixels) {
    uint8_t b[4];
    std::memcpy(b, &u, 4);
    if (b[3] != 255) return false;  // an RGB file decodes opaque
    out.rgb.insert(out.rgb.end(), b, b + 3);
  }
  return true;
}
#else
bool decode(const std::vector<uint8_t>& file, Decoded& out) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, file.data(), file.size())) return false;
  img.format = PNG_FORMAT_RGB;
  out.width = img.width;
  out.height = img.height;
  out.rgb.resize(PNG_IMAGE_SIZE(img));
  const bool ok = png_image_finish_read(&img, nullptr, out.rgb.data(), 0, nullptr) != 0;
  png_image_free(&img);
  return ok;
}
#endif

std::vector<uint8_t> expected_rgb(const ScreenPicture& p) {
  std::vector<uint8_t> rgb;
  for (uint32_t u : p.pixels) {
    rgb.push_back(static_cast<uint8_t>(u >> 16));
    rgb.push_back(static_cast<uint8_t>(u >> 8));
    rgb.push_back(static_cast<uint8_t>(u));
  }
  return rgb;
}

TEST(PngEncode, DecodersNotOursReadBackEveryPixel) {
  struct Case {
    const char* what;
    ScreenPicture pic;
  };
  const Case cases[] = {
      {"one pixel", picture(1, 1, noise)},
      {"noise: stored blocks", picture(301, 97, noise)},
      {"flat: the longest matches", picture(640, 360, flat)},
      {"game-like, odd width", picture(1023, 577, sky)},
      {"one row", picture(4096, 1, sky)},
      {"one column", picture(1, 700, sky)},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = encode_png_rgb(c.pic);
    ASSERT_FALSE(file.empty()) << c.what;
    Decoded d;
    ASSERT_TRUE(decode(file, d)) << c.what;
    EXPECT_EQ(d.width, c.pic.width) << c.what;
    EXPECT_EQ(d.height, c.pic.height) << c.what;
    EXPECT_TRUE(d.rgb == expected_rgb(c.pic)) << c.what;
  }
}

TEST(PngEncode, CompressesWhatRepeatsAndNeverGrowsMuch) {
  const ScreenPicture flat_pic = picture(1920, 1080, flat);
  EXPECT_LT(encode_png_rgb(flat_pic).size(), 20000u);  // 6 MB of one colour
  const ScreenPicture sky_pic = picture(1920, 1080, sky);
  EXPECT_LT(encode_png_rgb(sky_pic).size(), size_t(1920) * 1080 * 3 / 4);
  const ScreenPicture noise_pic = picture(500, 500, noise);
  EXPECT_LT(encode_png_rgb(noise_pic).size(), size_t(500) * 501 * 3 + 1000);  // stored, not inflated
}

TEST(PngEncode, NothingForAPictureWithoutPixels) {
  EXPECT_TRUE(encode_png_rgb(ScreenPicture{}).empty());
  ScreenPicture short_buffer;
  short_buffer.width = short_buffer.height = 10;
  short_buffer.pixels.resize(99);
  EXPECT_TRUE(encode_png_rgb(short_buffer).empty());
}

#ifndef _WIN32
TEST(Deflate, ZlibInflatesEveryStream) {
  std::mt19937 rng(5);
  auto bytes = [&](size_t n, int kind) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
      switch (kind) {
        case 0: s[i] = static_cast<char>(rng()); break;                     // noise
        case 1: s[i] = 'a'; break;                                          // one long run
        case 2: s[i] = "the quick brown fox "[i % 20]; break;               // short period
        case 3: s[i] = static_cast<char>((i / 40000) * 7 + rng() % 4); break;  // far repeats
        default: s[i] = static_cast<char>(i % 251 ^ (i >> 15)); break;      // window-long period
      }
    }
    return s;
  };
  const std::pair<size_t, int> cases[] = {{0, 0},      {1, 0},      {2, 1},      {3, 1},     {258, 1},
                                          {259, 1},    {100000, 1}, {65536, 0},  {200000, 0}, {300000, 2},
                                          {500000, 3}, {400000, 4}, {1 << 20, 2}};
  for (const auto& [n, kind] : cases) {
    const std::string in = bytes(n, kind);
    std::vector<uint8_t> z;
    zlib_compress(reinterpret_cast<const uint8_t*>(in.data()), in.size(), z);
    std::string back(n + 1, '\0');
    uLongf got = back.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &got, z.data(), z.size()), Z_OK)
        << n << " bytes of kind " << kind;
    back.resize(got);
    EXPECT_TRUE(back == in) << n << " bytes of kind " << kind;
    EXPECT_EQ(adler32(reinterpret_cast<const uint8_t*>(in.data()), in.size()),
              ::adler32(1, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(in.size())));
  }
}
#endif

}  // namespace
}  // namespace ach
