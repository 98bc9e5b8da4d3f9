#pragma once
// Reading the system's own text files (progress.txt, its backups, config.ini).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace ach {

// Decodes a whole file's bytes to UTF-8. After the bytes FF FE the rest is UTF-16 little-endian
// (a trailing odd byte is dropped; an unpaired surrogate makes the text unreadable, so nothing is
// returned). Otherwise the bytes are UTF-8 with every invalid sequence replaced by U+FFFD. A leading
// UTF-8 byte order mark, as older Notepad versions write, is dropped so the first line reads.
std::optional<std::string> decode_text_bytes(std::string_view bytes);

// The whole file's bytes, or nothing when it cannot be opened or read (a folder, a missing file).
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);
// The same, with the system's reason when nothing is given back.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path, std::error_code& ec);

// read_file_bytes then decode_text_bytes: a file that cannot be read or decoded counts as absent.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

}  // namespace ach
