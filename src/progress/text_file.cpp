/*
 * Turns a file's bytes into UTF-8 text, choosing the decoder from the first two or three bytes.
 */
#include "progress/text_file.h"

#include "base/utf.h"

namespace ach {

std::optional<std::string> decode_text_bytes(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::string_view rest = bytes.substr(2);
    // The halving rounds down, so 5 bytes give 2 units and rest[2 * i + 1] stays in range.
    std::u16string units(rest.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
      // Low byte first: 41 00 gives 0x0041. The unsigned casts keep bytes from 0x80 up from
      // sign-extending.
      units[i] = static_cast<char16_t>(static_cast<unsigned char>(rest[2 * i]) |
                                       (static_cast<unsigned char>(rest[2 * i + 1]) << 8));
    }
    return utf16_to_utf8_strict(units);
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return utf8_lossy(bytes);
}

// read_file_bytes lives with the other system-specific file operations (file_ops*.cpp).

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  try {
    return decode_text_bytes(*bytes);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace ach
