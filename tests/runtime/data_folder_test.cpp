/*
 * Checks how environment values turn into folders: trimming one value, choosing the achievements
 * folder with its label, and listing the host data folders and the save roots built from them. The
 * lookups take their environment as a function, so each test passes a map through env_of and the
 * process's real variables play no part.
 */
#include "runtime/data_folder.h"

#include <gtest/gtest.h>

#include <map>

#include "runtime/host_folders.h"

namespace ach {
namespace {

namespace fs = std::filesystem;

// An environment made of a map; a name that is missing is unset.
EnvFn env_of(std::map<std::string, std::string> vars) {
  // The map is moved into the returned function, which therefore owns its variables and can
  // outlive the call.
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    // The map looks up by std::string, so the view has to be turned into one first.
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// A value with nothing left after trimming comes back as unset, not as an empty string. In the
// last case the outer quotes go, then the blanks inside them, and the quotes around x stay because
// no second round follows.
TEST(TrimHostValue, StripsBlanksThenQuotesThenBlanks) {
  struct Case {
    std::optional<std::string> in;
    std::optional<std::string> out;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\"\"", std::nullopt},
      {" \" \" ", std::nullopt},
      {"\"\"\"", std::nullopt},
      {"C:\\q", "C:\\q"},
      {"  \"C:\\Program Files\\q\"\t", "C:\\Program Files\\q"},
      {"\"\" C:\\q \"\"", "C:\\q"},
      // U+3000 ideographic space and U+00A0 no-break space count as white space.
      {"\xE3\x80\x80\"C:\\q\"\xC2\xA0", "C:\\q"},
      // Quotes and blanks inside the value stay.
      {"\"a \"b\" c\"", "a \"b\" c"},
      // Only one round of each: white space outside quotes inside quotes inside blanks stays.
      {"\" \"x\" \"", "\"x\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.value_or("(unset)"));
    EXPECT_EQ(trim_host_value(c.in), c.out);
  }
}

// The label names the variable that decided, or says QUON_DATA_DIR is not set when the local
// folder is used. A value of two quotes trims to nothing and so takes that fallback too.
TEST(ResolveDataFolder, FirstMatchWinsWithItsLabel) {
  struct Case {
    std::map<std::string, std::string> vars;
    fs::path path;
    std::string label;
  } cases[] = {
      {{{"ACH_DIR", "/d/ach"}, {"QUON_DATA_DIR", "/q"}, {"LOCALAPPDATA", "/l"}}, "/d/ach", "ACH_DIR"},
      // ACH_DIR is taken verbatim: never trimmed, an empty value too.
      {{{"ACH_DIR", " \"/d\" "}, {"QUON_DATA_DIR", "/q"}}, " \"/d\" ", "ACH_DIR"},
      {{{"ACH_DIR", ""}, {"QUON_DATA_DIR", "/q"}}, "", "ACH_DIR"},
      {{{"QUON_DATA_DIR", "  \"/q/x\" "}, {"LOCALAPPDATA", "/l"}}, fs::path("/q/x") / "achievements", "QUON_DATA_DIR"},
      {{{"QUON_DATA_DIR", "\"\""}, {"LOCALAPPDATA", "/l"}}, fs::path("/l") / "quon" / "achievements",
       "QUON_DATA_DIR not set"},
      {{{"LOCALAPPDATA", "/l"}}, fs::path("/l") / "quon" / "achievements", "QUON_DATA_DIR not set"},
      {{}, fs::path(".") / "quon" / "achievements", "QUON_DATA_DIR not set"},
  };
  for (const auto& c : cases) {
    DataFolder d = resolve_data_folder(env_of(c.vars));
    // Native strings are compared because path equality works by component and would let a doubled
    // separator pass.
    EXPECT_EQ(d.path.native(), c.path.native());
    EXPECT_EQ(d.label, c.label);
  }
}

TEST(HostDataFolders, HostVariablesInOrderThenLocalFolders) {
  auto folders = host_data_folders(env_of({{"PRUV_DATA_DIR", "/p"},
                                           {"QUON_DATA_DIR", " \"/q\" "},
                                           {"TOLVEK_DATA_DIR", "\"\""},
                                           {"MIRELAN_DATA_DIR", "/m"},
                                           {"LOCALAPPDATA", "/l"}}));
  // TOLVEK_DATA_DIR trims to nothing and adds no entry, so three host folders come before the four
  // local ones.
  std::vector<fs::path> expected = {"/q",
                                    "/m",
                                    "/p",
                                    fs::path("/l") / "quon" / "data",
                                    fs::path("/l") / "fenwy" / "data",
                                    fs::path("/l") / "Dunmoral" / "data",
                                    fs::path("/l") / "mirelan"};
  EXPECT_EQ(folders, expected);

  auto bare = host_data_folders(env_of({{"FENWY_DATA_DIR", "/f"}}));
  // One host variable plus the four local folders makes five; without LOCALAPPDATA the local ones
  // start at the current folder.
  ASSERT_EQ(bare.size(), 5u);
  EXPECT_EQ(bare[0], fs::path("/f"));
  EXPECT_EQ(bare[1], fs::path(".") / "quon" / "data");
  EXPECT_EQ(save_folder_candidate("/f"), fs::path("/f") / "7952987A" / "saves");
  auto roots = save_roots(env_of({{"FENWY_DATA_DIR", "/f"}}));
  ASSERT_EQ(roots.size(), 5u);
  EXPECT_EQ(roots[0], fs::path("/f") / "7952987A" / "saves");
  // The save roots keep the order of the data folders, so the last one belongs to mirelan.
  EXPECT_EQ(roots[4], fs::path(".") / "mirelan" / "7952987A" / "saves");
}

}  // namespace
}  // namespace ach
