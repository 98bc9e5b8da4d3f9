/*
 * Pins down how key and gamepad chords are read from text, written back, shown, captured and
 * tested as held. Key chords are lists of up to three key codes in a normal order, while pad
 * chords are sets of button bits. Tables fix the accepted spellings and the names shown, and
 * seeded random input checks that whatever parses also survives being formatted and parsed again.
 * The last tests cover the rules on which chords may be chosen and when one counts as held.
 */
#include "input/chord.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <utility>

namespace ach {
namespace {

// A zero code marks an unused place, so chord(0x11, 0x41) is a chord of two keys.
KeyChord chord(uint8_t a, uint8_t b = 0, uint8_t c = 0) { return KeyChord{{a, b, c}}; }

TEST(KeyChordText, ReadsAndWritesBack) {
  struct Case {
    const char* text;
    std::optional<KeyChord> parsed;
    const char* written;  // when it reads
  };
  // Ctrl, Shift and Alt move to the front in that order. Numbers may have leading zeros but must
  // stay in range: F1 to F24, Num0 to Num9, 0x01 to 0xFF. F24 is 0x70 + 23 = 0x87, and a lone "F"
  // is the letter. A repeated key, an empty part, an unknown name or a fourth key rejects the
  // whole text.
  const Case cases[] = {
      {"ctrl+shift+a", chord(0x11, 0x10, 0x41), "Ctrl+Shift+A"},
      {"Shift+Ctrl+A", chord(0x11, 0x10, 0x41), "Ctrl+Shift+A"},
      {"  Ctrl +\tShift + A  ", chord(0x11, 0x10, 0x41), "Ctrl+Shift+A"},
      {"A+Alt+Shift", chord(0x10, 0x12, 0x41), "Shift+Alt+A"},
      {"B+A", chord(0x42, 0x41), "B+A"},  // other keys keep their written order
      {"F11", chord(0x7A), "F11"},
      {"f1", chord(0x70), "F1"},
      {"F24", chord(0x87), "F24"},
      {"F011", chord(0x7A), "F11"},
      {"F0", std::nullopt, ""},
      {"F25", std::nullopt, ""},
      {"F", chord(0x46), "F"},
      {"Num10", std::nullopt, ""},
      {"Num05", chord(0x65), "Num5"},
      {"num0", chord(0x60), "Num0"},
      {"NumLock", chord(0x90), "NumLock"},
      {"0x7a", chord(0x7A), "F11"},
      {"0x0000A6", chord(0xA6), "0xA6"},
      {"0x00", std::nullopt, ""},
      {"0x100", std::nullopt, ""},
      {"0x", std::nullopt, ""},
      {"7", chord(0x37), "7"},
      {"PageDown", chord(0x22), "PgDn"},
      {"pagedown", chord(0x22), "PgDn"},
      {"PgDn", chord(0x22), "PgDn"},
      {"return", chord(0x0D), "Enter"},
      {"Control+escape", chord(0x11, 0x1B), "Ctrl+Esc"},
      {"\\", chord(0xDC), "\\"},
      {"Ctrl+NumPlus", chord(0x11, 0x6B), "Ctrl+NumPlus"},
      {"A+A", std::nullopt, ""},
      {"Ctrl++A", std::nullopt, ""},
      {"Ctrl+Shift+Alt+A", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"   ", std::nullopt, ""},
      {"Ctrl+", std::nullopt, ""},
      {"Hyper", std::nullopt, ""},
      {"AB", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = parse_key_chord(c.text);
    ASSERT_EQ(got.has_value(), c.parsed.has_value());
    // For text that must not parse, the written column is never looked at.
    if (!got) continue;
    EXPECT_EQ(*got, *c.parsed);
    EXPECT_EQ(format_key_chord(*got), c.written);
    // The normal spelling may differ from the input, but it must lead back to the same chord.
    EXPECT_EQ(parse_key_chord(format_key_chord(*got)), got);
  }
}

TEST(KeyChordText, EveryChordOfRealKeysReadsBack) {
  // Whatever a capture can store must survive the settings file.
  for (unsigned code = 1; code < 256; ++code) {
    // A chord can't hold the same key twice, so Ctrl itself is paired with Shift and other codes
    // with Ctrl. Normalising puts Ctrl first, so code 0x41 gives {0x11, 0x41, 0}, the form the
    // parser returns.
    KeyChord c = normalise_key_chord(chord(static_cast<uint8_t>(code), code == 0x11 ? 0x10 : 0x11));
    SCOPED_TRACE(code);
    EXPECT_EQ(parse_key_chord(format_key_chord(c)), c) << format_key_chord(c);
  }
}

TEST(KeyChordText, NamesShownForKeys) {
  // This is the name for display. In a written chord the same key is "NumPlus", because "+"
  // separates keys there.
  EXPECT_EQ(key_name(0x6B), "Num+");
  EXPECT_EQ(key_name(0x03), "Break");
  EXPECT_EQ(key_name(0x69), "Num9");
  EXPECT_EQ(key_name(0x5A), "Z");
  // A code without a name is shown in hex, a form the parser also reads.
  EXPECT_EQ(key_name(0xFF), "0xFF");
}

TEST(KeyChordText, RandomTextNeverBreaksTheRules) {
  // A fixed seed, so a failure comes back with the same text on the next run.
  std::mt19937 rng(7);
  // Picked so that random strings often come close to modifiers, F keys, Num keys and hex codes.
  // The "- 1" in the index below leaves out the closing NUL.
  const char alphabet[] = "+ aAcCtTrRlLfF0123456789xXnNuUmM\t";
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    int len = rng() % 14;
    for (int j = 0; j < len; ++j) s += alphabet[rng() % (sizeof alphabet - 1)];
    auto c = parse_key_chord(s);
    if (!c) continue;
    int n = c->count();
    ASSERT_GE(n, 1) << s;
    // Unused places may stand only at the end: with two keys the first two codes are nonzero and
    // the third is zero.
    for (int j = 0; j < 3; ++j) ASSERT_EQ(c->keys[j] == 0, j >= n) << s;
    ASSERT_EQ(normalise_key_chord(*c), *c) << s;
    ASSERT_EQ(parse_key_chord(format_key_chord(*c)), c) << s;
  }
}

TEST(PadChordText, ReadsAndShows) {
  struct Case {
    const char* text;
    std::optional<PadButtons> parsed;
  };
  // Names combine as bits: 0x0100 + 0x0200 + 0x0002 = 0x0302. Unlike key chords, spaces are not
  // trimmed, and a repeated button merges into one bit instead of rejecting the text. Xbox and
  // PlayStation names may be mixed, and four different buttons are refused.
  const Case cases[] = {
      {"lb+rb+down", 0x0302}, {"L1+R1+Up", 0x0301},   {"LB+RB+Down", 0x0302}, {"LB + RB", std::nullopt},
      {"LB+ RB", std::nullopt}, {"A", 0x1000},       {"A+A", 0x1000},        {"Back+Start+Home", 0x0430},
      {"ls+rs", 0x00C0},      {"Share+Cross", 0x1800}, {"A+B+X+Y", std::nullopt}, {"", std::nullopt},
      {"A+", std::nullopt},   {"Triangle+circle", 0xA000}, {"Fire", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_pad_chord(c.text), c.parsed);
  }
  EXPECT_EQ(format_pad_chord(0x0302, PadNameSet::Xbox), "LB+RB+Down");
  EXPECT_EQ(format_pad_chord(0x0302, PadNameSet::PlayStation), "L1+R1+Down");
  // Formatting has no limit of three buttons; this mask has six.
  EXPECT_EQ(format_pad_chord(0xF0C0, PadNameSet::Xbox), "L3+R3+A+B+X+Y");
  EXPECT_EQ(format_pad_chord(0x1820, PadNameSet::PlayStation), "Create+Touchpad+Cross");
}

// Both name tables, in both directions: a typo would survive a round trip but not this.
TEST(ChordNames, KeyAndButtonTables) {
  const std::pair<uint8_t, const char*> keys[] = {
      {0x08, "Backspace"}, {0x09, "Tab"}, {0x0D, "Enter"}, {0x10, "Shift"}, {0x11, "Ctrl"}, {0x12, "Alt"},
      {0x13, "Pause"}, {0x14, "CapsLock"}, {0x1B, "Esc"}, {0x20, "Space"}, {0x21, "PgUp"}, {0x22, "PgDn"},
      {0x23, "End"}, {0x24, "Home"}, {0x25, "Left"}, {0x26, "Up"}, {0x27, "Right"}, {0x28, "Down"},
      {0x2D, "Insert"}, {0x2E, "Delete"}, {0x6A, "Num*"}, {0x6B, "Num+"}, {0x6D, "Num-"}, {0x6E, "Num."},
      {0x6F, "Num/"}, {0x90, "NumLock"}, {0x91, "ScrollLock"}, {0xBA, ";"}, {0xBB, "="}, {0xBC, ","},
      {0xBD, "-"}, {0xBE, "."}, {0xBF, "/"}, {0xC0, "`"}, {0xDB, "["}, {0xDC, "\\"},
      {0xDD, "]"}, {0xDE, "'"}, {0x5D, "Menu"}, {0x2C, "PrintScreen"}, {0x03, "Break"}, {0x0C, "Clear"},
  };
  // Catches a row that gets lost from the table above.
  ASSERT_EQ(std::size(keys), 42u);
  for (const auto& [code, name] : keys) {
    SCOPED_TRACE(name);
    EXPECT_EQ(key_name(code), name);
    std::string lower = name, upper = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Skips only the parsing; the displayed name has been checked by now.
    if (code == 0x6B) continue;  // "+" separates keys; Num+ has a chord name of its own
    EXPECT_EQ(parse_key_chord(lower), chord(code));
    EXPECT_EQ(parse_key_chord(upper), chord(code));
  }
  EXPECT_EQ(parse_key_chord("PAGEDOWN"), chord(0x22));
  EXPECT_EQ(parse_key_chord("pageup"), chord(0x21));
  EXPECT_EQ(parse_key_chord("Return"), chord(0x0D));
  EXPECT_EQ(parse_key_chord("escape"), chord(0x1B));
  EXPECT_EQ(parse_key_chord("CONTROL"), chord(0x11));

  // The third name is an extra spelling accepted on reading and never shown; null means there is
  // none.
  struct PadRow {
    PadButtons bit;
    const char *xbox, *playstation, *also;
  };
  // The rows are in display order, which the joined names at the end rely on. Moving a row changes
  // the expected text.
  const PadRow pads[] = {
      {0x0100, "LB", "L1", nullptr},
      {0x0200, "RB", "R1", nullptr},
      {0x0040, "L3", "L3", "LS"},
      {0x0080, "R3", "R3", "RS"},
      {0x0020, "View", "Create", "Back"},
      {0x0010, "Menu", "Options", "Start"},
      {0x0400, "Guide", "PS", "Home"},
      {0x0800, "Touchpad", "Touchpad", "Share"},
      {0x0001, "Up", "Up", nullptr},
      {0x0002, "Down", "Down", nullptr},
      {0x0004, "Left", "Left", nullptr},
      {0x0008, "Right", "Right", nullptr},
      {0x1000, "A", "Cross", nullptr},
      {0x2000, "B", "Circle", nullptr},
      {0x4000, "X", "Square", nullptr},
      {0x8000, "Y", "Triangle", nullptr},
  };
  PadButtons all = 0;
  std::string xbox_all, ps_all;
  for (const PadRow& row : pads) {
    SCOPED_TRACE(row.xbox);
    EXPECT_EQ(format_pad_chord(row.bit, PadNameSet::Xbox), row.xbox);
    EXPECT_EQ(format_pad_chord(row.bit, PadNameSet::PlayStation), row.playstation);
    for (const char* name : {row.xbox, row.playstation, row.also}) {
      if (!name) continue;
      std::string lower = name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(parse_pad_chord(name), row.bit) << name;
      EXPECT_EQ(parse_pad_chord(lower), row.bit) << lower;
    }
    all |= row.bit;
    xbox_all += (xbox_all.empty() ? "" : "+") + std::string(row.xbox);
    ps_all += (ps_all.empty() ? "" : "+") + std::string(row.playstation);
  }
  // Shown in table order, whatever the bit order.
  EXPECT_EQ(all, 0xFFFF);
  EXPECT_EQ(format_pad_chord(all, PadNameSet::Xbox), xbox_all);
  EXPECT_EQ(format_pad_chord(all, PadNameSet::PlayStation), ps_all);
}

// Settings values are outside text: any bytes read as a valid chord or as nothing.
TEST(PadChordText, RandomBytes) {
  std::mt19937 rng(9);
  const char* names[] = {"LB", "rb", "L1", "Down", "+", "Share", " ", "\xC2\xA0", "\xFF", "a"};
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    int len = rng() % 10;
    for (int j = 0; j < len; ++j) {
      // Odd rounds use raw bytes; even rounds join real names with separators, a UTF-8 no-break
      // space and an invalid byte, so that some texts get far into the parser.
      if (i % 2) {
        s += static_cast<char>(rng());
      } else {
        s += names[rng() % std::size(names)];
      }
    }
    if (auto p = parse_pad_chord(s)) {
      ASSERT_GE(pad_button_count(*p), 1) << s;
      ASSERT_LE(pad_button_count(*p), 3) << s;
      ASSERT_EQ(parse_pad_chord(format_pad_chord(*p, PadNameSet::Xbox)), p) << s;
    }
    if (auto k = parse_key_chord(s)) {
      ASSERT_EQ(parse_key_chord(format_key_chord(*k)), k) << s;
    }
  }
}

TEST(PadChordRules, Allowed) {
  // L3+R3 is refused as a pair, yet allowed once A joins it (0x10C0). LB+RB is the reverse:
  // allowed as a pair, refused with View. Apart from these, the cases hold to two or three
  // buttons.
  EXPECT_FALSE(pad_chord_allowed(0x00C0));           // L3+R3
  EXPECT_FALSE(pad_chord_allowed(0x0320));           // LB+RB+View
  EXPECT_FALSE(pad_chord_allowed(0x1000));           // one button
  EXPECT_FALSE(pad_chord_allowed(0));
  EXPECT_FALSE(pad_chord_allowed(0xF000));           // four
  EXPECT_TRUE(pad_chord_allowed(0x0300));            // LB+RB
  EXPECT_TRUE(pad_chord_allowed(0x10C0));            // L3+R3+A
  EXPECT_TRUE(pad_chord_allowed(0x3000));            // A+B
  EXPECT_TRUE(pad_chord_allowed(kDefaultPadChord));
}

TEST(KeyChordRules, CapturableAndTaken) {
  // Mostly the edges of the refused ranges: 21 and 26 fail while 20 and 27 pass, 160 and 165 fail
  // while 159 and 166 pass. 300 shows that a code too big for a byte is refused and not cut down
  // to 44.
  for (unsigned code : {0u, 1u, 7u, 21u, 26u, 91u, 92u, 160u, 165u, 229u, 231u, 255u, 300u})
    EXPECT_FALSE(capturable_key(code)) << code;
  for (unsigned code : {8u, 0x10u, 0x11u, 0x12u, 20u, 27u, 90u, 93u, 159u, 166u, 230u, 254u})
    EXPECT_TRUE(capturable_key(code)) << code;

  // An empty chord counts as taken, so it can't be chosen.
  EXPECT_TRUE(key_chord_taken(KeyChord{}));
  EXPECT_TRUE(key_chord_taken(chord(0x11)));  // Ctrl alone
  EXPECT_TRUE(key_chord_taken(chord(0x76)));  // F7
  // These are taken only when pressed alone: 0x09 is refused here, but Ctrl with 0x09 is free
  // below.
  for (uint8_t k : {0x08, 0x09, 0x0D, 0x10, 0x12, 0x1B, 0x21, 0x22, 0x25, 0x26, 0x27, 0x28, 0x75, 0x79})
    EXPECT_TRUE(key_chord_taken(chord(k))) << int(k);
  EXPECT_FALSE(key_chord_taken(chord(0x7A)));
  EXPECT_FALSE(key_chord_taken(chord(0x74)));  // F5
  EXPECT_FALSE(key_chord_taken(chord(0x11, 0x09)));  // Ctrl+Tab
  EXPECT_FALSE(key_chord_taken(chord(0x10, 0x76)));  // Shift+F7
  EXPECT_FALSE(key_chord_taken(chord(0x1B, 0x41)));  // Esc with another key is a chord

  // Loading takes Ctrl alone; only capture refuses it.
  EXPECT_EQ(parse_key_chord("Ctrl"), chord(0x11));
}

TEST(ChordHeld, NeedsFocusAndEveryKey) {
  KeyChord c = chord(0x11, 0x41);
  auto down = [](std::initializer_list<uint8_t> keys) {
    return [keys](uint8_t k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); };
  };
  // An extra key held down (0x42) doesn't break the chord.
  EXPECT_TRUE(key_chord_held(c, true, down({0x11, 0x41, 0x42})));
  EXPECT_FALSE(key_chord_held(c, false, down({0x11, 0x41})));
  EXPECT_FALSE(key_chord_held(c, true, down({0x41})));
  // An empty chord has no key that could be missing, so it needs a refusal of its own.
  EXPECT_FALSE(key_chord_held(KeyChord{}, true, down({0x41})));

  EXPECT_TRUE(pad_chord_held(0x0302, 0x1302));
  EXPECT_FALSE(pad_chord_held(0x0302, 0x0300));
  // A plain mask test would pass here, since 0xFFFF & 0 equals the empty chord.
  EXPECT_FALSE(pad_chord_held(0, 0xFFFF));
}

}  // namespace
}  // namespace ach
