#pragma once
// ASCII-only case folding for the system's own keywords (setting values, chord names, language
// tags): locale-independent, and never touches bytes of other scripts.
#include <cstddef>
#include <optional>
#include <string_view>

namespace ach {

constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool equal_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// Index of the first table entry equal to `s` ignoring ASCII case, or nothing.
template <std::size_t N>
constexpr std::optional<std::size_t> find_ascii_nocase(const std::string_view (&table)[N], std::string_view s) {
  for (std::size_t i = 0; i < N; ++i)
    if (equal_ascii_nocase(s, table[i])) return i;
  return std::nullopt;
}

}  // namespace ach
