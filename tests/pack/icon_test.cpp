// The icon search order, fall-backs and the cache of successes and failures, over a fake decoder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pack/icon.h"

namespace ach {
namespace {

namespace fs = std::filesystem;

// Decodes a "file" whose text is "ok <tag>" into a 1 x 1 picture whose unit is the tag, and bytes the
// same way; anything else fails. Records every call.
class FakeDecoder final : public ImageDecoder {
 public:
  std::optional<Image> decode_file(const fs::path& path) override {
    files.push_back(path);
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode_text(text);
  }
  std::optional<Image> decode_bytes(std::span<const uint8_t> bytes) override {
    ++byte_calls;
    return decode_text(std::string(bytes.begin(), bytes.end()));
  }
  static std::optional<Image> decode_text(const std::string& text) {
    if (text.rfind("ok ", 0) != 0) return std::nullopt;
    Image img;
    img.width = img.height = 1;
    img.pixels = {static_cast<uint32_t>(std::stoul(text.substr(3)))};
    return img;
  }
  std::vector<fs::path> files;
  int byte_calls = 0;
};

// Built-in pictures for ids 1 to 54 only, tagged 1000 + id.
std::string g_builtin[55];
std::optional<std::span<const uint8_t>> fake_builtin(uint32_t id) {
  if (id < 1 || id > 54) return std::nullopt;
  g_builtin[id] = "ok " + std::to_string(1000 + id);
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(g_builtin[id].data()), g_builtin[id].size());
}

// A fresh folder per test under the system's temporary folder; every path below is built from it.
fs::path test_root() {
  return fs::temp_directory_path() /
         ("ach-icon-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
}

class IconCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.is_absolute());
    fs::remove_all(root);
    fs::create_directories(own);
    fs::create_directories(pack_icons);
  }
  void TearDown() override { fs::remove_all(root); }

  void put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  uint32_t tag(const Image* img) { return img ? img->pixels.at(0) : 0; }

  const fs::path root = test_root();
  fs::path own = root / "data" / "icons";
  fs::path pack = root / "pack";
  fs::path pack_icons = pack / "icons";
  FakeDecoder decoder;
  IconCache cache{own, &decoder, &fake_builtin};
  std::optional<fs::path> folder{pack};
};

TEST_F(IconCacheTest, OwnIconsComeFirstThenThePacksThenTheBuiltIn) {
  put(own / "12.webp", "ok 1");
  put(pack_icons / "12.png", "ok 2");
  put(pack_icons / "13.bmp", "ok 3");
  put(own / "7.jpg", "ok 5");
  put(own / "7.png", "ok 4");
  EXPECT_EQ(tag(icon_for(cache, folder, 12)), 1u);
  EXPECT_EQ(tag(icon_for(cache, folder, 13)), 3u);
  EXPECT_EQ(tag(icon_for(cache, folder, 7)), 4u);  // png before jpg
  EXPECT_EQ(tag(icon_for(cache, folder, 20)), 1020u);
  EXPECT_EQ(decoder.byte_calls, 1);
}

TEST_F(IconCacheTest, AFolderNamedLikeAPictureIsNoFile) {
  fs::create_directories(own / "4.png");
  put(own / "4.jpg", "ok 9");
  EXPECT_EQ(tag(icon_for(cache, folder, 4)), 9u);
  ASSERT_EQ(decoder.files.size(), 1u);
  EXPECT_EQ(decoder.files[0].filename(), "4.jpg");
}

TEST_F(IconCacheTest, ABrokenOwnPictureFallsBackToTheBuiltInNotThePack) {
  put(own / "3.png", "broken");
  put(pack_icons / "3.png", "ok 7");
  EXPECT_EQ(tag(icon_for(cache, folder, 3)), 1003u);
}

TEST_F(IconCacheTest, IdsBeyondTheBuiltInOnesNeedAFile) {
  put(pack_icons / "60.jpeg", "ok 60");
  EXPECT_EQ(tag(icon_for(cache, folder, 60)), 60u);
  EXPECT_EQ(icon_for(cache, folder, 61), nullptr);
  EXPECT_EQ(icon_for(cache, std::nullopt, 62), nullptr);
  EXPECT_EQ(icon_for(cache, folder, 0), nullptr);
  // Without a pack folder only own and built-in pictures count.
  IconCache other(own, &decoder, &fake_builtin);
  EXPECT_EQ(icon_for(other, std::nullopt, 60), nullptr);
}

TEST_F(IconCacheTest, ResultsAndFailuresAreKeptAndNeverRetried) {
  put(own / "5.png", "ok 50");
  put(own / "70.png", "broken");
  const Image* first = icon_for(cache, folder, 5);
  EXPECT_EQ(icon_for(cache, folder, 70), nullptr);
  const size_t calls = decoder.files.size();
  fs::remove_all(root);  // nothing on disk any more
  fs::create_directories(own);
  put(own / "70.png", "ok 70");  // repaired while running: seen only after a restart
  EXPECT_EQ(icon_for(cache, folder, 5), first);
  EXPECT_EQ(icon_for(cache, folder, 70), nullptr);
  EXPECT_EQ(decoder.files.size(), calls);
  EXPECT_EQ(cache.entries.size(), 2u);
}

TEST_F(IconCacheTest, UnusablePicturesCountAsFailures) {
  // A decoder that hands back a picture outside 1..4096 is not trusted.
  class Oversized final : public ImageDecoder {
   public:
    std::optional<Image> decode_file(const fs::path&) override {
      Image img;
      img.width = 5000;
      img.height = 1;
      img.pixels.assign(5000, 0);
      return img;
    }
    std::optional<Image> decode_bytes(std::span<const uint8_t> b) override { return FakeDecoder::decode_text(std::string(b.begin(), b.end())); }
  } oversized;
  put(own / "3.png", "whatever");
  IconCache c(own, &oversized, &fake_builtin);
  EXPECT_EQ(tag(icon_for(c, folder, 3)), 1003u);
}

TEST_F(IconCacheTest, TakesThePacksFolder) {
  put(pack_icons / "58.png", "ok 58");
  Pack p;
  p.folder = pack;
  EXPECT_EQ(tag(icon_for(cache, p, 58)), 58u);
  Pack builtin;
  IconCache other(own, &decoder, &fake_builtin);
  EXPECT_EQ(icon_for(other, builtin, 58), nullptr);
}

TEST_F(IconCacheTest, AnEmptyOwnFolderIsNotSearched) {
  IconCache none(fs::path(), &decoder, &fake_builtin);
  EXPECT_EQ(tag(icon_for(none, std::nullopt, 2)), 1002u);
  EXPECT_TRUE(decoder.files.empty());
}

}  // namespace
}  // namespace ach
