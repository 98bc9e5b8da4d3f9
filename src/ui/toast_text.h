#pragma once
// Upper-casing for headlines: the scripts of the overlay's languages (Latin with its extensions,
// Greek, Cyrillic, full-width Latin), including the mappings that change length (ß to SS).
#include <string>
#include <string_view>

namespace ach {

std::string to_upper_text(std::string_view utf8);

}  // namespace ach
