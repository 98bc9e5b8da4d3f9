#pragma once
// The game's own completion share, read from the header of its newest save. Read only: nothing
// here ever writes to, renames or locks a save.
//
// A save container is a folder named "SARC..." three levels below a save root; it holds version
// folders "v<number>", the newest of which holds the data file "0". The data file begins with a
// 368-byte header: the magic "ASAV", the title (UTF-16LE at 40), the share (float at 344) and a
// check value over the whole header (at 352).
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ach {

inline constexpr size_t kSaveHeaderSize = 368;

struct SaveInfo {
  std::string title;
  float percent = 0.0f;  // 0..100
  std::filesystem::file_time_type modified{};  // the data file's last write
  bool operator==(const SaveInfo&) const = default;
};

// Jenkins' one-at-a-time hash over the header as the game computes it: seeded with 0x4BF672ED,
// bytes taken as signed, the check value's own four bytes taken as 0.
uint32_t save_header_check(std::span<const uint8_t, kSaveHeaderSize> header);

// The header's title and share when magic, check value and share are right; `modified` is left
// empty. Fewer than 368 bytes give nothing.
std::optional<SaveInfo> read_save_header(std::span<const uint8_t> bytes);

// The number of a version folder name: "v" then ASCII digits (one "+" may lead them), read as an
// unsigned 64-bit value; nothing for anything else.
std::optional<uint64_t> save_version_number(std::string_view name);

// A data file's last write, as finely as the system keeps it (the standard library's reading on
// Windows keeps whole seconds only); nothing when it cannot be read.
std::optional<std::filesystem::file_time_type> save_file_time(const std::filesystem::path& file);

// The first 368 bytes of a file, opened for reading while others may read, write or delete it;
// nothing when it cannot be opened or is shorter.
std::optional<std::array<uint8_t, kSaveHeaderSize>> read_save_header_bytes(const std::filesystem::path& file);

// The newest data file of all containers under the roots (a later one replaces the kept one only
// when strictly newer), read and checked. A refused header gives nothing; no older save is tried.
std::optional<SaveInfo> find_newest_save(const std::vector<std::filesystem::path>& roots);

// Whole Unix seconds of a file time (negative before the epoch).
int64_t file_time_unix_seconds(std::filesystem::file_time_type t);

}  // namespace ach
