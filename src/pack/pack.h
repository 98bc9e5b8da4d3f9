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

// The lines of one pack file the parsers skipped for a fault of the line (blank lines and
// comments are no fault): how many, and the first few with the reason, for the log.
struct PackLineFaults {
  static constexpr std::size_t kKept = 3;
  std::size_t read = 0;  // lines that were neither blank nor a comment
  std::size_t count = 0;
  std::vector<std::pair<std::size_t, std::string>> first;  // 1-based line number, reason
  void add(std::size_t line, std::string why);
};

// The parsers behind load_pack, over decoded text; `faults`, when given, collects the lines skipped.
std::optional<std::string> decode_pack_bytes(std::string_view bytes);
void parse_pack_list(std::string_view text, std::vector<std::uint32_t>& ids,
                     std::set<std::uint32_t>& hidden, PackLineFaults* faults = nullptr);
std::map<std::uint32_t, PackEntryText> parse_pack_names(std::string_view text,
                                                        PackLineFaults* faults = nullptr);
// pack.ini's name; a byte-order mark before the first line is skipped, as in the other files.
std::string parse_pack_name(std::string_view text);

// What a modder needs to mend a user pack, as log lines: files that exist but are neither UTF-8
// nor UTF-16 with its byte-order mark, the first few lines of list.tsv and the names files that
// could not be read and why, and a pack.ini without a name line. Nothing for the built-in pack or
// a pack that reads cleanly. Reads the files again: called once, after the first load.
std::vector<std::string> pack_faults(const std::optional<std::filesystem::path>& folder);

}  // namespace ach
