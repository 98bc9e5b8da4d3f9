#include "lang/lang.h"

// Outside Windows there is no user language list; the Windows build has its own definition.
#ifndef _WIN32
namespace ach {
std::vector<std::string> preferred_ui_languages() { return {}; }
}  // namespace ach
#endif
