/*
 * Checks the text form of the settings and the stepping of single settings rows. Text is read by
 * parse_settings over a base and written by format_settings, and fixed tables, float samples and
 * seeded random input check that the two undo each other. load_settings and write_settings then
 * take the same text through a real folder, including writes that fail halfway. Numbers out of
 * range are clamped, while values that cannot be read leave the earlier one standing. Each folder
 * test clears its own subfolder first, so the tests need no order among themselves.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "../temp_root.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

namespace ach {
namespace {

// The tests' folders live in one folder of this process's own, so two builds testing at once never
// share them.
const std::filesystem::path& settings_test_root() {
  // Made on the first call and kept for the process, so each later call gives the same folder.
  static const std::filesystem::path root = test::make_temp_root("ach_settings_");
  return root;
}

// The whole expected file, byte for byte: a changed default, hint or line order has to be changed
// here too, and a changed number of lines also in the newline count of
// LoadAndWriteInTheDataFolder.
const char kDefaultFile[] =
    "; Achievements for quon. Also changed in the game: open the list, then Settings.\n"
    "; language: auto (Windows' language, else English) or en, ru, uk, de, fr, es, it, pl, pt-BR, tr, zh-CN, zh-TW\n"
    "language = auto\n"
    "; theme: own, xbox or playstation\n"
    "theme = own\n"
    "; place: where the toast shows: auto, top-left, top, top-right, bottom-left, bottom, bottom-right (auto: the "
    "theme's place)\n"
    "place = auto\n"
    "; hidden: hide (names of hidden achievements stay secret until unlocked) or show\n"
    "hidden = hide\n"
    "; sound: on or off\n"
    "sound = on\n"
    "; volume: loudness of the sound, 0 to 100\n"
    "volume = 80\n"
    "; scale: size of the toast and the list, 0.6 to 2.0\n"
    "scale = 1\n"
    "; toast_seconds: how long the toast stays, 2 to 15\n"
    "toast_seconds = 5.5\n"
    "; key: opens and closes the list: one key or up to three held together, like F11 or Ctrl+Shift+A\n"
    ";      (quon takes F6, F7, F8, F9, F10)\n"
    "key = F11\n"
    "; pad: opens and closes the list from the pad: 2 or 3 buttons held together, like LB+RB+Down\n"
    ";      (A B X Y LB RB L3 R3 View Menu Up Down Left Right Guide Touchpad; PlayStation names work too)\n"
    "pad = LB+RB+Down\n"
    "; screenshots: a picture of the game at every unlock, kept in the screenshots folder: on or off\n"
    "screenshots = on\n";

TEST(SettingsFile, DefaultsWriteTheFullForm) {
  EXPECT_EQ(format_settings(default_settings()), kDefaultFile);
  // An empty text and the full default text must give the same settings, so a value missing from
  // the file means its default.
  EXPECT_EQ(parse_settings(""), default_settings());
  EXPECT_EQ(parse_settings(kDefaultFile), default_settings());
}

TEST(SettingsFile, ValuesReadFromLines) {
  // Each case: one file text and the settings it must give (from the defaults).
  struct Case {
    const char* text;
    // Edits a copy of the defaults into the wanted result. An empty body therefore says that the
    // line must be ignored, not that nothing is checked.
    void (*expect)(Settings&);
  };
  // The volumes mark the edge between clamping and refusing: 250 and 4294967295 become 100, but
  // 4294967296 no longer fits 32 bits and is dropped, as are a sign without digits and a trailing
  // percent sign. Scale differs in that 1e60, too large for a float, still clamps to 2, while inf,
  // nan and hex are refused. Pad names add up as bits: L1 0x0100, R1 0x0200 and Up 0x0001 give
  // 0x0301. A repeated key such as A+A is refused, and a refused or empty value keeps what an
  // earlier line set.
  const Case cases[] = {
      {"THEME = XBOX ; trailing comment", [](Settings& s) { s.theme = ThemeId::xbox; }},
      {"theme=playstation#x\r\n", [](Settings& s) { s.theme = ThemeId::playstation; }},
      {"theme = neon", [](Settings&) {}},
      {"place = Bottom-Right", [](Settings& s) { s.place = ToastPlace::bottom_right; }},
      {"volume = 250", [](Settings& s) { s.volume = 100; }},
      {"volume = +7", [](Settings& s) { s.volume = 7; }},
      {"volume = 4294967295", [](Settings& s) { s.volume = 100; }},
      {"volume = 4294967296", [](Settings&) {}},
      {"volume = 30\nvolume = -1", [](Settings& s) { s.volume = 30; }},
      {"volume = 50%", [](Settings&) {}},
      {"volume = +", [](Settings&) {}},
      {"volume =", [](Settings&) {}},
      {"scale = 3", [](Settings& s) { s.scale = 2.0f; }},
      {"scale = 0.1", [](Settings& s) { s.scale = 0.6f; }},
      {"scale = 1.25", [](Settings& s) { s.scale = 1.25f; }},
      {"scale = 1e60", [](Settings& s) { s.scale = 2.0f; }},
      {"scale = big", [](Settings&) {}},
      {"scale = inf", [](Settings&) {}},
      {"scale = nan", [](Settings&) {}},
      {"scale = 0x1p0", [](Settings&) {}},
      {"scale = 1.5.2", [](Settings&) {}},
      {"toast_seconds = 1", [](Settings& s) { s.toast_seconds = 2.0f; }},
      {"toast_seconds = 99", [](Settings& s) { s.toast_seconds = 15.0f; }},
      {"pad = L3+R3", [](Settings&) {}},
      {"pad = LB+RB+View", [](Settings&) {}},
      {"pad = A", [](Settings&) {}},
      {"pad = a+b", [](Settings& s) { s.pad = 0x3000; }},
      {"pad =  L1+R1+Up  ", [](Settings& s) { s.pad = 0x0301; }},
      {"key = ctrl+shift+a", [](Settings& s) { s.key = KeyChord{{0x11, 0x10, 0x41}}; }},
      {"key = Ctrl", [](Settings& s) { s.key = KeyChord{{0x11, 0, 0}}; }},
      {"key = A+A", [](Settings&) {}},
      {"language = pt-br", [](Settings& s) { s.language = "pt-br"; }},
      {"language = de\nlanguage =", [](Settings& s) { s.language = "de"; }},
      {"sound = hide", [](Settings& s) { s.sound = false; }},
      {"sound = maybe", [](Settings&) {}},
      {"hidden = YES", [](Settings& s) { s.hidden = true; }},
      {"  Hidden=1  \n", [](Settings& s) { s.hidden = true; }},
      {"; hidden = show", [](Settings&) {}},
      {"hidden show", [](Settings&) {}},
      {"colour = red\nsound=off", [](Settings& s) { s.sound = false; }},
      {"= on", [](Settings&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Settings want = default_settings();
    c.expect(want);
    // Compares the whole struct, so a line that also disturbed some other setting would fail.
    EXPECT_EQ(parse_settings(c.text), want);
  }
}

TEST(SettingsFile, FloatsWrittenShortestAndReadBack) {
  EXPECT_EQ(format_setting_float(1.0f), "1");
  EXPECT_EQ(format_setting_float(1.2f), "1.2");
  EXPECT_EQ(format_setting_float(5.5f), "5.5");
  EXPECT_EQ(format_setting_float(0.6f), "0.6");
  EXPECT_EQ(format_setting_float(15.0f), "15");
  // Floats of the scale range survive the file: a run of neighbours and a random sample.
  std::vector<float> values;
  // Steps from the lowest scale to the next representable float 500 times. Such neighbours differ
  // only in the last bit, so a writer that rounds to too few digits would merge them.
  for (float f = kMinScale; values.size() < 500; f = std::nextafter(f, 3.0f)) values.push_back(f);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> any(kMinScale, kMaxScale);
  for (int i = 0; i < 1500; ++i) values.push_back(any(rng));
  for (float f : values) {
    Settings s;
    s.scale = f;
    // The factor keeps the time inside its own range: 0.6 gives 4.5 and 2.0 gives 15, within 2 to
    // 15. Otherwise clamping would change the value and the exact comparison below would fail.
    s.toast_seconds = f * 7.5f;
    Settings back = parse_settings(format_settings(s));
    // Exact equality on purpose: a tolerance would hide a value that drifts a little with each
    // save.
    ASSERT_EQ(back.scale, f) << format_setting_float(f);
    ASSERT_EQ(back.toast_seconds, s.toast_seconds) << format_setting_float(s.toast_seconds);
  }
}

TEST(SettingsFile, ReadFormatReadIsStable) {
  std::mt19937 rng(11);
  // Valid names and values mixed with separators, refused chords, an out-of-range number and a
  // byte that is not valid UTF-8. Joined at random, they give lines that are nearly right far more
  // often than random bytes would.
  const char* pieces[] = {"language", "theme", "place", "hidden", "sound", "volume", "scale", "toast_seconds",
                          "key", "pad", "=", " ", ";", "#", "\n", "\r\n", "xbox", "top", "on", "hide", "12",
                          "-3", "1.75", "F5", "Ctrl+B", "A+B+Y", "L3+R3", "ru", "+", "\xff", "0.6"};
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    int n = rng() % 30;
    for (int j = 0; j < n; ++j) text += pieces[rng() % std::size(pieces)];
    Settings s = parse_settings(text);
    ASSERT_GE(s.volume, 0);
    ASSERT_LE(s.volume, 100);
    ASSERT_GE(s.scale, kMinScale);
    ASSERT_LE(s.scale, kMaxScale);
    ASSERT_GE(s.toast_seconds, kMinToastSeconds);
    ASSERT_LE(s.toast_seconds, kMaxToastSeconds);
    // Whatever the text held, the list must stay reachable: the pad chord is an allowed one and
    // the key chord has at least one key.
    ASSERT_TRUE(pad_chord_allowed(s.pad));
    ASSERT_GE(s.key.count(), 1);
    // What is written reads back as the same settings (language texts with blanks aside).
    if (s.language.find_first_of(" \t\r\n") == std::string::npos) {
      ASSERT_EQ(parse_settings(format_settings(s)), s) << text;
    }
  }
}

// A captured ";" key would start a comment in the file and be lost on the next start.
TEST(SettingsFile, KeysNamedWithACommentCharacterSurviveTheFile) {
  Settings s = default_settings();
  // The 0xBA key stands alone, second and in the middle, since a semicolon in any of these places
  // would cut off the rest of the line.
  for (KeyChord chord : {KeyChord{{0xBA, 0, 0}}, KeyChord{{vk::Ctrl, 0xBA, 0}}, KeyChord{{vk::Shift, 0xBA, 0xDE}}}) {
    s.key = chord;
    const std::string text = format_settings(s);
    EXPECT_EQ(parse_settings(text).key, chord) << text;
  }
  s.key = KeyChord{{vk::Ctrl, 0xBA, 0}};
  // Fixes the written form as well: reading back alone would also pass with some other spelling of
  // the key.
  EXPECT_NE(format_settings(s).find("key = Ctrl+0xBA\n"), std::string::npos);
}

// The key line names each key as the screen does, except where the file's own syntax is in the
// way: keys with no name go by their code, Num+ by a name without "+", ";" by its code.
TEST(SettingsFile, KeyLinesOfUnnamedAndAwkwardKeysReadBack) {
  const struct {
    KeyChord chord;
    const char* line;
    // The text for the screen, which may differ from the file: the last case shows a semicolon
    // where the file has 0xBA.
    const char* shown;
  } cases[] = {
      {KeyChord{{0xA6, 0, 0}}, "key = 0xA6\n", "0xA6"},
      {KeyChord{{vk::Ctrl, 0xFF, 0x07}}, "key = Ctrl+0xFF+0x07\n", "Ctrl+0xFF+0x07"},
      {KeyChord{{vk::Alt, vk::NumPlus, 0}}, "key = Alt+NumPlus\n", "Alt+NumPlus"},
      {KeyChord{{vk::Shift, 0xBA, 0xA6}}, "key = Shift+0xBA+0xA6\n", "Shift+;+0xA6"},
  };
  Settings s = default_settings();
  for (const auto& c : cases) {
    s.key = c.chord;
    const std::string text = format_settings(s);
    // The line is searched with its line break, so a chord written with something extra at the end
    // does not match.
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    EXPECT_EQ(parse_settings(text).key, c.chord) << c.line;
    EXPECT_EQ(format_key_chord(c.chord), c.shown);
  }
}

// A hand-edited or damaged file holds any bytes: each value is either taken within its range or
// leaves the earlier one.
TEST(SettingsFile, RandomBytesKeepValuesInRange) {
  std::mt19937 rng(17);
  const char* keys[] = {"language", "theme", "place", "hidden", "sound", "volume",
                        "scale", "toast_seconds", "key", "pad"};
  Settings base;
  base.volume = 42;
  base.theme = ThemeId::playstation;
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    // Odd rounds start with a real setting name, so the random bytes reach that setting's value
    // reader. Without it nearly all texts would be dropped as unknown lines and the range checks
    // would prove little.
    if (i % 2) text = std::string(keys[rng() % std::size(keys)]) + " =";
    std::size_t n = rng() % 40;
    for (std::size_t j = 0; j < n; ++j) text.push_back(static_cast<char>(rng()));
    // Parsed over a base that is not the default, as the values to fall back on are the caller's.
    Settings s = parse_settings(text, base);
    ASSERT_LE(s.volume, 100);
    ASSERT_GE(s.scale, kMinScale);
    ASSERT_LE(s.scale, kMaxScale);
    ASSERT_GE(s.toast_seconds, kMinToastSeconds);
    ASSERT_LE(s.toast_seconds, kMaxToastSeconds);
    // The enum values index what is chosen by theme and place, so they must stay below their
    // counts.
    ASSERT_LT(static_cast<int>(s.theme), kThemeCount);
    ASSERT_LT(static_cast<int>(s.place), kToastPlaceCount);
    ASSERT_TRUE(pad_chord_allowed(s.pad));
    ASSERT_GE(s.key.count(), 1);
    ASSERT_FALSE(s.language.empty());
  }
}

TEST(SettingsChange, RowsStepAndWrap) {
  struct Case {
    SettingsRow row;
    int delta;
    // Sets up the start value from the defaults; an empty body starts from the defaults
    // themselves.
    void (*before)(Settings&);
    void (*after)(Settings&);
    // The expected return value of apply_change: false when the step leaves the settings as they
    // were.
    bool changed;
  };
  // Sizes snap to tenths before they step: 1.25 goes to 1.3 and then 1.4, and 1.23 to 1.2 and then
  // 1.1. Numbers stop at their ends and report no change, while lists wrap round. Keys run through
  // F1 to F12 without F6 to F10, so one step back from F11 gives F5, and Ctrl+Shift+A steps to F12
  // as if it were F11. Languages match whatever the case or region, so de-DE steps to fr, and an
  // unknown one steps as auto does. Pad and Reset have nothing to step.
  const Case cases[] = {
      {SettingsRow::Theme, +1, [](Settings&) {}, [](Settings& s) { s.theme = ThemeId::xbox; }, true},
      {SettingsRow::Theme, -1, [](Settings&) {}, [](Settings& s) { s.theme = ThemeId::playstation; }, true},
      {SettingsRow::Place, -1, [](Settings&) {}, [](Settings& s) { s.place = ToastPlace::bottom_right; }, true},
      {SettingsRow::Size, +1, [](Settings&) {}, [](Settings& s) { s.scale = 1.1f; }, true},
      {SettingsRow::Size, +1, [](Settings& s) { s.scale = 2.0f; }, [](Settings& s) { s.scale = 2.0f; }, false},
      {SettingsRow::Size, -1, [](Settings& s) { s.scale = 0.6f; }, [](Settings& s) { s.scale = 0.6f; }, false},
      {SettingsRow::Size, +1, [](Settings& s) { s.scale = 1.25f; }, [](Settings& s) { s.scale = 1.4f; }, true},
      {SettingsRow::Size, -1, [](Settings& s) { s.scale = 1.23f; }, [](Settings& s) { s.scale = 1.1f; }, true},
      {SettingsRow::Time, +1, [](Settings& s) { s.toast_seconds = 14.8f; }, [](Settings& s) { s.toast_seconds = 15; }, true},
      {SettingsRow::Time, -1, [](Settings&) {}, [](Settings& s) { s.toast_seconds = 5.0f; }, true},
      {SettingsRow::Time, -1, [](Settings& s) { s.toast_seconds = 2; }, [](Settings& s) { s.toast_seconds = 2; }, false},
      {SettingsRow::Volume, +1, [](Settings& s) { s.volume = 95; }, [](Settings& s) { s.volume = 100; }, true},
      {SettingsRow::Volume, -1, [](Settings& s) { s.volume = 0; }, [](Settings& s) { s.volume = 0; }, false},
      {SettingsRow::Sound, -1, [](Settings&) {}, [](Settings& s) { s.sound = false; }, true},
      {SettingsRow::Hidden, +1, [](Settings&) {}, [](Settings& s) { s.hidden = true; }, true},
      {SettingsRow::Key, +1, [](Settings& s) { s.key = KeyChord{{0x11, 0x10, 0x41}}; },
       [](Settings& s) { s.key = KeyChord{{0x7B, 0, 0}}; }, true},
      {SettingsRow::Key, +1, [](Settings& s) { s.key = KeyChord{{0x7B, 0, 0}}; },
       [](Settings& s) { s.key = KeyChord{{0x70, 0, 0}}; }, true},
      {SettingsRow::Key, -1, [](Settings& s) { s.key = KeyChord{{0x70, 0, 0}}; },
       [](Settings& s) { s.key = KeyChord{{0x7B, 0, 0}}; }, true},
      {SettingsRow::Key, -1, [](Settings&) {}, [](Settings& s) { s.key = KeyChord{{0x74, 0, 0}}; }, true},
      {SettingsRow::Language, +1, [](Settings&) {}, [](Settings& s) { s.language = "en"; }, true},
      {SettingsRow::Language, -1, [](Settings& s) { s.language = "AUTO"; }, [](Settings& s) { s.language = "zh-TW"; }, true},
      {SettingsRow::Language, +1, [](Settings& s) { s.language = "de-DE"; }, [](Settings& s) { s.language = "fr"; }, true},
      {SettingsRow::Language, +1, [](Settings& s) { s.language = "zh-TW"; }, [](Settings& s) { s.language = "auto"; }, true},
      {SettingsRow::Language, +1, [](Settings& s) { s.language = "klingon"; }, [](Settings& s) { s.language = "en"; }, true},
      {SettingsRow::Pad, +1, [](Settings&) {}, [](Settings&) {}, false},
      {SettingsRow::Reset, +1, [](Settings&) {}, [](Settings&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(settings_row_name(c.row)) + (c.delta > 0 ? " +1" : " -1"));
    Settings s, want;
    c.before(s);
    // The same setup goes into both, so the comparison also catches a step that touches a setting
    // other than its row's.
    c.before(want);
    c.after(want);
    EXPECT_EQ(apply_change(s, c.row, c.delta), c.changed);
    EXPECT_EQ(s, want);
  }
  EXPECT_EQ(settings_row_name(SettingsRow::TestNotification), "TestNotification");
}

TEST(SettingsFile, LoadAndWriteInTheDataFolder) {
  namespace fs = std::filesystem;
  fs::path dir = settings_test_root() / "folder";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  // A missing file gives no value at all, which a caller can tell apart from a file that holds the
  // defaults.
  EXPECT_FALSE(load_settings(dir).has_value());

  {
    std::ofstream f(dir / "config.ini", std::ios::binary);
    // The length is given because the text holds zero bytes and would otherwise end after the
    // first letter: ten characters of two bytes each make 20. The two bytes in front are the
    // little-endian byte order mark.
    f << "\xff\xfe" << std::string("t\0h\0e\0m\0e\0=\0x\0b\0o\0x\0", 20);  // UTF-16 as Notepad writes
  }
  auto loaded = load_settings(dir);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->theme, ThemeId::xbox);

  // Starts from the defaults, so the theme read above must be gone after the write: the file is
  // replaced as a whole, not merged.
  Settings s;
  s.volume = 30;
  ASSERT_TRUE(write_settings(dir, s));
  std::string text;
  {
    // Read as binary, so that Windows line endings would show up in the comparison instead of
    // being translated away.
    std::ifstream f(dir / "config.ini", std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(f), {});
  }
  EXPECT_EQ(text, format_settings(s));
  // One heading line, nine settings of two lines each, and key and pad with three each: 1 + 18 + 6
  // = 25.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  EXPECT_EQ(load_settings(dir), s);

  EXPECT_FALSE(write_settings(dir / "missing" / "deeper", s));  // a failure is only reported
  fs::remove_all(dir, ec);
}

// A write that cannot be finished (a full disk, a folder in the way of the temporary file) leaves
// the file that was there whole: the next start still finds the player's theme, key and pad.
TEST(SettingsFile, AWriteCutShortKeepsTheOldFileWhole) {
  namespace fs = std::filesystem;
  fs::path dir = settings_test_root() / "cut";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  // Reads the raw bytes instead of using load_settings, which could pass a damaged file by filling
  // the gaps with defaults.
  auto text_of = [&] {
    std::ifstream f(dir / "config.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  Settings kept;
  kept.theme = ThemeId::playstation;
  kept.key = KeyChord{{0x11, 0x7A, 0}};
  ASSERT_TRUE(write_settings(dir, kept));
  // Differs from the kept settings in the volume alone, so old and new text can be told apart.
  Settings next = kept;
  next.volume = 10;

  // A folder under the temporary file's name cannot be opened for writing, and having a child it
  // cannot be removed by a plain delete either.
  fs::create_directories(dir / "config.ini.tmp" / "in the way");
  EXPECT_FALSE(write_settings(dir, next));
  EXPECT_EQ(text_of(), format_settings(kept));
  // Must go before the next part, or that write would fail because of the folder and not because
  // of the size limit.
  fs::remove_all(dir / "config.ini.tmp");

#ifndef _WIN32
  // The disk full after the first 100 bytes: the write stops there.
  struct sigaction ignore {}, before {};
  // Passing the file size limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write return an error instead.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &before);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit is lowered; with the hard limit left alone, the process may raise it again
  // afterwards.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool wrote = write_settings(dir, next);
  // The limit holds for the whole process, so it and the signal handler are put back before any
  // check that may print or write.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &before, nullptr);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(text_of(), format_settings(kept));
  EXPECT_EQ(load_settings(dir), kept);
#endif
  // A failed write also clears up its temporary file, and the next line shows that a later write
  // is not hindered by the failure.
  EXPECT_FALSE(fs::exists(dir / "config.ini.tmp"));
  ASSERT_TRUE(write_settings(dir, next));
  EXPECT_EQ(load_settings(dir), next);
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace ach
