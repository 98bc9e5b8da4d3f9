/*
 * Turns an unlock's time, id and name into a file name, and reads the time and id back out of one.
 * The writer goes from seconds to a calendar date and the parser goes the other way, both in plain
 * integer arithmetic with no time zone or system call. The parser works by fixed positions, so a
 * change to the head's format must be made in both functions.
 */
#include "capture/souvenir_name.h"

#include <cstdio>

#include "base/utf.h"

namespace ach {
namespace {

bool refused(char32_t c) {
  return c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' ||
         c == '|' || c == '?' || c == '*' || c == 0xFFFD;
}

struct Civil {
  int64_t year;
  unsigned month, day;
};

// Days since 1970-01-01 to a proleptic Gregorian date.
Civil civil_from_days(int64_t z) {
  // Counts from 0000-03-01 instead, so that a leap day is the last day of its year.
  z += 719468;
  // Rounds down for negative days too: z = -1 gives -146097 / 146097 = -1, not 0.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March: day 306 of such a year gives 1532 / 153 = 10, which is January,
  // and d comes out as 1.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The length is checked here first, so callers may ask beyond the end of a short name.
bool digits(std::string_view s, size_t at, size_t n, unsigned& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + unsigned(s[i] - '0');
  }
  return true;
}

}  // namespace

std::string souvenir_file_name(uint64_t unix_seconds, uint32_t id, std::string_view name) {
  // The cap keeps the cast from going negative and the year to five digits, so head cannot
  // overflow.
  const int64_t secs = static_cast<int64_t>(unix_seconds > (1ull << 40) ? (1ull << 40) : unix_seconds);
  const Civil c = civil_from_days(secs / 86400);
  const int64_t tod = secs % 86400;
  char head[64];
  std::snprintf(head, sizeof head, "%04lld-%02u-%02u %02lld-%02lld-%02lld #%u", static_cast<long long>(c.year),
                c.month, c.day, static_cast<long long>(tod / 3600), static_cast<long long>(tod / 60 % 60),
                static_cast<long long>(tod % 60), id);
  std::string part;
  size_t units = 0;
  for (size_t i = 0; i < name.size();) {
    char32_t cp = utf8_next(name, i);
    const size_t w = cp >= 0x10000 ? 2 : 1;
    // With 79 units used, a character that needs a surrogate pair would make 81, so it is left out
    // whole.
    if (units + w > kSouvenirNameUnits) break;
    units += w;
    if (refused(cp)) cp = '_';
    utf8_append(part, cp);
  }
  while (!part.empty() && (part.back() == ' ' || part.back() == '.')) part.pop_back();
  size_t lead = 0;
  while (lead < part.size() && part[lead] == ' ') ++lead;
  part.erase(0, lead);
  std::string out(head);
  if (!part.empty()) {
    out += ' ';
    out += part;
  }
  out += ".png";
  return out;
}

std::optional<SouvenirKey> parse_souvenir_file_name(std::string_view n) {
  // "YYYY-MM-DD HH-MM-SS #<id>" then ".png" or " <name>.png"
  unsigned y, mo, d, h, mi, s;
  if (!digits(n, 0, 4, y) || n.size() < 22 || n[4] != '-' || !digits(n, 5, 2, mo) || n[7] != '-' ||
      !digits(n, 8, 2, d) || n[10] != ' ' || !digits(n, 11, 2, h) || n[13] != '-' || !digits(n, 14, 2, mi) ||
      n[16] != '-' || !digits(n, 17, 2, s) || n[19] != ' ' || n[20] != '#')
    return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return std::nullopt;
  size_t i = 21;
  // Wider than the id it holds: the loop stops once the value passes 32 bits, before it could wrap
  // round.
  uint64_t id = 0;
  while (i < n.size() && n[i] >= '0' && n[i] <= '9' && id <= 0xFFFFFFFFull) id = id * 10 + unsigned(n[i++] - '0');
  if (i == 21 || id == 0 || id > 0xFFFFFFFFull) return std::nullopt;
  if (n.size() < 4 || n.substr(n.size() - 4) != ".png" || i > n.size() - 4) return std::nullopt;
  if (i != n.size() - 4 && n[i] != ' ') return std::nullopt;
  const int64_t days = days_from_civil(y, mo, d);
  if (days < 0) return std::nullopt;
  return SouvenirKey{static_cast<uint32_t>(id), static_cast<uint64_t>(days) * 86400 + h * 3600ull + mi * 60ull + s};
}

}  // namespace ach
