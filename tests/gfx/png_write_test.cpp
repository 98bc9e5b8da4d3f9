/*
 * Checks the PNG writer from its checksums and file layout up to a whole scene saved to disk. The
 * scene draws many kinds of shape and paint on one canvas, writes it to the binary directory, and
 * then composes the same canvas into a frame to check single pixels. The written file itself is
 * checked for size but isn't decoded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "gfx/canvas.h"
#include "gfx/frame.h"
#include "gfx/png_write.h"

namespace ach {
namespace {

TEST(Png, ChecksumsAndLayout) {
  const char* w = "Wikipedia";
  EXPECT_EQ(png_adler32(reinterpret_cast<const uint8_t*>(w), 9), 0x11E60398u);
  EXPECT_EQ(png_crc32(reinterpret_cast<const uint8_t*>("IEND"), 4), 0xAE426082u);
  const uint8_t px[8] = {255, 0, 0, 255, 0, 0, 255, 128};
  const std::vector<uint8_t> f = encode_png(2, 1, px);
  // The signature takes 8 bytes and the IHDR chunk 25: length, type, 13 bytes of data and a
  // checksum.
  ASSERT_GT(f.size(), 33u);
  EXPECT_EQ(std::memcmp(f.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_EQ(std::memcmp(f.data() + 12, "IHDR", 4), 0);
  // IEND has no data, so its type is followed by just the 4 checksum bytes.
  EXPECT_EQ(std::memcmp(f.data() + f.size() - 8, "IEND", 4), 0);
  // More than one stored block (over 65535 bytes of scanlines).
  std::vector<uint8_t> big(200 * 100 * 4, 7);
  // The scanlines take 100 x (800 + 1) = 80100 bytes with their filter bytes, so two stored blocks
  // are needed.
  EXPECT_GT(encode_png(200, 100, big.data()).size(), big.size());
}

// Every shape and paint on one page, written out to look at; a few pixels checked.
TEST(Png, TestScene) {
  Canvas c(480, 270, premultiply(rgb8(18, 20, 28)));
  const Rgba gold = rgb8(244, 194, 91), teal = rgb8(60, 200, 190), rose = rgb8(230, 80, 120);
  draw_shadow(c, 30, 30, 200, 90, 16, 14, Rgba{0, 0, 0, 0.8f});
  fill_round_rect(c, 30, 30, 200, 90, 16, Paint::linear(0, 30, 0, 120, rgb8(70, 80, 120), rgb8(30, 34, 60)));
  stroke_round_rect(c, 30, 30, 200, 90, 16, 2, gold);
  fill_round_rect(c, 250, 30, 200, 40, 100, Paint::linear(250, 0, 450, 0, teal, rose));
  fill_round_rect(c, 250, 80, 200, 40, 8, Paint::linear(250, 80, 450, 120, gold, rgb8(40, 40, 40, 0.5f)));
  fill_circle(c, 60, 180, 24, teal);
  fill_circle(c, 110, 180, 18.5f, Paint::linear(92, 162, 128, 198, gold, rose));
  draw_ring(c, 180, 180, 30, 6, 1, rgb8(255, 255, 255, 0.15f));
  draw_ring(c, 180, 180, 30, 6, 0.62f, gold);
  draw_line(c, 230, 150, 300, 220, 4, rose);
  draw_line(c, 230, 220, 300, 150, 1.5f, rgb8(255, 255, 255));
  fill_diamond(c, 340, 185, 20, gold);
  fill_sparkle(c, 400, 185, 24, rgb8(255, 255, 255));
  Point star[5];
  for (int k = 0; k < 5; ++k) {
    // Steps of 144 degrees join every second corner of a pentagon, so the outline crosses itself
    // and encloses the middle twice.
    const float a = (k * 144.0f - 90.0f) * 3.14159265f / 180.0f;
    star[k] = Point{450 + 24 * std::cos(a), 185 + 24 * std::sin(a)};
  }
  fill_polygon(c, star, 420, 155, 480, 215, rose);
  // Comes last so that it cuts the corners of the finished picture.
  clip_round_rect(c, 0, 0, 480, 270, 24);
  const std::string path = std::string(ACH_BINARY_DIR) + "/gfx_scene.png";
  ASSERT_TRUE(write_canvas_png(path, c));
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  EXPECT_GT(static_cast<long>(in.tellg()), 480L * 270 * 4);
  const std::vector<uint32_t> f = compose_frame(c);
  EXPECT_EQ(f[0] >> 24, 0u);                          // clipped corner
  EXPECT_EQ(f[60 + 180 * 480], pixel_unit(premultiply(teal)));
  // The fill leaves the doubly enclosed middle empty; the pixel at (240, 260) lies clear of the
  // shapes and serves as plain background.
  EXPECT_EQ(f[450 + 185 * 480], f[240 + 260 * 480]);  // the star's empty centre shows the background
}

}  // namespace
}  // namespace ach
