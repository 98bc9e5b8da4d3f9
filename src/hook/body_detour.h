#pragma once
// What the body detours do before calling the library: hand a body of sane size to the report
// gate. Kept apart from the detours themselves so it builds and is measured on both targets.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "progress/report.h"

namespace ach {

inline constexpr std::size_t max_request_body = kMaxReportBody;

// Offset of the terminating NUL of `text` if it lies among its first 65537 bytes. memchr stops at
// the first match, so nothing past the NUL is touched.
inline std::optional<std::size_t> bounded_body_length(const char* text) noexcept {
  const void* nul = std::memchr(text, 0, max_request_body + 1);
  if (!nul) return std::nullopt;
  return static_cast<std::size_t>(static_cast<const char*>(nul) - text);
}

inline void hand_bytes_body(const uint8_t* bytes, uint32_t size) noexcept {
  if (bytes != nullptr && size >= 1 && size <= max_request_body) accept_request_body(bytes, size);
}

inline void hand_string_body(const char* text) noexcept {
  if (text == nullptr) return;
  if (auto length = bounded_body_length(text)) accept_request_body(text, *length);
}

}  // namespace ach
