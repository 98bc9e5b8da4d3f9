#include <windows.h>

#include <string>
#include <system_error>

#include "base/fmt.h"
#include "base/system_error.h"
#include "base/utf.h"

namespace ach {

std::string system_error_text(uint32_t code) {
  std::string text;
  try {
    // English first: the log's messages are English; the user's language if that is not installed.
    wchar_t* buf = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD n = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                             reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
    if (n == 0) n = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
    if (n != 0 && buf) text = narrow(std::wstring_view(buf, n));
    if (buf) LocalFree(buf);
    if (text.empty()) text = std::system_category().message(static_cast<int>(code));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return format("{} (os error {})", text, code);
  } catch (...) {
    return {};
  }
}

}  // namespace ach
