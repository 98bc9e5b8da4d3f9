/*
 * Checks how raw file bytes become text, first on byte strings in memory through
 * decode_text_bytes, then through read_text_file on real files in a fresh folder. An empty
 * optional stands for bytes that cannot be decoded and for a path that cannot be read, so it must
 * stay distinct from an empty string.
 */
#include "progress/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace ach {
namespace {

namespace fs = std::filesystem;

TEST(TextFile, DecodesBytesByTheirMark) {
  struct Case {
    std::string bytes;
    std::optional<std::string> text;
  } cases[] = {
      {"", std::string("")},
      {"a=1\r\nb", std::string("a=1\r\nb")},
      {"x\xFFy", std::string("x\xEF\xBF\xBDy")},                  // invalid UTF-8 repaired
      {"\xEF\xBB\xBFkey=1", std::string("key=1")},                // UTF-8 mark dropped
      {std::string("\xFF\xFE", 2), std::string("")},              // UTF-16 mark alone
      {std::string("\xFF\xFEh\0i\0", 6), std::string("hi")},
      {std::string("\xFF\xFEh\0i", 5), std::string("h")},         // trailing odd byte dropped
      {std::string("\xFF\xFE\xAC\x20", 4), std::string("\xE2\x82\xAC")},
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), std::string("\xF0\x9F\x98\x80")},  // pair
      {std::string("\xFF\xFE" "a\0\x3D\xD8", 6), std::nullopt},   // unpaired high surrogate
      {std::string("\xFF\xFE\x00\xDC", 4), std::nullopt},         // lone low surrogate
      {std::string("\xFE\xFFh\0", 4), std::string("\xEF\xBF\xBD\xEF\xBF\xBDh", 7) + '\0'},
  };
  for (const auto& c : cases) {
    // PrintToString escapes zero and non-ASCII bytes, so a failing case can be recognised in the
    // report.
    EXPECT_EQ(decode_text_bytes(c.bytes), c.text) << testing::PrintToString(c.bytes);
  }
}

TEST(TextFile, ReadsFilesAndTreatsTheUnreadableAsAbsent) {
  fs::path dir = test::fresh_dir("text_file");
  fs::create_directories(dir / "folder");
  // The length 6 is given because a plain C string would end at the first zero byte.
  test::write_bytes(dir / "u16.ini", std::string("\xFF\xFEo\0k\0", 6));
  EXPECT_EQ(read_text_file(dir / "u16.ini"), "ok");
  EXPECT_EQ(read_text_file(dir / "missing.ini"), std::nullopt);
  // A folder exists but has no bytes to read, so it counts as absent too.
  EXPECT_EQ(read_text_file(dir / "folder"), std::nullopt);
}

}  // namespace
}  // namespace ach
