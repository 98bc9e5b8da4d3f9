#pragma once
// Game saves as the game writes them, for the tests and the stand-in game. Portable and
// header-only; nothing here comes from the reader.
//
// A save root holds <slot>\<profile>\SARC<name>\v<number>\0; the data file "0" begins with a
// 368-byte header: "ASAV", the title in UTF-16LE at 40 (up to 128 units), the completion share as
// a float at 344 and at 352 Jenkins' one-at-a-time hash of the header, seeded with 0x4BF672ED, each
// byte signed, the four check bytes counted as 0.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ach::standin {

using SaveHeader = std::array<uint8_t, 368>;

inline uint32_t save_check_value(const SaveHeader& h) {
  uint32_t hash = 0x4BF672ED;
  for (size_t i = 0; i < h.size(); ++i) {
    const int8_t b = (i >= 352 && i < 356) ? 0 : static_cast<int8_t>(h[i]);
    hash += static_cast<uint32_t>(static_cast<int32_t>(b));
    hash += hash << 10;
    hash ^= hash >> 6;
  }
  hash += hash << 3;
  hash ^= hash >> 11;
  hash += hash << 15;
  return hash;
}

// Sets the check value for the bytes as they are.
inline void seal_save_header(SaveHeader& h) {
  const uint32_t check = save_check_value(h);
  std::memcpy(h.data() + 352, &check, 4);
}

// A valid header; bytes that are not read hold a pattern so that the check covers them too.
inline SaveHeader make_save_header(std::u16string_view title, float percent) {
  SaveHeader h{};
  for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>(i * 37 + 11);
  std::memcpy(h.data(), "ASAV", 4);
  for (size_t i = 0; i < 128; ++i) {
    const char16_t unit = i < title.size() ? title[i] : u'\0';
    h[40 + 2 * i] = static_cast<uint8_t>(unit & 0xFF);
    h[40 + 2 * i + 1] = static_cast<uint8_t>(unit >> 8);
  }
  std::memcpy(h.data() + 344, &percent, 4);
  seal_save_header(h);
  return h;
}

// Writes <root>/<relative>/0 with the bytes (creating the folders) and gives its path.
inline std::filesystem::path write_save_file(const std::filesystem::path& root, const std::filesystem::path& relative,
                                             const std::vector<uint8_t>& bytes) {
  const std::filesystem::path folder = root / relative;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / "0";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file;
}

inline std::filesystem::path write_save(const std::filesystem::path& root, const std::filesystem::path& relative,
                                        const SaveHeader& header, size_t extra_bytes = 64) {
  std::vector<uint8_t> bytes(header.begin(), header.end());
  bytes.resize(bytes.size() + extra_bytes, 0x5A);
  return write_save_file(root, relative, bytes);
}

// Sets a file's last-write time to whole seconds from now (negative: in the past).
inline void set_save_time(const std::filesystem::path& file, std::chrono::seconds from_now) {
  std::error_code ec;
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(file, now + from_now, ec);
}

}  // namespace ach::standin
