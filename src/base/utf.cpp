/*
 * Converts between UTF-8, UTF-16 and paths, and checks and trims UTF-8 text. The UTF-8 loops share
 * one decoder, which moves the index on by at least one byte and gives U+FFFD for malformed input,
 * so they end on any bytes. The lossy conversions keep that replacement, while the strict ones
 * give nothing instead. File names on Windows pass through the UTF-16 side; elsewhere their bytes
 * are taken as UTF-8.
 */
#include "base/utf.h"

namespace ach {

// Needs i < s.size(). A malformed sequence uses up the bytes that fitted and leaves the one that
// did not: E2 82 41 gives U+FFFD, then 'A' on the next call.
char32_t utf8_next(std::string_view s, std::size_t& i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int need;
  char32_t cp;
  // Narrowed for the first continuation byte only: E0 and F0 rule out overlong forms, ED
  // surrogates, F4 values above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only start overlong forms, so they fall to the last branch.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return 0xFFFD;
  }
  std::size_t j = i + 1;
  for (int k = 0; k < need; ++k, ++j) {
    if (j >= s.size()) {
      i = j;
      return 0xFFFD;
    }
    unsigned char d = b(j);
    unsigned char l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
    if (d < l || d > h) {
      i = j;
      return 0xFFFD;
    }
    // For E2 82 AC, cp goes from 2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (d & 0x3F);
  }
  i = j;
  return cp;
}

// Does not check cp: a surrogate would come out as three invalid bytes, so the callers here never
// pass one.
void utf8_append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool utf8_valid(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The width helps tell a U+FFFD that was really in the text from one standing for an error.
    std::size_t before = i;
    char32_t cp = utf8_next(s, i);
    if (cp == 0xFFFD) {
      // A genuine U+FFFD is three bytes EF BF BD.
      if (!(i - before == 3 && c == 0xEF && static_cast<unsigned char>(s[before + 1]) == 0xBF &&
            static_cast<unsigned char>(s[before + 2]) == 0xBD))
        return false;
    }
  }
  return true;
}

std::string utf8_lossy(std::string_view s) {
  if (utf8_valid(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) utf8_append(out, utf8_next(s, i));
  return out;
}

static std::optional<std::string> utf16_convert(std::u16string_view s, bool strict) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (strict) return std::nullopt;
      c = 0xFFFD;
    }
    utf8_append(out, c);
  }
  return out;
}

// The dereference needs strict to be false: only strict conversion returns nothing.
std::string utf16_to_utf8(std::u16string_view s) { return *utf16_convert(s, false); }
std::optional<std::string> utf16_to_utf8_strict(std::u16string_view s) { return utf16_convert(s, true); }

std::u16string utf8_to_utf16(std::string_view s) {
  std::u16string out;
  // Enough without growing, as no sequence gives more units than it has bytes.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t c = utf8_next(s, i);
    if (c >= 0x10000) {
      // The reverse split: 0x1F600 leaves 0xF600, which gives D83D and DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The result is a view into s, empty when s is all space.
std::string_view trim_unicode_space(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t j = start;
    if (!is_unicode_space(utf8_next(s, j))) break;
    start = j;
  }
  std::size_t end = s.size();
  while (end > start) {
    // Step back to the start of the previous code point.
    std::size_t k = end - 1;
    while (k > start && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80 && end - k < 4) --k;
    std::size_t j = k;
    char32_t c = utf8_next(s, j);
    // If decoding from k does not stop exactly at end, the tail is malformed and stays: a stray A0
    // byte after a letter is not taken for U+00A0.
    if (j != end || !is_unicode_space(c)) break;
    end = k;
  }
  return s.substr(start, end - start);
}

std::filesystem::path path_from_utf8(std::string_view s) {
#ifdef _WIN32
  // Through the lossy conversion: the library's own would throw on invalid UTF-8.
  return std::filesystem::path(widen(s));
#else
  std::u8string u(reinterpret_cast<const char8_t*>(s.data()), s.size());
  return std::filesystem::path(u);
#endif
}

#ifdef _WIN32
std::optional<std::string> file_name_utf8(const std::filesystem::path& p) {
  // Copied, since native() refers into the temporary path.
  const std::wstring n = p.filename().native();
  return utf16_to_utf8_strict(std::u16string_view(reinterpret_cast<const char16_t*>(n.data()), n.size()));
}
#else
std::optional<std::string> file_name_utf8(const std::filesystem::path& p) {
  std::string n = p.filename().native();
  if (!utf8_valid(n)) return std::nullopt;
  return n;
}
#endif

#ifdef _WIN32
std::wstring widen(std::string_view s) {
  std::u16string u = utf8_to_utf16(s);
  // wchar_t has 16 bits on Windows, so the units carry over one to one.
  return std::wstring(u.begin(), u.end());
}
std::string narrow(std::wstring_view s) {
  return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(s.data()), s.size()));
}
#endif

}  // namespace ach
