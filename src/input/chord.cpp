#include "input/chord.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/utf.h"

namespace ach {

namespace {

struct KeyNameRow {
  uint8_t code;
  std::string_view name;
};

constexpr KeyNameRow kKeyNames[] = {
    {0x08, "Backspace"}, {0x09, "Tab"},      {0x0D, "Enter"},       {0x10, "Shift"},      {0x11, "Ctrl"},
    {0x12, "Alt"},       {0x13, "Pause"},    {0x14, "CapsLock"},    {0x1B, "Esc"},        {0x20, "Space"},
    {0x21, "PgUp"},      {0x22, "PgDn"},     {0x23, "End"},         {0x24, "Home"},       {0x25, "Left"},
    {0x26, "Up"},        {0x27, "Right"},    {0x28, "Down"},        {0x2D, "Insert"},     {0x2E, "Delete"},
    {0x6A, "Num*"},      {0x6B, "Num+"},     {0x6D, "Num-"},        {0x6E, "Num."},       {0x6F, "Num/"},
    {0x90, "NumLock"},   {0x91, "ScrollLock"}, {0xBA, ";"},         {0xBB, "="},          {0xBC, ","},
    {0xBD, "-"},         {0xBE, "."},        {0xBF, "/"},           {0xC0, "`"},          {0xDB, "["},
    {0xDC, "\\"},        {0xDD, "]"},        {0xDE, "'"},           {0x5D, "Menu"},       {0x2C, "PrintScreen"},
    {0x03, "Break"},     {0x0C, "Clear"},
};
static_assert(std::size(kKeyNames) == 42);

// Chord text cannot hold "+" inside a key name, so Num+ gets a name of its own there.
constexpr std::string_view kNumPlusChordName = "NumPlus";

struct LongName {
  std::string_view long_name;  // upper case
  std::string_view short_name;
};
constexpr LongName kLongNames[] = {
    {"PAGEDOWN", "PgDn"}, {"PAGEUP", "PgUp"}, {"RETURN", "Enter"}, {"ESCAPE", "Esc"}, {"CONTROL", "Ctrl"},
};

struct PadRow {
  PadButtons bit;
  std::string_view xbox;
  std::string_view playstation;
  std::string_view also;
};
constexpr PadRow kPadRows[] = {
    {0x0100, "LB", "L1", ""},
    {0x0200, "RB", "R1", ""},
    {0x0040, "L3", "L3", "LS"},
    {0x0080, "R3", "R3", "RS"},
    {0x0020, "View", "Create", "Back"},
    {0x0010, "Menu", "Options", "Start"},
    {0x0400, "Guide", "PS", "Home"},
    {0x0800, "Touchpad", "Touchpad", "Share"},
    {0x0001, "Up", "Up", ""},
    {0x0002, "Down", "Down", ""},
    {0x0004, "Left", "Left", ""},
    {0x0008, "Right", "Right", ""},
    {0x1000, "A", "Cross", ""},
    {0x2000, "B", "Circle", ""},
    {0x4000, "X", "Square", ""},
    {0x8000, "Y", "Triangle", ""},
};

constexpr auto upper = ascii_upper;
constexpr auto equal_nocase = equal_ascii_nocase;

bool all_digits(std::string_view s, int base) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = (c >= '0' && c <= '9') || (base == 16 && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')));
    if (!ok) return false;
  }
  return true;
}

// The value of a digit string, saturating far above every range used here.
unsigned digits_value(std::string_view s, unsigned base) {
  unsigned v = 0;
  for (char c : s) {
    unsigned d = (c >= '0' && c <= '9') ? unsigned(c - '0') : unsigned(upper(c) - 'A' + 10);
    v = v * base + d;
    if (v > 100000) return 100000;
  }
  return v;
}

// One piece of a chord text, already trimmed; 0 when it names no key.
uint8_t read_key_piece(std::string_view piece) {
  std::string up;
  up.reserve(piece.size());
  for (char c : piece) up.push_back(upper(c));
  std::string_view p = up;

  if (p.size() == 1 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= '0' && p[0] <= '9'))) {
    return static_cast<uint8_t>(p[0]);
  }
  if (p.size() > 2 && p.substr(0, 2) == "0X" && all_digits(p.substr(2), 16)) {
    unsigned v = digits_value(p.substr(2), 16);
    return (v >= 1 && v <= 255) ? static_cast<uint8_t>(v) : 0;
  }
  if (p.size() > 1 && p[0] == 'F' && all_digits(p.substr(1), 10)) {
    unsigned n = digits_value(p.substr(1), 10);
    return (n >= 1 && n <= 24) ? static_cast<uint8_t>(111 + n) : 0;
  }
  if (p.size() > 3 && p.substr(0, 3) == "NUM" && all_digits(p.substr(3), 10)) {
    unsigned n = digits_value(p.substr(3), 10);
    return n <= 9 ? static_cast<uint8_t>(0x60 + n) : 0;
  }
  for (const LongName& l : kLongNames) {
    if (p == l.long_name) {
      p = l.short_name;
      break;
    }
  }
  if (equal_nocase(p, kNumPlusChordName)) return vk::NumPlus;
  for (const KeyNameRow& row : kKeyNames) {
    if (equal_nocase(p, row.name)) return row.code;
  }
  return 0;
}

// "0x" and two upper-case hexadecimal digits, which read_key_piece takes back.
std::string key_code_text(uint8_t code) {
  constexpr char hex[] = "0123456789ABCDEF";
  return std::string("0x") + hex[code >> 4] + hex[code & 15];
}

int sort_rank(uint8_t code) {
  switch (code) {
    case vk::Ctrl: return 0;
    case vk::Shift: return 1;
    case vk::Alt: return 2;
    case 0: return 4;
    default: return 3;
  }
}

}  // namespace

KeyChord normalise_key_chord(KeyChord chord) {
  std::stable_sort(chord.keys.begin(), chord.keys.end(),
                   [](uint8_t a, uint8_t b) { return sort_rank(a) < sort_rank(b); });
  return chord;
}

std::optional<KeyChord> parse_key_chord(std::string_view text) {
  KeyChord chord;
  int count = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t plus = text.find('+', start);
    std::string_view piece = trim_unicode_space(text.substr(start, plus == std::string_view::npos ? text.npos : plus - start));
    if (piece.empty() || count == 3) return std::nullopt;
    uint8_t code = read_key_piece(piece);
    if (code == 0 || chord.contains(code)) return std::nullopt;
    chord.keys[count++] = code;
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return normalise_key_chord(chord);
}

std::string key_name(uint8_t code) {
  if ((code >= 0x30 && code <= 0x39) || (code >= 0x41 && code <= 0x5A)) return std::string(1, static_cast<char>(code));
  if (code >= 0x60 && code <= 0x69) return "Num" + std::string(1, static_cast<char>('0' + (code - 0x60)));
  if (code >= 0x70 && code <= 0x87) return "F" + std::to_string(code - 111);
  for (const KeyNameRow& row : kKeyNames) {
    if (row.code == code) return std::string(row.name);
  }
  return key_code_text(code);
}

std::string format_key_chord(KeyChord chord, std::string_view by_code) {
  std::string out;
  for (uint8_t k : chord.keys) {
    if (k == 0) continue;
    if (!out.empty()) out += '+';
    std::string name = k == vk::NumPlus ? std::string(kNumPlusChordName) : key_name(k);
    out += name.find_first_of(by_code) == std::string::npos ? name : key_code_text(k);
  }
  return out;
}

std::optional<PadButtons> parse_pad_chord(std::string_view text) {
  PadButtons set = 0;
  int count = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t plus = text.find('+', start);
    std::string_view piece = text.substr(start, plus == std::string_view::npos ? text.npos : plus - start);
    if (piece.empty() || count == 3) return std::nullopt;
    ++count;
    PadButtons bit = 0;
    for (const PadRow& row : kPadRows) {
      if (equal_nocase(piece, row.xbox) || equal_nocase(piece, row.playstation) ||
          (!row.also.empty() && equal_nocase(piece, row.also))) {
        bit = row.bit;
        break;
      }
    }
    if (bit == 0) return std::nullopt;
    set |= bit;
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return set;
}

std::string format_pad_chord(PadButtons buttons, PadNameSet names) {
  std::string out;
  for (const PadRow& row : kPadRows) {
    if ((buttons & row.bit) == 0) continue;
    if (!out.empty()) out += '+';
    out += names == PadNameSet::PlayStation ? row.playstation : row.xbox;
  }
  return out;
}

int pad_button_count(PadButtons buttons) {
  int n = 0;
  for (unsigned b = buttons; b != 0; b &= b - 1) ++n;
  return n;
}

bool pad_chord_allowed(PadButtons buttons) {
  int n = pad_button_count(buttons);
  if (n < 2 || n > 3) return false;
  return buttons != (pad::L3 | pad::R3) && buttons != (pad::LB | pad::RB | pad::View);
}

bool capturable_key(unsigned code) {
  if (code < 8 || code > 254) return false;
  if (code >= 21 && code <= 26) return false;
  if (code == 91 || code == 92) return false;
  if (code >= 160 && code <= 165) return false;
  return code != 229 && code != 231;
}

bool key_chord_taken(KeyChord chord) {
  int n = chord.count();
  if (n == 0) return true;
  if (n > 1) return false;
  uint8_t k = 0;
  for (uint8_t c : chord.keys) k = c ? c : k;
  switch (k) {
    case vk::Backspace:
    case vk::Tab:
    case vk::Enter:
    case vk::Shift:
    case vk::Ctrl:
    case vk::Alt:
    case vk::Esc:
    case vk::PgUp:
    case vk::PgDn:
    case vk::Left:
    case vk::Up:
    case vk::Right:
    case vk::Down:
      return true;
    default:
      return k >= 0x75 && k <= 0x79;  // F6..F10, quon's keys
  }
}

}  // namespace ach
