#pragma once
// The system's own words for an error code, as the log writes them: one line, English where the
// system has it, followed by " (os error N)". Windows build only.
#include <cstdint>
#include <string>

namespace ach {

std::string system_error_text(uint32_t code);

}  // namespace ach
