#pragma once
// The embedded bytes of data/, generated at build time (src/pack/embed.cmake).
#include <cstddef>
#include <string_view>

namespace ach::builtin_data {

struct EmbeddedFile {
  std::string_view name;
  const unsigned char* data;
  std::size_t size;
};

inline constexpr std::size_t kFileCount = 14;
inline constexpr std::size_t kIconCount = 54;
extern const EmbeddedFile kFiles[kFileCount];
extern const EmbeddedFile kIcons[kIconCount];  // id - 1

}  // namespace ach::builtin_data
