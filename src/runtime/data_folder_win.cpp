#include <windows.h>

#include <string>

#include "base/utf.h"
#include "runtime/data_folder.h"

namespace ach {

std::optional<std::string> process_env(std::string_view name) {
  std::wstring wname = widen(name);
  std::wstring value(256, L'\0');
  for (int tries = 0; tries < 4; ++tries) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      // An empty value is set; only "not found" means unset.
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      std::u16string_view units(reinterpret_cast<const char16_t*>(value.data()), value.size());
      return utf16_to_utf8_strict(units);
    }
    // Too small: n is the size needed, with the terminator. The value may grow between calls.
    value.assign(n, L'\0');
  }
  return std::nullopt;
}

}  // namespace ach
