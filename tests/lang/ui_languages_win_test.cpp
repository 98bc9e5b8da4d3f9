#include <gtest/gtest.h>

#include "lang/lang.h"

namespace ach {
namespace {

// Wine answers with the prefix's locale; whatever the list is, it holds no empty names and
// resolving it never gives "no language".
TEST(PreferredUiLanguages, ListOfNamesFromWindows) {
  std::vector<std::string> names = preferred_ui_languages();
  EXPECT_FALSE(names.empty());
  for (const std::string& n : names) {
    EXPECT_FALSE(n.empty());
    EXPECT_EQ(n.find('\0'), std::string::npos);
  }
  EXPECT_LT(effective_language(std::nullopt, names), kLanguageCount);
}

}  // namespace
}  // namespace ach
