// The example pack shipped in examples/pack is a real pack: the loader takes the folder, its list
// with the hidden entry, its names in English with German over them, its name, and its own picture
// ahead of the built-in one. The README points players at it, so it must keep loading.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "pack/icon.h"
#include "pack/pack.h"

namespace ach {
namespace {

namespace fs = std::filesystem;

const fs::path kFolder = fs::path(ACH_SOURCE_DIR) / "examples" / "pack";

// Records which files and how many built-in pictures the icon search asks to decode.
class RecordingDecoder : public ImageDecoder {
 public:
  std::vector<fs::path> files;
  int bytes = 0;
  std::optional<Image> decode_file(const fs::path& path) override {
    files.push_back(path);
    Image one;
    one.width = one.height = 1;
    one.pixels.assign(1, 0xFFFFFFFFu);
    return one;
  }
  std::optional<Image> decode_bytes(std::span<const uint8_t>) override {
    ++bytes;
    return std::nullopt;
  }
};

std::optional<std::span<const uint8_t>> some_builtin(uint32_t) {
  static const uint8_t byte = 0;
  return std::span<const uint8_t>(&byte, 1);
}

TEST(ExamplePack, LoadsAsAUserPack) {
  ASSERT_EQ(find_pack_folder({kFolder}), kFolder);

  const Pack en = load_pack(kFolder, 0);
  EXPECT_EQ(en.folder, kFolder);
  EXPECT_EQ(en.name, "Leonida Side Jobs");
  EXPECT_EQ(en.ids, (std::vector<uint32_t>{1, 2, 13}));
  EXPECT_EQ(en.hidden, (std::set<uint32_t>{13}));
  ASSERT_EQ(en.names.size(), 3u);
  EXPECT_EQ(en.names.at(1).name, "First Catch");
  EXPECT_EQ(en.names.at(13).description, "Reach 100% completion.");
  EXPECT_EQ(pack_description(en), kFolder.string() + " (3 achievements)");

  // German where the German file has a line, English for the id it leaves out.
  const Pack de = load_pack(kFolder, 3);
  EXPECT_EQ(de.names.at(1).name, "Der erste Fang");
  EXPECT_EQ(de.names.at(1).description, "Schlie\xC3\x9F" "e \xE2\x80\x9E" "Gone Fishing\xE2\x80\x9C ab.");
  EXPECT_EQ(de.names.at(13).name, "Die ganze Karte");
  EXPECT_EQ(de.names.at(2).name, "Chapter One");
}

TEST(ExamplePack, ItsPictureComesBeforeTheBuiltInOne) {
  const Pack pack = load_pack(kFolder, 0);
  RecordingDecoder decoder;
  IconCache cache(fs::path(), &decoder, some_builtin);
  EXPECT_NE(icon_for(cache, pack, 13), nullptr);
  EXPECT_EQ(decoder.files, (std::vector<fs::path>{kFolder / "icons" / "13.png"}));
  EXPECT_EQ(decoder.bytes, 0);
  icon_for(cache, pack, 1);  // no picture in the pack: the built-in one is decoded
  EXPECT_EQ(decoder.files.size(), 1u);
  EXPECT_EQ(decoder.bytes, 1);
}

}  // namespace
}  // namespace ach
