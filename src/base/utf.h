#pragma once
// UTF-8 inside, UTF-16 only at Win32 calls: the conversions live here.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ach {

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view s);
// UTF-16 to UTF-8, or nothing when the text holds an unpaired surrogate.
std::optional<std::string> utf16_to_utf8_strict(std::u16string_view s);
// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string utf8_to_utf16(std::string_view s);
// Repairs UTF-8: every invalid sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool utf8_valid(std::string_view bytes);

// Decodes one code point at s[i], advancing i; invalid input yields U+FFFD and skips one
// maximal invalid subpart.
char32_t utf8_next(std::string_view s, std::size_t& i);
void utf8_append(std::string& out, char32_t cp);

// Unicode White_Space.
bool is_unicode_space(char32_t c);
// Strips Unicode white space from both ends of UTF-8 text.
std::string_view trim_unicode_space(std::string_view s);

// A path from UTF-8, the same on both builds; on Windows invalid sequences become U+FFFD (the way
// back is path_text, which never throws either).
std::filesystem::path path_from_utf8(std::string_view s);
// The last component of a path as UTF-8, or nothing when the system's name is not valid Unicode.
std::optional<std::string> file_name_utf8(const std::filesystem::path& p);

#ifdef _WIN32
std::wstring widen(std::string_view s);
std::string narrow(std::wstring_view s);
#endif

}  // namespace ach
