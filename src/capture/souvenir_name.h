// How souvenirs are named in the data folder's screenshots folder, so that a folder listing reads
// in the order they were taken: "2026-12-31 14-05-09 #12 Name.png", the UTC date and time, the id
// and the achievement's name in the language of the moment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ach {

inline constexpr std::string_view kSouvenirFolder = "screenshots";
// The most UTF-16 units of the name part: the whole file name stays far below the system's 255 and
// the path below the classic 260 for any usual data folder.
inline constexpr size_t kSouvenirNameUnits = 80;

// The file name (UTF-8): characters Windows refuses in a name (< > : " / \ | ? * and controls) and
// invalid UTF-8 become "_", blanks and dots at the name's end go, and a long name is cut at a whole
// character to kSouvenirNameUnits UTF-16 units.
std::string souvenir_file_name(uint64_t unix_seconds, uint32_t id, std::string_view name);

// The id and time of a file name made above; nothing for any other name.
struct SouvenirKey {
  uint32_t id = 0;
  uint64_t unix_seconds = 0;
};
std::optional<SouvenirKey> parse_souvenir_file_name(std::string_view file_name);

}  // namespace ach
