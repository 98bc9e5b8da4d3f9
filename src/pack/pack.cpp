/*
 * Builds a Pack from a user folder or from the built-in files, and explains for the log which
 * parts of a folder's files were skipped. Text arrives decoded to UTF-8 through source_file or
 * read_pack_text, is cut into lines and TAB-separated fields, and is then read by the three
 * parsers. load_pack runs those parsers silently, while pack_faults reads a folder again and hands
 * the list and names parsers a PackLineFaults to fill. Merging relies on the first entry for an id
 * staying, so the order in which texts are added decides which language is shown. Nothing is kept
 * between calls, and bad input costs a line or a file, not the whole pack.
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

// Calls fn(line, number) for every line: split at LF, trailing CRs removed, numbered from 1.
template <typename Fn>
void for_each_line(std::string_view text, Fn&& fn) {
  std::size_t pos = 0;
  std::size_t number = 0;
  // Text that ends in LF gives no extra empty line after it, and empty text gives no call. An
  // empty line in the middle is still passed on, so the numbers match those of a text editor.
  while (pos < text.size()) {
    ++number;
    std::size_t end = text.find('\n', pos);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(pos, (end == std::string_view::npos ? text.size() : end) - pos);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    fn(line, number);
    pos = next;
  }
}

// Must run before the text is split: a mark left in front would hide a '#' on the first line or
// make its id unreadable. The loop also removes marks that were written twice.
std::string_view skip_leading_boms(std::string_view text) {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  return text;
}

// Empty after trimming, or a comment (a '#' as the very first character, before trimming).
bool skipped_line(std::string_view line) {
  // An indented '#' is not a comment: " # x" goes on to the parsers, which count it as a line with
  // a bad id.
  return (!line.empty() && line[0] == '#') || trim_unicode_space(line).empty();
}

// Field i (0-based) of a TAB-separated line; nothing when the line has fewer fields.
std::optional<std::string_view> field(std::string_view line, std::size_t i) {
  // Field 0 exists even in an empty line, which is why the parsers dereference field(line, 0)
  // unchecked. For "7" and a TAB, field 1 is present but empty, and field 2 is nothing.
  std::size_t pos = 0;
  for (std::size_t k = 0; k < i; ++k) {
    std::size_t tab = line.find('\t', pos);
    if (tab == std::string_view::npos) return std::nullopt;
    pos = tab + 1;
  }
  std::size_t tab = line.find('\t', pos);
  return line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos);
}

// A field as the log quotes it: at most 24 characters, control characters shown as '?'.
std::string quoted(std::string_view field) {
  std::string out = "\"";
  std::size_t i = 0;
  for (int n = 0; i < field.size(); ++n) {
    // Checked only while text remains, so a field of exactly 24 characters gets no dots.
    if (n == 24) {
      out += "...";
      break;
    }
    const char32_t cp = utf8_next(field, i);
    utf8_append(out, cp < 0x20 || cp == 0x7F ? U'?' : cp);
  }
  return out + "\"";
}

// Why the id field of a line was not read (the rules of parse_id), for the log.
std::string id_fault(std::string_view raw) {
  const std::string_view s = trim_unicode_space(raw);
  if (s.empty()) return "no id before the first TAB";
  // Catches a line such as "12 Name" typed with spaces: without a TAB the whole line is field 0.
  if (s.find(' ') != std::string_view::npos && s[0] >= '0' && s[0] <= '9')
    return format("the id {} is not a number: the fields are separated by a TAB, not by spaces", quoted(s));
  const std::string_view digits = s[0] == '+' ? s.substr(1) : s;
  // Valid only after parse_id has refused the field: a text of digits alone can then have failed
  // only by being too large.
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos)
    return format("the id {} is above 4294967295", quoted(s));
  return format("the id {} is not a number", quoted(s));
}

// Accepts one leading '+' and leading zeros, so "+007" is 7. 0 is returned as a number, and
// parse_pack_list refuses it itself.
std::optional<std::uint32_t> parse_id(std::string_view raw) {
  std::string_view s = trim_unicode_space(raw);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so v is at most 4294967295 before the next multiplication and the
    // 64-bit value cannot wrap, however long the field is.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<std::string> source_file(const std::optional<std::filesystem::path>& folder,
                                       std::string_view name) {
  // A folder is used alone: a file it lacks is not taken from the built-in pack.
  if (folder) return read_pack_text(*folder, name);
  if (auto bytes = builtin_file(name)) return decode_pack_bytes(*bytes);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> decode_pack_bytes(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // An odd last byte is dropped by the division: 7 bytes hold the mark and 2 units. The mark
    // alone gives empty text, which is not a failure.
    std::size_t units = (bytes.size() - 2) / 2;
    std::u16string wide(units, u'\0');
    for (std::size_t i = 0; i < units; ++i) {
      auto lo = static_cast<unsigned char>(bytes[2 + 2 * i]);
      auto hi = static_cast<unsigned char>(bytes[3 + 2 * i]);
      wide[i] = static_cast<char16_t>(lo | (hi << 8));
    }
    return utf16_to_utf8_strict(wide);
  }
  // UTF-16 with its high byte first ends here as nothing, since its mark FE FF is not valid UTF-8.
  // A UTF-8 mark is kept in the result and removed by the parsers.
  if (!utf8_valid(bytes)) return std::nullopt;
  return std::string(bytes);
}

std::optional<std::string> read_pack_text(const std::filesystem::path& folder,
                                          std::string_view file_name) {
  try {
    std::filesystem::path p = folder / path_from_utf8(file_name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec) || ec) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return decode_pack_bytes(bytes);
  } catch (...) {
    return std::nullopt;
  }
}

void PackLineFaults::add(std::size_t line, std::string why) {
  // Counts past kKept too; pack_faults derives its "and N more" from the difference.
  ++count;
  if (first.size() < kKept) first.emplace_back(line, std::move(why));
}

void parse_pack_list(std::string_view text, std::vector<std::uint32_t>& ids,
                     std::set<std::uint32_t>& hidden, PackLineFaults* faults) {
  // Ids already in the vector count as listed, so the caller's list stays free of duplicates.
  std::set<std::uint32_t> seen(ids.begin(), ids.end());
  for_each_line(skip_leading_boms(text), [&](std::string_view line, std::size_t number) {
    if (skipped_line(line)) return;
    if (faults) ++faults->read;
    auto id = parse_id(*field(line, 0));
    // The order matters: the id is dereferenced only once it is known to exist, and 0 never enters
    // seen. A repeated id is dropped with its whole line, so a hidden flag on the second line has
    // no effect.
    if (!id || *id == 0 || !seen.insert(*id).second) {
      if (!faults) return;
      if (!id) {
        faults->add(number, id_fault(*field(line, 0)));
      } else if (*id == 0) {
        faults->add(number, "id 0 is no achievement: ids start at 1");
      } else {
        faults->add(number, format("id {} is listed already", *id));
      }
      return;
    }
    ids.push_back(*id);
    if (auto flag = field(line, 1)) {
      std::string_view f = trim_unicode_space(*flag);
      // The match is exact and in lower case: "Yes" leaves the achievement visible. Inserting only
      // after the id was accepted keeps hidden a subset of ids.
      if (f == "1" || f == "yes" || f == "true" || f == "hidden") hidden.insert(*id);
    }
  });
}

std::map<std::uint32_t, PackEntryText> parse_pack_names(std::string_view text, PackLineFaults* faults) {
  std::map<std::uint32_t, PackEntryText> out;
  for_each_line(skip_leading_boms(text), [&](std::string_view line, std::size_t number) {
    if (skipped_line(line)) return;
    if (faults) ++faults->read;
    auto id = parse_id(*field(line, 0));
    if (!id) {
      if (faults) faults->add(number, id_fault(*field(line, 0)));
      return;
    }
    auto name = field(line, 1);
    std::string_view n = name ? trim_unicode_space(*name) : std::string_view{};
    // A line without a name is not stored, so load_pack can still take that id's text from a later
    // language.
    if (n.empty()) {
      if (faults) faults->add(number, format("no name after the id {} and its TAB", *id));
      return;
    }
    std::string_view d;
    if (auto desc = field(line, 2)) d = trim_unicode_space(*desc);
    // emplace leaves an existing entry alone, so the first line for an id wins.
    if (!out.emplace(*id, PackEntryText{std::string(n), std::string(d)}).second && faults)
      faults->add(number, format("id {} is named already", *id));
  });
  return out;
}

std::string parse_pack_name(std::string_view text) {
  std::string result;
  bool found = false;
  for_each_line(skip_leading_boms(text), [&](std::string_view line, std::size_t) {
    // for_each_line cannot be stopped early, so the remaining lines are passed over here. The
    // first "name" line decides, even when its value is empty.
    if (found) return;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    if (trim_unicode_space(line.substr(0, eq)) != "name") return;
    // Only the first '=' separates, so "name = a=b" gives "a=b".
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
  // The pack is filled in place, so an exception leaves what was added before it and the caller
  // still gets a usable Pack.
  try {
    if (auto list = source_file(folder, "list.tsv")) parse_pack_list(*list, pack.ids, pack.hidden);

    auto names_file = [&](std::string_view code) {
      return source_file(folder, format("names.{}.tsv", code));
    };

    constexpr std::uint8_t kUkrainian = 2;
    // This must come before the names files: the table's texts for ids 1 to 54 then win over those
    // of the other languages, which fill in only the remaining ids.
    if (language == kUkrainian && !names_file("uk")) {
      for (std::uint32_t k = 0; k < UK_FALLBACK_TABLE.size(); ++k) {
        const UkFallbackRow& row = UK_FALLBACK_TABLE[k];
        pack.names.emplace(k + 1, PackEntryText{std::string(row.uk_name),
                                                std::string(row.uk_description)});
      }
    }

    std::vector<std::uint8_t> order;
    auto add = [&](std::uint8_t l) {
      // A language out of range is dropped here, and the order then starts at 0. Language 1 gives
      // 1, 0, 2 and so on.
      if (l >= kLanguageCount) return;
      for (std::uint8_t o : order) {
        if (o == l) return;
      }
      order.push_back(l);
    };
    add(language);
    add(0);
    add(1);
    for (std::uint8_t l = 0; l < kLanguageCount; ++l) add(l);

    for (std::uint8_t l : order) {
      auto text = names_file(language_code(l));
      if (!text) continue;
      // Name and description travel together: an entry with a name but no description does not
      // borrow the description from a later language.
      for (auto& [id, entry] : parse_pack_names(*text)) pack.names.emplace(id, std::move(entry));
    }

    if (auto ini = source_file(folder, "pack.ini")) pack.name = parse_pack_name(*ini);
  } catch (...) {
    // Out of memory while reading a huge file: keep what was read.
  }
  return pack;
}

std::vector<std::string> pack_faults(const std::optional<std::filesystem::path>& folder) {
  std::vector<std::string> lines;
  if (!folder) return lines;
  try {
    // read_pack_text gives nothing both for a missing file and for an unreadable one. Only a file
    // that exists is reported, as a pack may leave files out.
    auto undecodable = [&](std::string_view name) {
      std::error_code ec;
      const bool exists = std::filesystem::is_regular_file(*folder / path_from_utf8(name), ec) && !ec;
      if (exists)
        lines.push_back(format("pack file {} is skipped: it could not be read as UTF-8, or as UTF-16 with its byte-order mark", name));
    };
    auto report = [&](std::string_view name, const PackLineFaults& f) {
      if (f.count == 0) return;
      std::string line = format("pack file {}: {} of {} lines could not be read:", name, f.count, f.read);
      for (std::size_t i = 0; i < f.first.size(); ++i)
        line += format("{} line {}: {}", i == 0 ? "" : ";", f.first[i].first, f.first[i].second);
      // With 5 faults the line quotes the first 3 and ends in "; and 2 more".
      if (f.count > f.first.size()) line += format("; and {} more", f.count - f.first.size());
      lines.push_back(std::move(line));
    };
    if (auto list = read_pack_text(*folder, "list.tsv")) {
      // Scratch containers: only the faults are wanted here, and the loaded Pack is not touched.
      std::vector<std::uint32_t> ids;
      std::set<std::uint32_t> hidden;
      PackLineFaults f;
      parse_pack_list(*list, ids, hidden, &f);
      report("list.tsv", f);
    } else {
      undecodable("list.tsv");
    }
    for (std::uint8_t l = 0; l < kLanguageCount; ++l) {
      const std::string name = format("names.{}.tsv", language_code(l));
      if (auto text = read_pack_text(*folder, name)) {
        PackLineFaults f;
        parse_pack_names(*text, &f);
        report(name, f);
      } else {
        undecodable(name);
      }
    }
    if (auto ini = read_pack_text(*folder, "pack.ini")) {
      // An empty result covers both a missing name line and one with nothing after the '='.
      if (parse_pack_name(*ini).empty()) lines.push_back("pack file pack.ini has no line name = <the pack's name>");
    } else {
      undecodable("pack.ini");
    }
  } catch (...) {
    // Out of memory while reading a huge file: the lines so far.
  }
  return lines;
}

std::string pack_description(const Pack& pack) {
  // The count is of listed ids; names may hold more or fewer.
  if (!pack.folder) return format("built in ({} achievements)", pack.ids.size());
  return format("{} ({} achievements)", path_text(*pack.folder), pack.ids.size());
}

}  // namespace ach
