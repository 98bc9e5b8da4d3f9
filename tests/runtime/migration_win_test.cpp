/*
 * Checks that same_path_components sees through slash direction, doubled or trailing separators
 * and drive letter case.
 */
#include <gtest/gtest.h>

#include "runtime/migration.h"

namespace ach {
namespace {

TEST(SamePathComponentsWin, WindowsSpellingsOfOneFolder) {
  EXPECT_TRUE(same_path_components(L"C:\\Users\\p\\AppData\\Local\\quon\\achievements",
                                   L"C:\\Users\\p\\AppData\\Local\\quon\\achievements\\"));
  EXPECT_TRUE(same_path_components(L"C:\\a\\b", L"C:/a/b"));
  EXPECT_TRUE(same_path_components(L"c:\\a\\b", L"C:\\a\\\\b"));
  EXPECT_TRUE(same_path_components(L".\\quon\\achievements", L".\\quon\\achievements\\"));
  EXPECT_FALSE(same_path_components(L"C:\\a\\b", L"D:\\a\\b"));
  // C:a\b has no root after the drive, so it is relative to that drive's current folder.
  EXPECT_FALSE(same_path_components(L"C:\\a\\b", L"C:a\\b"));
}

}  // namespace
}  // namespace ach
