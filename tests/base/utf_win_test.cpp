// Paths and names through the one conversion, under Wine: what Windows allows in a name but UTF-8
// cannot say (an unpaired surrogate) and bytes that are not UTF-8 become U+FFFD; nothing throws.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/fmt.h"
#include "base/utf.h"

namespace ach {
namespace {

TEST(UtfWin, PathsWithWhatCannotBeConvertedAreReplacedNotThrown) {
  const std::filesystem::path lone(std::wstring(L"C:\\games\\a") + wchar_t(0xD800) + L"b\\mods");
  EXPECT_EQ(path_text(lone), "C:\\games\\a\xEF\xBF\xBD" "b\\mods");
  EXPECT_EQ(path_text(lone / "x.txt").substr(0, 13), "C:\\games\\a\xEF\xBF\xBD");
  EXPECT_EQ(format("data folder: {} ({})", path_text(lone), "ACH_DIR"),
            "data folder: C:\\games\\a\xEF\xBF\xBD" "b\\mods (ACH_DIR)");
  EXPECT_EQ(path_from_utf8("a\xFF" "b").native(), std::wstring(L"a\xFFFD" L"b"));
  EXPECT_EQ(path_from_utf8("C:\\\xC3\xA9t\xC3\xA9").native(), std::wstring(L"C:\\\xE9t\xE9"));
  EXPECT_EQ(path_text(path_from_utf8("C:\\\xC3\xA9t\xC3\xA9")), "C:\\\xC3\xA9t\xC3\xA9");
}

}  // namespace
}  // namespace ach
