/*
 * Upper-cases UTF-8 text one code point at a time with fixed rules that don't depend on language
 * or locale. Each code point passes through append_upper, which tries ASCII, then single
 * exceptions, then whole ranges, and otherwise copies it unchanged.
 */
#include "ui/toast_text.h"

#include "base/utf.h"

namespace ach {
namespace {

// Pairs where the capital is the even code point and the small letter the next one.
bool even_pair(char32_t c) {
  return (c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177) ||
         (c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x052F) ||
         (c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF) || (c >= 0x03D8 && c <= 0x03EF);
}
// Pairs where the capital is odd.
bool odd_pair(char32_t c) {
  return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E) || (c >= 0x04C1 && c <= 0x04CE);
}

void append_upper(std::string& out, char32_t c) {
  if (c >= 'a' && c <= 'z') return utf8_append(out, c - 0x20);
  if (c < 0x80) return utf8_append(out, c);
  // Exceptions go before the ranges: final sigma, 0x03C2, lies inside the Greek range below, where
  // subtracting 0x20 would give 0x03A2, which is no letter.
  switch (c) {
    case 0x00DF: out += "SS"; return;                            // ß
    case 0x00B5: return utf8_append(out, 0x039C);                // µ
    case 0x00FF: return utf8_append(out, 0x0178);                // ÿ
    case 0x0131: return utf8_append(out, 'I');                   // dotless i
    case 0x017F: return utf8_append(out, 'S');                   // long s
    case 0x0149: utf8_append(out, 0x02BC); return utf8_append(out, 'N');
    case 0x03C2: return utf8_append(out, 0x03A3);                // final sigma
    case 0x03AC: return utf8_append(out, 0x0386);
    case 0x03AD: return utf8_append(out, 0x0388);
    case 0x03AE: return utf8_append(out, 0x0389);
    case 0x03AF: return utf8_append(out, 0x038A);
    case 0x03CC: return utf8_append(out, 0x038C);
    case 0x03CD: return utf8_append(out, 0x038E);
    case 0x03CE: return utf8_append(out, 0x038F);
    case 0x04CF: return utf8_append(out, 0x04C0);
    case 0x1E9E: return utf8_append(out, c);
    default: break;
  }
  // 0x00F7 is the division sign; shifted, it would turn into the multiplication sign.
  if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return utf8_append(out, c - 0x20);
  if (c >= 0x03B1 && c <= 0x03CB) return utf8_append(out, c - 0x20);  // Greek, with dialytika
  if (c >= 0x0430 && c <= 0x044F) return utf8_append(out, c - 0x20);  // Cyrillic а..я
  if (c >= 0x0450 && c <= 0x045F) return utf8_append(out, c - 0x50);  // ѐ..џ
  if (c >= 0xFF41 && c <= 0xFF5A) return utf8_append(out, c - 0x20);  // full-width a..z
  // In these pairs the small letter is odd: 0x0101 becomes 0x0100, while 0x0100 falls through
  // unchanged. The next line is the mirror case, 0x013A to 0x0139.
  if (even_pair(c) && (c & 1)) return utf8_append(out, c - 1);
  if (odd_pair(c) && !(c & 1)) return utf8_append(out, c - 1);
  utf8_append(out, c);
}

}  // namespace

std::string to_upper_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 4);
  // The loop has no step of its own: utf8_next moves i past the code point it reads.
  for (std::size_t i = 0; i < utf8.size();) append_upper(out, utf8_next(utf8, i));
  return out;
}

}  // namespace ach
