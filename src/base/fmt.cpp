/*
 * Expands message patterns and turns paths into UTF-8 text. One left-to-right scan copies literal
 * text and, at each placeholder, takes the next argument from the array and appends it according
 * to its kind. Numbers go through std::to_chars, so the output does not depend on the locale.
 */
#include "base/fmt.h"

#include <charconv>
#include <cstdio>

#include "base/utf.h"

namespace ach {
namespace fmt_detail {

static void append_unsigned(std::string& out, unsigned long long v, int base) {
  // Room for the 20 decimal or 16 hexadecimal digits of a 64-bit value; base 2 would not fit.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v, base);
  out.append(buf, r.ptr);
}

std::string format_args(std::string_view pattern, const Arg* args, std::size_t count) {
  std::string out;
  out.reserve(pattern.size() + 16 * count);
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
      out.push_back('{');
      ++i;
      continue;
    }
    if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
      out.push_back('}');
      ++i;
      continue;
    }
    if (c != '{') {
      out.push_back(c);
      continue;
    }
    std::size_t close = pattern.find('}', i);
    if (close == std::string_view::npos) {
      // An unclosed brace is no placeholder: it and the rest are copied as they stand.
      out.append(pattern.substr(i));
      break;
    }
    std::string_view field = pattern.substr(i + 1, close - i - 1);
    i = close;
    // With the arguments used up, a placeholder leaves nothing behind: "{}-{}" with only 5 gives
    // "5-".
    if (next >= count) continue;
    const Arg& a = args[next++];
    bool hex = field == ":#x";
    switch (a.kind) {
      case Arg::Text:
        out.append(a.text);
        break;
      case Arg::Signed:
        if (hex) {
          // Subtracting as unsigned gives the magnitude even for the lowest value, whose negation
          // would overflow as signed: -255 becomes 255, written -0xff.
          unsigned long long u = a.s < 0 ? 0ull - static_cast<unsigned long long>(a.s) : a.s;
          if (a.s < 0) out.push_back('-');
          out.append("0x");
          append_unsigned(out, u, 16);
        } else if (a.s < 0) {
          out.push_back('-');
          append_unsigned(out, 0ull - static_cast<unsigned long long>(a.s), 10);
        } else {
          append_unsigned(out, static_cast<unsigned long long>(a.s), 10);
        }
        break;
      case Arg::Unsigned:
        if (hex) out.append("0x");
        append_unsigned(out, a.u, hex ? 16 : 10);
        break;
      case Arg::Float: {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, a.f);
        out.append(buf, r.ptr);
        break;
      }
    }
  }
  return out;
}

}  // namespace fmt_detail

std::string path_text(const std::filesystem::path& p) {
#ifdef _WIN32
  // A Windows name may hold an unpaired surrogate, which u8string() would throw on: shown as U+FFFD.
  return narrow(p.native());
#else
  auto u8 = p.u8string();
  return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
#endif
}

}  // namespace ach
