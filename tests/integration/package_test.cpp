// The release zip as a player gets it: scripts/check-package unpacks it and runs this test with
// ACH_PACKAGE_DIR at the unpacked files and ACH_EXPECTED_VERSION at the version of the project()
// line of CMakeLists.txt. Its files go into a fresh stand-in game folder as the zip lays them out;
// the DLL's version resource must read that version, and the game must load the DLL, log the
// banner with it, record an unlock and show its toast. Without ACH_PACKAGE_DIR it is skipped.
#include <windows.h>
#include <winver.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "integration/harness.h"
#include "integration/screen.h"

namespace ach::it {
namespace {

std::optional<std::wstring> env_of(const wchar_t* name) {
  wchar_t buf[4096];
  DWORD n = GetEnvironmentVariableW(name, buf, 4096);
  if (n == 0 || n >= 4096) return std::nullopt;
  return std::wstring(buf, n);
}

struct VersionResource {
  bool found = false;
  DWORD file_ms = 0, file_ls = 0, product_ms = 0, product_ls = 0;
  DWORD file_type = 0;
  std::map<std::string, std::string> strings;  // of the first translation
};

// Reads the resource through the system's own version functions, as Properties, Details does.
VersionResource read_version_resource(const fs::path& file) {
  VersionResource v;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  if (size == 0) return v;
  std::vector<char> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return v;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &len) || len < sizeof *fixed) return v;
  v.found = fixed->dwSignature == 0xFEEF04BD;
  v.file_ms = fixed->dwFileVersionMS;
  v.file_ls = fixed->dwFileVersionLS;
  v.product_ms = fixed->dwProductVersionMS;
  v.product_ls = fixed->dwProductVersionLS;
  v.file_type = fixed->dwFileType;
  struct Translation {
    WORD language, code_page;
  }* tr = nullptr;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&tr), &len) ||
      len < sizeof *tr)
    return v;
  wchar_t block[64];
  std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", tr->language, tr->code_page);
  for (const char* key : {"FileVersion", "ProductVersion", "ProductName", "FileDescription", "LegalCopyright",
                          "OriginalFilename"}) {
    wchar_t* text = nullptr;
    std::wstring path = block + to_wide(key);
    if (VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&text), &len) && text && len > 0)
      v.strings[key] = to_utf8(std::wstring(text, len - (text[len - 1] == 0 ? 1 : 0)));
  }
  return v;
}

// "0.1.0" as the resource's numbers: major << 16 | minor, then patch << 16 | 0.
bool version_numbers(const std::string& version, DWORD& ms, DWORD& ls) {
  unsigned major = 0, minor = 0, patch = 0;
  char end = 0;
  if (std::sscanf(version.c_str(), "%u.%u.%u%c", &major, &minor, &patch, &end) != 3) return false;
  ms = major << 16 | minor;
  ls = patch << 16;
  return true;
}

TEST(Package, TheZippedDllCarriesTheVersionLoadsRecordsAnUnlockAndShowsItsToast) {
  auto unpacked_unix = env_of(L"ACH_PACKAGE_DIR");
  auto expected_wide = env_of(L"ACH_EXPECTED_VERSION");
  if (!unpacked_unix || !expected_wide) GTEST_SKIP() << "run by scripts/check-package";
  const fs::path unpacked = from_unix_path(to_utf8(*unpacked_unix));
  const std::string expected = to_utf8(*expected_wide);
  const fs::path zipped_dll = unpacked / "mods" / "achievements" / "achievements.dll";
  ASSERT_TRUE(file_exists(zipped_dll)) << zipped_dll.string();

  // The version resource.
  VersionResource res = read_version_resource(zipped_dll);
  ASSERT_TRUE(res.found) << "no VERSIONINFO in " << zipped_dll.string();
  DWORD ms = 0, ls = 0;
  ASSERT_TRUE(version_numbers(expected, ms, ls)) << expected;
  EXPECT_EQ(res.file_ms, ms);
  EXPECT_EQ(res.file_ls, ls);
  EXPECT_EQ(res.product_ms, ms);
  EXPECT_EQ(res.product_ls, ls);
  EXPECT_EQ(res.file_type, static_cast<DWORD>(VFT_DLL));
  EXPECT_EQ(res.strings["FileVersion"], expected);
  EXPECT_EQ(res.strings["ProductVersion"], expected);
  EXPECT_EQ(res.strings["OriginalFilename"], "achievements.dll");
  for (const char* key : {"ProductName", "FileDescription", "LegalCopyright"})
    EXPECT_FALSE(res.strings[key].empty()) << key;

  // A fresh game folder with nothing of the mod but the zip's files, where the zip puts them.
  GameFolder game;
  std::error_code ec;
  fs::remove(game.dir() / "mods" / "achievements" / "achievements.dll", ec);
  for (auto it = fs::recursive_directory_iterator(unpacked); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file()) continue;
    game.copy(it->path(), game.dir() / fs::relative(it->path(), unpacked));
  }
  ASSERT_TRUE(file_exists(game.dir() / "mods" / "achievements" / "achievements.dll"));

  // A returning player (no quiet first-run import), so the unlock shows its toast; the windows are
  // recorded before the report and well into the toast's hold.
  write_file(game.data() / "progress.txt", "# id percent unlocked_unix\n");
  write_file(game.data() / "config.ini", "sound = off\ntoast_seconds = 15\n");
  game.write_script(
      "wait 2000\nwindows\n"
      "string-text {\"progressUpdate\":{\"achievements\":[{\"id\":\"7\",\"percentComplete\":100}]}}\n"
      "wait 3000\nwindows\nquit\n");
  RunResult r = game.run(game.default_env());
  ASSERT_TRUE(r.finished()) << game.record();

  auto messages = log_messages(game.log());
  ASSERT_FALSE(messages.empty()) << "no log: the zipped DLL did not load\n" << game.record();
  EXPECT_EQ(messages[0], "achievements overlay " + expected + " loaded into game.exe") << game.log();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "unlocked 7"), messages.end()) << game.log();
  auto progress = game.data_file("progress.txt");
  ASSERT_TRUE(progress);
  unsigned long long when = 0;
  bool recorded = false;
  for (const auto& line : lines_of(*progress)) {
    unsigned id = 0, percent = 0;
    if (std::sscanf(line.c_str(), "%u %u %llu", &id, &percent, &when) == 3 && id == 7 && percent == 100) recorded = true;
  }
  EXPECT_TRUE(recorded && when > 1700000000) << *progress;

  const std::string record = game.record();
  std::vector<WindowsSeen> seen = windows_seen(record);
  ASSERT_EQ(seen.size(), 2u) << record;
  EXPECT_TRUE(seen[0].overlays.empty()) << "an overlay window before any unlock\n" << record;
  ASSERT_EQ(seen[1].overlays.size(), 1u) << "one visible overlay window, the toast\n" << record << game.log();
  const Placed client = seen[1].client, toast = seen[1].overlays[0];
  EXPECT_GT(toast.w, client.w / 10) << record;
  EXPECT_GT(toast.h, client.h / 20) << record;
  EXPECT_TRUE(toast.x >= client.x && toast.y >= client.y && toast.x + toast.w <= client.x + client.w &&
              toast.y + toast.h <= client.y + client.h)
      << "the toast lies outside the game's client area\n" << record;
}

}  // namespace
}  // namespace ach::it
