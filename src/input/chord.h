#pragma once
// Keyboard and pad chords: their text form (settings file and screen), the names of keys and pad
// buttons, the rules that accept a chord, and the tests whether one is held now.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ach {

// Up to three Windows virtual-key codes, 0 for an empty slot, kept in normalised order: Ctrl,
// Shift, Alt, then the other keys in the order written or pressed, then the empty slots.
struct KeyChord {
  std::array<uint8_t, 3> keys{};

  int count() const {
    int n = 0;
    for (uint8_t k : keys) n += k != 0;
    return n;
  }
  bool contains(uint8_t code) const {
    for (uint8_t k : keys)
      if (k != 0 && k == code) return true;
    return false;
  }
  bool operator==(const KeyChord&) const = default;
};

// A set of pad buttons in the XInput layout plus Guide and Touchpad; both pad kinds are read
// into it.
using PadButtons = uint16_t;
// The buttons of the list's pad chord.
using PadChord = PadButtons;

namespace pad {
inline constexpr PadButtons Up = 0x0001;
inline constexpr PadButtons Down = 0x0002;
inline constexpr PadButtons Left = 0x0004;
inline constexpr PadButtons Right = 0x0008;
inline constexpr PadButtons Menu = 0x0010;
inline constexpr PadButtons View = 0x0020;
inline constexpr PadButtons L3 = 0x0040;
inline constexpr PadButtons R3 = 0x0080;
inline constexpr PadButtons LB = 0x0100;
inline constexpr PadButtons RB = 0x0200;
inline constexpr PadButtons Guide = 0x0400;
inline constexpr PadButtons Touchpad = 0x0800;
inline constexpr PadButtons A = 0x1000;
inline constexpr PadButtons B = 0x2000;
inline constexpr PadButtons X = 0x4000;
inline constexpr PadButtons Y = 0x8000;
}  // namespace pad

namespace vk {
inline constexpr uint8_t Backspace = 0x08;
inline constexpr uint8_t Tab = 0x09;
inline constexpr uint8_t Enter = 0x0D;
inline constexpr uint8_t Shift = 0x10;
inline constexpr uint8_t Ctrl = 0x11;
inline constexpr uint8_t Alt = 0x12;
inline constexpr uint8_t Esc = 0x1B;
inline constexpr uint8_t PgUp = 0x21;
inline constexpr uint8_t PgDn = 0x22;
inline constexpr uint8_t Left = 0x25;
inline constexpr uint8_t Up = 0x26;
inline constexpr uint8_t Right = 0x27;
inline constexpr uint8_t Down = 0x28;
inline constexpr uint8_t NumPlus = 0x6B;
inline constexpr uint8_t F1 = 0x70;
inline constexpr uint8_t F11 = 0x7A;
inline constexpr uint8_t F12 = 0x7B;
}  // namespace vk

// Which names a pad chord is shown with.
enum class PadNameSet : uint8_t { Xbox, PlayStation };

inline constexpr KeyChord kDefaultKeyChord{{vk::F11, 0, 0}};
inline constexpr PadChord kDefaultPadChord = pad::LB | pad::RB | pad::Down;

// Puts the codes into normalised order (stable: other keys keep their order).
KeyChord normalise_key_chord(KeyChord chord);

// Reads "Ctrl+Shift+A", "F11", "0x7a", "Num5", "PageDown"...: 1 to 3 different keys.
std::optional<KeyChord> parse_key_chord(std::string_view text);
// The names of the keys joined with "+". Num+ is written "NumPlus" there, since "+" separates
// the keys; parse_key_chord reads that name back. A key whose name holds one of `by_code` is
// written by its code ("0xBA") instead, for texts in which those characters mean something else.
std::string format_key_chord(KeyChord chord, std::string_view by_code = {});
// The name shown for one key ("A", "Num7", "F11", "PgDn", "Num+", "0xA6").
std::string key_name(uint8_t code);

// Reads 1 to 3 button names ("LB+RB+Down", "L1+R1+Up", case ignored, no blanks allowed).
std::optional<PadButtons> parse_pad_chord(std::string_view text);
// The buttons' names in table order joined with "+".
std::string format_pad_chord(PadButtons buttons, PadNameSet names);
// 2 or 3 buttons, and not exactly L3+R3 or LB+RB+View (the game's and quon's own chords).
bool pad_chord_allowed(PadButtons buttons);
int pad_button_count(PadButtons buttons);

// Whether a key may enter a captured chord (no mouse buttons, input-method keys, Windows keys or
// left/right modifier variants).
bool capturable_key(unsigned code);
// A captured chord the list or quon already uses: no key, or one key the list reads or F6..F10.
bool key_chord_taken(KeyChord chord);

// Held now: only while the game window is in front, and every key of the chord reads as down.
// `key_down(code)` answers for one virtual-key code.
template <typename KeyDown>
bool key_chord_held(KeyChord chord, bool game_window_focused, KeyDown&& key_down) {
  if (!game_window_focused || chord.count() == 0) return false;
  for (uint8_t k : chord.keys) {
    if (k != 0 && !key_down(k)) return false;
  }
  return true;
}

inline bool pad_chord_held(PadChord chord, PadButtons down_now) {
  return chord != 0 && (down_now & chord) == chord;
}

}  // namespace ach
