/*
 * Asks Windows for the display languages twice, first for the buffer size and then for the names,
 * and splits the returned block into UTF-8 strings.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "base/utf.h"
#include "lang/lang.h"

namespace ach {

std::vector<std::string> preferred_ui_languages() {
  std::vector<std::string> out;
  try {
    ULONG count = 0;
    ULONG size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) {
      return out;
    }
    std::vector<wchar_t> buffer(size);
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &size)) return out;
    if (size > buffer.size()) size = static_cast<ULONG>(buffer.size());
    std::size_t start = 0;
    // Runs one step past the end so that a last name without a terminator is kept. Empty pieces
    // are dropped: de-DE, 0, en-US, 0, 0 gives two names.
    for (std::size_t i = 0; i <= size; ++i) {
      if (i == size || buffer[i] == L'\0') {
        if (i > start) {
          std::u16string_view piece(reinterpret_cast<const char16_t*>(buffer.data() + start),
                                    i - start);
          out.push_back(utf16_to_utf8(piece));
        }
        start = i + 1;
      }
    }
  } catch (...) {
    out.clear();
  }
  return out;
}

}  // namespace ach
