// The picture of each achievement: the user's own icon, else the pack's, else the built-in one,
// decoded once and kept, success or failure, for the life of the runtime thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <unordered_map>

#include "gfx/image.h"
#include "pack/decode.h"
#include "pack/pack.h"

namespace ach {

// The extensions tried, in this order, for the file named after the id ("7.png").
inline constexpr const char* kIconExtensions[] = {"png", "jpg", "jpeg", "webp", "bmp"};

using BuiltinIconSource = std::optional<std::span<const uint8_t>> (*)(uint32_t id);

// Owned by the runtime thread; never emptied, not even when the pack is reloaded for another language
// (ids and folders stay the same). Because failures are kept too, a picture added or repaired while
// the game runs is seen after a restart.
struct IconCache {
  // `own_icons_folder` is the data folder joined with "icons" (empty: no own icons).
  explicit IconCache(std::filesystem::path own_icons_folder, ImageDecoder* decoder = nullptr,
                     BuiltinIconSource builtin = nullptr)
      : own_icons_folder(std::move(own_icons_folder)), decoder(decoder), builtin(builtin) {}

  std::filesystem::path own_icons_folder;
  // One entry per id ever asked for; nothing records that no picture could be had.
  std::unordered_map<uint32_t, std::optional<Image>> entries;
  ImageDecoder* decoder;      // the system decoder when null
  BuiltinIconSource builtin;  // builtin_icon when null
};

// The cached picture for the id, or nothing; the only way in. The pack gives its folder.
const Image* icon_for(IconCache& cache, const Pack& pack, uint32_t id);
const Image* icon_for(IconCache& cache, const std::optional<std::filesystem::path>& pack_folder, uint32_t id);

// The first existing file (not a folder) named id.<extension> in the folder, extensions in order.
std::optional<std::filesystem::path> find_icon_file(const std::filesystem::path& folder, uint32_t id);

}  // namespace ach
