#pragma once
// The achievement catalogue: a user pack folder (list.tsv, names.<code>.tsv, pack.ini) or the
// built-in pack, with names merged across languages.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ach {

struct PackEntryText {
  std::string name;         // never empty
  std::string description;  // may be empty
};

struct Pack {
  std::vector<std::uint32_t> ids;                   // list order, no duplicates, no 0
  std::string name;                                 // pack.ini `name`, empty when missing
  std::optional<std::filesystem::path> folder;      // absent for the built-in pack
  std::set<std::uint32_t> hidden;                   // subset of ids
  std::map<std::uint32_t, PackEntryText> names;     // may hold ids not listed and lack listed ones
};

// The first candidate folder in which list.tsv exists as a regular file, or nothing.
std::optional<std::filesystem::path> find_pack_folder(
    const std::vector<std::filesystem::path>& candidates);

// Loads the pack from the folder, or the built-in pack when there is none. Never fails: missing
// or unreadable files count as absent.
Pack load_pack(const std::optional<std::filesystem::path>& folder, std::uint8_t language);

// Reads folder/file_name whole and decodes it (UTF-16 LE after FF FE, else strict UTF-8);
// nothing on any failure.
std::optional<std::string> read_pack_text(const std::filesystem::path& folder,
                                          std::string_view file_name);

// For the settings log line: "built in (54 achievements)" or "<folder> (12 achievements)".
std::string pack_description(const Pack& pack);

// The parsers behind load_pack, over decoded text.
std::optional<std::string> decode_pack_bytes(std::string_view bytes);
void parse_pack_list(std::string_view text, std::vector<std::uint32_t>& ids,
                     std::set<std::uint32_t>& hidden);
std::map<std::uint32_t, PackEntryText> parse_pack_names(std::string_view text);
std::string parse_pack_name(std::string_view text);

}  // namespace ach
