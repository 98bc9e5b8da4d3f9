// A screenshots folder that cannot be written: the first souvenir that fails is logged, the next
// one is not, and the game, the toasts and the progress go on as if nothing happened.
#include "integration/fault_support.h"
#include "integration/screen.h"

namespace ach::it {
namespace {

using namespace std::chrono_literals;

// The Linux path of a Windows path, as Wine maps it.
std::optional<std::string> unix_path_of(const fs::path& p) {
  using UnixName = char*(CDECL*)(const WCHAR*);
  static const auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unix_name) return std::nullopt;
  char* s = unix_name(p.c_str());
  if (!s) return std::nullopt;
  std::string out(s);
  HeapFree(GetProcessHeap(), 0, s);
  return out;
}

TEST(FaultSouvenirs, AReadOnlyScreenshotsFolderIsLoggedOnceAndTheGameRunsOn) {
  GameFolder game;
  write_file(game.data() / "progress.txt", "# id percent unlocked_unix\n2 100 1700000000\n");
  write_file(game.data() / "config.ini", "sound = off\n");
  const fs::path shots = game.data() / "screenshots";
  fs::create_directories(shots);
  const auto unix_shots = unix_path_of(shots);
  if (!unix_shots || !fault_request("readonly-bind " + *unix_shots))
    GTEST_SKIP() << "no read-only folder (run through fault_env.sh, with room to mount)";
  // Two unlocks far enough apart for two captures, each with its toast.
  game.write_script("wait 1500\nstring-text " + report_body(5) + "\nawait-overlay shown 3000\nwait 2500\nstring-text " +
                    report_body(6) + "\nwait 2500\nwindows\nwait 1500\nquit\n");
  // The usual desktop, not the fault tests' own: the toasts show only there (CMakeLists.txt runs
  // this test apart from the games that search the screen's windows).
  RunResult r = game.run(game.default_env(), 60s);
  EXPECT_TRUE(r.finished());
  const std::string log = game.log();
  int failures = 0;
  for (const std::string& m : log_messages(log)) failures += m.rfind("could not save souvenir ", 0) == 0;
  EXPECT_EQ(failures, 1) << log;
  EXPECT_TRUE(log_has(game, game.data(), "unlocked 5")) << log;
  EXPECT_TRUE(log_has(game, game.data(), "unlocked 6")) << log;
  auto progress = whole_progress(read_file(game.data() / "progress.txt").value_or(""));
  ASSERT_TRUE(progress);
  EXPECT_TRUE(progress->count(5) && progress->count(6));
  const std::string record = game.record();
  EXPECT_EQ(record.find("missed"), std::string::npos) << record;
  std::vector<WindowsSeen> seen = windows_seen(record);
  ASSERT_EQ(seen.size(), 1u) << record;
  EXPECT_FALSE(seen[0].overlays.empty()) << "the second toast shows\n" << record;
  std::error_code ec;
  EXPECT_TRUE(fs::is_empty(shots, ec));
  EXPECT_TRUE(fault_request("writable-bind " + *unix_shots)) << "the folder can go again";
}

}  // namespace
}  // namespace ach::it
