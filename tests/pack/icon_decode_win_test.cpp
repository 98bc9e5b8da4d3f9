// Real pictures through the Windows Imaging Component, and the icon cache's fall-backs with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/utf.h"
#include "pack/icon.h"
#include "icon_fixtures.h"

namespace ach {
namespace {

namespace fs = std::filesystem;

// Feeds PNG, JPEG and BMP pictures to the real decoder, from memory and from files, and checks
// size, byte order, alpha and what it refuses. BMPs are built in code, so a test can choose any
// size and predict every pixel; the PNG and JPEG come from fixture arrays. The last test puts good
// and bad files into icon folders and follows the search from there to the built-in pictures. Each
// test works in a temporary folder of its own.
std::span<const uint8_t> bytes_of(const unsigned char* p, size_t n) { return {p, n}; }
const auto kPng = bytes_of(icon_fixtures::kSmallPng, sizeof icon_fixtures::kSmallPng);
const auto kJpeg = bytes_of(icon_fixtures::kBlocksJpeg, sizeof icon_fixtures::kBlocksJpeg);

// Appends the low n bytes of v, lowest first: 54 in four bytes becomes 54, 0, 0, 0.
void put_le(std::vector<uint8_t>& out, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 24-bit bottom-up BMP whose pixel (x, y) has the colour f(x, y).
template <typename F>
std::vector<uint8_t> make_bmp(uint32_t w, uint32_t h, F f) {
  // BMP rows are filled up to a multiple of four bytes: 3 pixels take 9 bytes and are stored as
  // 12.
  const uint32_t stride = (w * 3 + 3) & ~3u;
  std::vector<uint8_t> b = {'B', 'M'};
  // The pixels start at byte 54, after a file header of 14 bytes and an info header of 40.
  put_le(b, 54 + stride * h, 4);
  put_le(b, 0, 4);
  put_le(b, 54, 4);
  put_le(b, 40, 4);
  put_le(b, w, 4);
  put_le(b, h, 4);
  put_le(b, 1, 2);
  put_le(b, 24, 2);
  put_le(b, 0, 4);
  put_le(b, stride * h, 4);
  put_le(b, 2835, 4);
  put_le(b, 2835, 4);
  put_le(b, 0, 4);
  put_le(b, 0, 4);
  for (uint32_t row = 0; row < h; ++row) {
    // The file holds the bottom row first, so with h = 2 the first row written is y = 1.
    const uint32_t y = h - 1 - row;
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t c = f(x, y);  // 0xRRGGBB
      // Blue goes first, then green, then red: the lowest byte of 0xRRGGBB leads.
      b.push_back(static_cast<uint8_t>(c));
      b.push_back(static_cast<uint8_t>(c >> 8));
      b.push_back(static_cast<uint8_t>(c >> 16));
    }
    for (uint32_t k = w * 3; k < stride; ++k) b.push_back(0);
  }
  return b;
}

void write_file(const fs::path& p, std::span<const uint8_t> bytes) {
  // The stream is a temporary, closed at the end of this statement, so the bytes are on file
  // before a test decodes them.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

uint32_t px(const Image& img, uint32_t x, uint32_t y) { return img.pixels[x + y * img.width]; }

class WicDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("ach-wic-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted run may have left, since the folder name depends only on the
    // test's name.
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

// The half-transparent pixel shows that alpha is straight: its red stays 255, where premultiplying
// by 128 would bring it down to about 128.
TEST_F(WicDecode, PngKeepsStraightAlphaAndRgbaByteOrder) {
  std::optional<Image> img = decode_image_bytes(kPng);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 4u);
  ASSERT_EQ(img->height, 2u);
  const uint32_t want[8] = {rgba_unit(255, 0, 0, 255),   rgba_unit(0, 255, 0, 255),   rgba_unit(0, 0, 255, 255),
                            rgba_unit(255, 255, 255, 255), rgba_unit(0, 0, 0, 255),   rgba_unit(0, 0, 0, 0),
                            rgba_unit(255, 128, 0, 128), rgba_unit(100, 110, 120, 255)};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(img->pixels[i], want[i]) << i;

  const fs::path file = root / "picture.png";
  write_file(file, kPng);
  std::optional<Image> from_file = decode_image_file(file);
  ASSERT_TRUE(from_file);
  EXPECT_EQ(from_file->pixels, img->pixels);
}

TEST_F(WicDecode, JpegBlocksComeOutNearTheirColours) {
  std::optional<Image> img = decode_image_bytes(kJpeg);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 32u);
  ASSERT_EQ(img->height, 16u);
  struct Block {
    uint32_t x, y;
    int r, g, b;
  } blocks[] = {{8, 4, 200, 30, 40}, {24, 4, 30, 180, 60}, {8, 12, 40, 60, 200}, {24, 12, 240, 240, 240}};
  // Each point is the middle of a 16 by 8 block, away from the edges where JPEG blurs colours; the
  // tolerance of 6 allows for its lossy coding.
  for (const Block& k : blocks) {
    const uint32_t u = px(*img, k.x, k.y);
    // Red sits in the lowest byte of a pixel, alpha in the highest.
    EXPECT_NEAR(static_cast<int>(u & 0xFF), k.r, 6) << k.x << "," << k.y;
    EXPECT_NEAR(static_cast<int>(u >> 8 & 0xFF), k.g, 6) << k.x << "," << k.y;
    EXPECT_NEAR(static_cast<int>(u >> 16 & 0xFF), k.b, 6) << k.x << "," << k.y;
    EXPECT_EQ(u >> 24, 255u);
  }
}

TEST_F(WicDecode, BmpFromAPathOutsideAscii) {
  // Goes through path_from_utf8 because Windows reads a plain char path in the active code page,
  // not as UTF-8.
  const fs::path dir = root / path_from_utf8("значки 图标");
  fs::create_directories(dir);
  const fs::path file = dir / "9.bmp";
  // Red grows with x and green with y, so a swapped axis, flipped rows or a wrong row length would
  // show up: pixel (2, 0) is 160, 0, 7.
  const auto bmp = make_bmp(3, 2, [](uint32_t x, uint32_t y) { return (x * 80u) << 16 | (y * 200u) << 8 | 7u; });
  write_file(file, bmp);
  std::optional<Image> img = decode_image_file(file);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 3u);
  ASSERT_EQ(img->height, 2u);
  EXPECT_EQ(px(*img, 0, 0), rgba_unit(0, 0, 7, 255));
  EXPECT_EQ(px(*img, 2, 0), rgba_unit(160, 0, 7, 255));
  EXPECT_EQ(px(*img, 1, 1), rgba_unit(80, 200, 7, 255));  // rows from the top
}

TEST_F(WicDecode, RefusesWhatCannotBeDrawn) {
  const std::vector<uint8_t> truncated(kPng.begin(), kPng.begin() + kPng.size() / 2);
  EXPECT_FALSE(decode_image_bytes(truncated));
  const std::vector<uint8_t> junk(300, 0x5A);
  EXPECT_FALSE(decode_image_bytes(junk));
  EXPECT_FALSE(decode_image_bytes({}));
  EXPECT_FALSE(decode_image_file(root / "missing.png"));
  EXPECT_FALSE(decode_image_file(root));  // a folder

  // The limit is 4096 on either side: 5000 wide and 4097 high are refused, exactly 4096 is taken.
  EXPECT_FALSE(decode_image_bytes(make_bmp(5000, 100, [](uint32_t, uint32_t) { return 0x336699u; })));
  EXPECT_FALSE(decode_image_bytes(make_bmp(1, 4097, [](uint32_t, uint32_t) { return 0x336699u; })));
  std::optional<Image> edge = decode_image_bytes(make_bmp(4096, 1, [](uint32_t, uint32_t) { return 0x336699u; }));
  ASSERT_TRUE(edge);
  EXPECT_EQ(edge->width, 4096u);
}

TEST_F(WicDecode, IconsFallBackToTheBuiltInPictures) {
  const fs::path own = root / "icons";
  const fs::path pack = root / "pack";
  fs::create_directories(own);
  fs::create_directories(pack / "icons");
  // Ids 3 and 8 have a file that cannot be used, too wide or cut short, while 1 and 54 have none;
  // all four end at the built-in picture of 128 by 128.
  write_file(own / "3.bmp", make_bmp(5000, 100, [](uint32_t, uint32_t) { return 0xFF0000u; }));
  const std::vector<uint8_t> truncated(kPng.begin(), kPng.begin() + kPng.size() / 2);
  write_file(own / "8.png", truncated);
  // A folder with a picture's name has to be passed over, so that id 4 is still found as 4.jpg,
  // known by its width of 32.
  fs::create_directories(own / "4.png");
  write_file(own / "4.jpg", kJpeg);
  write_file(pack / "icons" / "60.png", kPng);

  IconCache cache(own);
  const std::optional<fs::path> folder = pack;
  for (uint32_t id : {3u, 8u, 1u, 54u}) {
    const Image* img = icon_for(cache, folder, id);
    ASSERT_NE(img, nullptr) << id;
    EXPECT_EQ(img->width, 128u) << id;
    EXPECT_EQ(img->height, 128u) << id;
    int opaque = 0;
    for (uint32_t u : img->pixels) opaque += (u >> 24) == 255;
    // Guards against a blank result of the right size: over 1000 of the 16384 pixels have to be
    // fully opaque.
    EXPECT_GT(opaque, 1000) << id;
  }
  const Image* jpeg = icon_for(cache, folder, 4);
  ASSERT_NE(jpeg, nullptr);
  EXPECT_EQ(jpeg->width, 32u);
  const Image* pack_icon = icon_for(cache, folder, 60);
  ASSERT_NE(pack_icon, nullptr);
  EXPECT_EQ(pack_icon->width, 4u);
  // Neither folder has a file for 61 and there is no built-in picture, so the search ends with
  // null.
  EXPECT_EQ(icon_for(cache, folder, 61), nullptr);
}

}  // namespace
}  // namespace ach
