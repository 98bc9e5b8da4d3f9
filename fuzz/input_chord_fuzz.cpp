// Any text as a key chord and as a pad chord: no crash, a chord that reads holds one to three
// different keys or buttons in normalised order, and its written form reads back to the same chord
// (both pad name sets).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "input/chord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto chord = ach::parse_key_chord(text)) {
    const int n = chord->count();
    if (n < 1 || n > 3) std::abort();
    for (int i = 0; i < 3; ++i) {
      if ((i < n) != (chord->keys[i] != 0)) std::abort();  // empty slots last
      for (int j = 0; j < i; ++j)
        if (chord->keys[i] != 0 && chord->keys[i] == chord->keys[j]) std::abort();
    }
    if (ach::normalise_key_chord(*chord) != *chord) std::abort();
    if (ach::parse_key_chord(ach::format_key_chord(*chord)) != *chord) std::abort();
  }
  if (auto buttons = ach::parse_pad_chord(text)) {
    const int n = ach::pad_button_count(*buttons);
    if (n < 1 || n > 3) std::abort();
    for (auto names : {ach::PadNameSet::Xbox, ach::PadNameSet::PlayStation}) {
      if (ach::parse_pad_chord(ach::format_pad_chord(*buttons, names)) != *buttons) std::abort();
    }
  }
  return 0;
}
