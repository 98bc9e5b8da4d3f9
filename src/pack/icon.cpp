/*
 * Finds, decodes and caches the picture for an id. icon_for asks the cache first, then the own
 * folder, the pack's icons folder and last the built-in bytes. It stores the outcome even when
 * that is empty.
 */
#include "pack/icon.h"

#include <string>
#include <system_error>

#include "pack/builtin.h"

namespace ach {
namespace {

std::optional<Image> usable(std::optional<Image> image) {
  // The cache can carry a different decoder, so its result is checked here too.
  if (image && !image_usable(*image)) image.reset();
  return image;
}

}  // namespace

std::optional<std::filesystem::path> find_icon_file(const std::filesystem::path& folder, uint32_t id) {
  if (folder.empty()) return std::nullopt;
  const std::string stem = std::to_string(id) + ".";
  for (const char* ext : kIconExtensions) {
    std::filesystem::path candidate = folder / (stem + ext);
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

const Image* icon_for(IconCache& cache, const std::optional<std::filesystem::path>& pack_folder, uint32_t id) {
  auto found = cache.entries.find(id);
  if (found != cache.entries.end()) return found->second ? &*found->second : nullptr;

  ImageDecoder& decoder = cache.decoder ? *cache.decoder : system_image_decoder();
  std::optional<std::filesystem::path> file = find_icon_file(cache.own_icons_folder, id);
  // The pack is searched only when the own folder has no file; a file that fails to decode leads
  // to the built-in icon.
  if (!file && pack_folder) file = find_icon_file(*pack_folder / "icons", id);
  std::optional<Image> image;
  if (file) image = usable(decoder.decode_file(*file));
  if (!image) {
    BuiltinIconSource builtin = cache.builtin ? cache.builtin : &builtin_icon;
    if (std::optional<std::span<const uint8_t>> bytes = builtin(id)) image = usable(decoder.decode_bytes(*bytes));
  }
  // Map elements keep their address when the table grows, so pointers handed out earlier stay
  // valid.
  auto placed = cache.entries.emplace(id, std::move(image)).first;
  return placed->second ? &*placed->second : nullptr;
}

const Image* icon_for(IconCache& cache, const Pack& pack, uint32_t id) { return icon_for(cache, pack.folder, id); }

}  // namespace ach
