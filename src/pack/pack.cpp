/*
 * Builds a Pack from a folder or from the embedded files. load_pack fetches each file through
 * source_file, which yields decoded UTF-8, and hands the text to a line-based parser: the list
 * first, then names in order of language preference, then pack.ini. The parsers skip unusable
 * lines instead of failing, and a missing file is passed over.
 */
#include "pack/pack.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "base/fmt.h"
#include "base/utf.h"
#include "lang/lang.h"
#include "pack/builtin.h"

namespace ach {

namespace {

// Calls fn(line) for every line: split at LF, trailing CRs removed.
template <typename Fn>
void for_each_line(std::string_view text, Fn&& fn) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A final LF ends the last line and adds no empty one: "a\nb\n" gives two calls.
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(pos, (end == std::string_view::npos ? text.size() : end) - pos);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    fn(line);
    pos = next;
  }
}

std::string_view skip_leading_boms(std::string_view text) {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  return text;
}

// Empty after trimming, or a comment (a '#' as the very first character, before trimming).
bool skipped_line(std::string_view line) {
  return (!line.empty() && line[0] == '#') || trim_unicode_space(line).empty();
}

// Field i (0-based) of a TAB-separated line; nothing when the line has fewer fields.
std::optional<std::string_view> field(std::string_view line, std::size_t i) {
  std::size_t pos = 0;
  for (std::size_t k = 0; k < i; ++k) {
    std::size_t tab = line.find('\t', pos);
    if (tab == std::string_view::npos) return std::nullopt;
    pos = tab + 1;
  }
  // Empty fields count: in "7\t\tx" field 1 is empty and field 2 is "x".
  std::size_t tab = line.find('\t', pos);
  return line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos);
}

std::optional<std::uint32_t> parse_id(std::string_view raw) {
  std::string_view s = trim_unicode_space(raw);
  // One plus sign is accepted: "+7" is 7, while "+" and "++7" give nothing.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so v stays below 2^32 before the next multiplication and a long
    // digit string cannot overflow 64 bits. 4294967295 passes, 4294967296 does not.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<std::string> source_file(const std::optional<std::filesystem::path>& folder,
                                       std::string_view name) {
  // A folder is never topped up from the built-in files: what it lacks counts as absent.
  if (folder) return read_pack_text(*folder, name);
  if (auto bytes = builtin_file(name)) return decode_pack_bytes(*bytes);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> decode_pack_bytes(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // An odd last byte is dropped: 7 bytes hold the mark and 2 units.
    std::size_t units = (bytes.size() - 2) / 2;
    std::u16string wide(units, u'\0');
    for (std::size_t i = 0; i < units; ++i) {
      auto lo = static_cast<unsigned char>(bytes[2 + 2 * i]);
      auto hi = static_cast<unsigned char>(bytes[3 + 2 * i]);
      // Low byte first: 41 04 becomes 0x0441.
      wide[i] = static_cast<char16_t>(lo | (hi << 8));
    }
    return utf16_to_utf8_strict(wide);
  }
  if (!utf8_valid(bytes)) return std::nullopt;
  return std::string(bytes);
}

std::optional<std::string> read_pack_text(const std::filesystem::path& folder,
                                          std::string_view file_name) {
  try {
    std::filesystem::path p = folder / path_from_utf8(file_name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec) || ec) return std::nullopt;
    // Binary mode keeps the bytes as stored, which UTF-16 text needs.
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return decode_pack_bytes(bytes);
  } catch (...) {
    return std::nullopt;
  }
}

void parse_pack_list(std::string_view text, std::vector<std::uint32_t>& ids,
                     std::set<std::uint32_t>& hidden) {
  // Seeded with the ids already present, so a list added to a filled vector brings no duplicates.
  std::set<std::uint32_t> seen(ids.begin(), ids.end());
  for_each_line(skip_leading_boms(text), [&](std::string_view line) {
    if (skipped_line(line)) return;
    auto id = parse_id(*field(line, 0));
    // The first row for an id decides: a later row for it is dropped with its flag, so "7"
    // followed by "7\t1" leaves 7 out of the hidden set.
    if (!id || *id == 0 || !seen.insert(*id).second) return;
    ids.push_back(*id);
    if (auto flag = field(line, 1)) {
      std::string_view f = trim_unicode_space(*flag);
      if (f == "1" || f == "yes" || f == "true" || f == "hidden") hidden.insert(*id);
    }
  });
}

std::map<std::uint32_t, PackEntryText> parse_pack_names(std::string_view text) {
  std::map<std::uint32_t, PackEntryText> out;
  for_each_line(skip_leading_boms(text), [&](std::string_view line) {
    if (skipped_line(line)) return;
    auto id = parse_id(*field(line, 0));
    if (!id) return;
    auto name = field(line, 1);
    if (!name) return;
    std::string_view n = trim_unicode_space(*name);
    if (n.empty()) return;
    std::string_view d;
    if (auto desc = field(line, 2)) d = trim_unicode_space(*desc);
    // emplace keeps the first row for an id. Id 0 is let through here, unlike in parse_pack_list.
    out.emplace(*id, PackEntryText{std::string(n), std::string(d)});
  });
  return out;
}

// The first line whose key is "name" wins, even with an empty value; section headings play no
// part. Only the first '=' splits, so "name=a=b" gives "a=b".
std::string parse_pack_name(std::string_view text) {
  std::string result;
  bool found = false;
  for_each_line(text, [&](std::string_view line) {
    // for_each_line cannot be stopped early, so later lines are ignored through this flag.
    if (found) return;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    if (trim_unicode_space(line.substr(0, eq)) != "name") return;
    result = std::string(trim_unicode_space(line.substr(eq + 1)));
    found = true;
  });
  return result;
}

std::optional<std::filesystem::path> find_pack_folder(
    const std::vector<std::filesystem::path>& candidates) {
  for (const auto& folder : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(folder / "list.tsv", ec) && !ec) return folder;
  }
  return std::nullopt;
}

Pack load_pack(const std::optional<std::filesystem::path>& folder, std::uint8_t language) {
  Pack pack;
  pack.folder = folder;
  try {
    if (auto list = source_file(folder, "list.tsv")) parse_pack_list(*list, pack.ids, pack.hidden);

    auto names_file = [&](std::string_view code) {
      return source_file(folder, format("names.{}.tsv", code));
    };

    constexpr std::uint8_t kUkrainian = 2;
    // Filled in before the names files are merged; since emplace never overwrites, these texts
    // outrank the other languages for ids 1 to 54.
    if (language == kUkrainian && !names_file("uk")) {
      for (std::uint32_t k = 0; k < UK_FALLBACK_TABLE.size(); ++k) {
        const UkFallbackRow& row = UK_FALLBACK_TABLE[k];
        pack.names.emplace(k + 1, PackEntryText{std::string(row.uk_name),
                                                std::string(row.uk_description)});
      }
    }

    std::vector<std::uint8_t> order;
    auto add = [&](std::uint8_t l) {
      // An out-of-range language is skipped, so the order then starts at 0.
      if (l >= kLanguageCount) return;
      for (std::uint8_t o : order) {
        if (o == l) return;
      }
      order.push_back(l);
    };
    // Language 2, for example, gives 2, 0, 1 and then the rest from 3 up.
    add(language);
    add(0);
    add(1);
    for (std::uint8_t l = 0; l < kLanguageCount; ++l) add(l);

    for (std::uint8_t l : order) {
      auto text = names_file(language_code(l));
      if (!text) continue;
      // Whole entries merge, not fields: a name found without a description stays so even if a
      // later language has one.
      for (auto& [id, entry] : parse_pack_names(*text)) pack.names.emplace(id, std::move(entry));
    }

    if (auto ini = source_file(folder, "pack.ini")) pack.name = parse_pack_name(*ini);
  } catch (...) {
    // Out of memory while reading a huge file: keep what was read.
  }
  return pack;
}

std::string pack_description(const Pack& pack) {
  if (!pack.folder) return format("built in ({} achievements)", pack.ids.size());
  return format("{} ({} achievements)", path_text(*pack.folder), pack.ids.size());
}

}  // namespace ach
