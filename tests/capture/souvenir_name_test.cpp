#include <gtest/gtest.h>

#include <string>

#include "base/utf.h"
#include "capture/souvenir_name.h"

namespace ach {
namespace {

constexpr uint64_t k20261231 = 1798675200;  // 2026-12-31 00:00:00 UTC

TEST(SouvenirName, ReadsAsDateTimeIdAndName) {
  struct Case {
    const char* what;
    uint64_t when;
    uint32_t id;
    std::string name, file;
  };
  const Case cases[] = {
      {"plain", k20261231 + 14 * 3600 + 5 * 60 + 9, 12, "Welcome to Leonida", "2026-12-31 14-05-09 #12 Welcome to Leonida.png"},
      {"every refused character", k20261231, 7, "a<b>c:d\"e/f\\g|h?i*j\x01k\x7Fl",
       "2026-12-31 00-00-00 #7 a_b_c_d_e_f_g_h_i_j_k_l.png"},
      {"CJK and Cyrillic stay", 0, 3, "欢迎来到莱奥尼达 Привет", "1970-01-01 00-00-00 #3 欢迎来到莱奥尼达 Привет.png"},
      {"trailing dots and blanks go", k20261231, 4, "  Wait... ", "2026-12-31 00-00-00 #4 Wait.png"},
      {"no name", k20261231, 4096, "", "2026-12-31 00-00-00 #4096.png"},
      {"only dots", k20261231, 5, "...", "2026-12-31 00-00-00 #5.png"},
      {"invalid UTF-8", k20261231, 6, "a\xFF\xC3z", "2026-12-31 00-00-00 #6 a__z.png"},
      {"leap day", 1709164800 + 23 * 3600 + 59 * 60 + 59, 1, "x", "2024-02-29 23-59-59 #1 x.png"},
  };
  for (const Case& c : cases) {
    const std::string file = souvenir_file_name(c.when, c.id, c.name);
    EXPECT_EQ(file, c.file) << c.what;
    auto key = parse_souvenir_file_name(file);
    ASSERT_TRUE(key) << c.what;
    EXPECT_EQ(key->id, c.id) << c.what;
    EXPECT_EQ(key->unix_seconds, c.when) << c.what;
  }
}

TEST(SouvenirName, LongNamesAreCutAtAWholeCharacter) {
  const std::string names[] = {std::string(500, 'x'), [] {
                                 std::string s;
                                 for (int i = 0; i < 500; ++i) s += "莱";
                                 return s;
                               }(),
                               [] {
                                 std::string s = "a";  // one unit, then pairs of surrogates
                                 for (int i = 0; i < 250; ++i) s += "\xF0\x9F\x8F\x86";  // U+1F3C6
                                 return s;
                               }()};
  for (const std::string& name : names) {
    const std::string file = souvenir_file_name(k20261231, 54, name);
    ASSERT_TRUE(utf8_valid(file));
    const std::u16string units = utf8_to_utf16(file);
    const size_t head = std::string("2026-12-31 00-00-00 #54 ").size(), tail = 4;
    EXPECT_LE(units.size(), head + kSouvenirNameUnits + tail) << file;
    EXPECT_GE(units.size(), head + kSouvenirNameUnits - 1 + tail) << file;
    EXPECT_TRUE(parse_souvenir_file_name(file)) << file;
  }
}

TEST(SouvenirName, OtherFilesAreNotSouvenirs) {
  for (const char* n : {"notes.txt", "2026-12-31 14-05-09 #12 x.jpg", "2026-12-31 14-05-09 12 x.png",
                        "2026-13-31 14-05-09 #12.png", "2026-12-31 14-05-09 #.png", "2026-12-31 14-05-09 #0.png",
                        "2026-12-31 14-05-09 #12x.png", "2026-12-31 14-05-09 #99999999999.png", "", "#12.png"})
    EXPECT_FALSE(parse_souvenir_file_name(n)) << n;
}

}  // namespace
}  // namespace ach
