#pragma once
// The Settings tab: one row per setting with its value, three command rows, and a note line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ach {

struct SettingsViewRow {
  std::string label;
  std::string value;    // for a command row, its button text
  bool action = false;  // a command row, drawn as a button
  bool operator==(const SettingsViewRow&) const = default;
};

struct SettingsView {
  std::vector<SettingsViewRow> rows;  // the 13 rows in screen order
  uint32_t sel = 0;                   // the selected row
  std::optional<std::string> note;    // prompt, warning or result under the rows
  bool operator==(const SettingsView&) const = default;
};

}  // namespace ach
