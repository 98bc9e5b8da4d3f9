/*
 * Checks process_env against the real Windows environment, with one variable set through the wide
 * API and read back as UTF-8. The steps share that variable, so each sets it anew and the last
 * removes it.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "runtime/data_folder.h"

namespace ach {
namespace {

TEST(ProcessEnv, SetEmptyUnsetLongAndNonUnicodeValues) {
  const wchar_t* name = L"ACH_TEST_PROCESS_ENV";
  SetEnvironmentVariableW(name, nullptr);
  EXPECT_EQ(process_env("ACH_TEST_PROCESS_ENV"), std::nullopt);

  SetEnvironmentVariableW(name, L"");
  EXPECT_EQ(process_env("ACH_TEST_PROCESS_ENV"), std::string());

  SetEnvironmentVariableW(name, L"C:\\Users\\J\u00F6rg\\\u6570\u636E");
  EXPECT_EQ(process_env("ACH_TEST_PROCESS_ENV"), "C:\\Users\\J\xC3\xB6rg\\\xE6\x95\xB0\xE6\x8D\xAE");

  // 3000 characters must come back whole, well beyond a buffer of MAX_PATH size.
  std::wstring long_value(3000, L'x');
  SetEnvironmentVariableW(name, long_value.c_str());
  EXPECT_EQ(process_env("ACH_TEST_PROCESS_ENV"), std::string(3000, 'x'));

  // A lone high surrogate has no UTF-8 form, so the value reads as unset.
  SetEnvironmentVariableW(name, L"C:\\a\xD800");
  EXPECT_EQ(process_env("ACH_TEST_PROCESS_ENV"), std::nullopt);

  SetEnvironmentVariableW(name, nullptr);
}

}  // namespace
}  // namespace ach
