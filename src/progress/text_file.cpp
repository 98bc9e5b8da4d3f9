#include "progress/text_file.h"

#include <cstdio>

#include "base/utf.h"

namespace ach {

std::optional<std::string> decode_text_bytes(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::string_view rest = bytes.substr(2);
    std::u16string units(rest.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
      units[i] = static_cast<char16_t>(static_cast<unsigned char>(rest[2 * i]) |
                                       (static_cast<unsigned char>(rest[2 * i + 1]) << 8));
    }
    return utf16_to_utf8_strict(units);
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return utf8_lossy(bytes);
}

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
  try {
#ifdef _WIN32
    std::FILE* f = _wfopen(path.c_str(), L"rb");
#else
    std::FILE* f = std::fopen(path.c_str(), "rb");
#endif
    if (!f) return std::nullopt;
    std::string bytes;
    char buf[16384];
    bool failed = false;
    for (;;) {
      std::size_t n = std::fread(buf, 1, sizeof buf, f);
      bytes.append(buf, n);
      if (n < sizeof buf) {
        failed = std::ferror(f) != 0;
        break;
      }
    }
    std::fclose(f);
    if (failed) return std::nullopt;
    return bytes;
  } catch (...) {
    return std::nullopt;
  }
}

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
