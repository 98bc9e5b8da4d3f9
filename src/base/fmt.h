/*
 * Turns each value into a small tagged Arg on the stack and passes the array to one non-template
 * function, so the pattern scan is not instantiated for every set of types. Text is viewed, not
 * copied, which holds because the arguments outlive the call.
 */
#pragma once
// The one small message formatter: "{}" takes the next argument as text or decimal,
// "{:#x}" as lower-case hexadecimal with "0x". "{{" and "}}" stand for braces.
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

namespace ach {

namespace fmt_detail {

struct Arg {
  enum Kind { Text, Signed, Unsigned, Float } kind;
  std::string_view text;
  long long s = 0;
  unsigned long long u = 0;
  double f = 0;
};

// The order of the branches matters: bool is also integral and would otherwise print as 1 or 0. A
// char counts as integral and prints as its number.
template <typename T>
Arg make_arg(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return Arg{Arg::Text, v ? std::string_view("true") : std::string_view("false")};
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return Arg{Arg::Signed, {}, static_cast<long long>(v)};
  } else if constexpr (std::is_integral_v<T>) {
    return Arg{Arg::Unsigned, {}, 0, static_cast<unsigned long long>(v)};
  } else if constexpr (std::is_enum_v<T>) {
    return make_arg(static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    return Arg{Arg::Float, {}, 0, 0, static_cast<double>(v)};
  } else if constexpr (std::is_pointer_v<T> && !std::is_convertible_v<T, std::string_view>) {
    // Pointers that are not text print as their address, in decimal unless the field asks for
    // hexadecimal.
    return Arg{Arg::Unsigned, {}, 0, reinterpret_cast<std::uintptr_t>(v)};
  } else {
    return Arg{Arg::Text, std::string_view(v)};
  }
}

std::string format_args(std::string_view pattern, const Arg* args, std::size_t count);

}  // namespace fmt_detail

// Display text of a path in UTF-8.
std::string path_text(const std::filesystem::path& p);

template <typename... Ts>
std::string format(std::string_view pattern, const Ts&... values) {
  if constexpr (sizeof...(Ts) == 0) {
    // An array of length zero is not allowed, hence this separate path.
    return fmt_detail::format_args(pattern, nullptr, 0);
  } else {
    const fmt_detail::Arg args[] = {fmt_detail::make_arg(values)...};
    return fmt_detail::format_args(pattern, args, sizeof...(Ts));
  }
}

}  // namespace ach
