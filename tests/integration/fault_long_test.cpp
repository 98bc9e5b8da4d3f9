// Long runs inside the stand-in game: many reports and many list openings leave the process's
// private bytes where they were once everything is warm. The figures go to the test's output.
#include "integration/fault_support.h"

#include <cstdio>
#include <cstdlib>

namespace ach::it {
namespace {

uint64_t private_bytes(const std::string& record, const std::string& label) {
  const std::string key = "memory " + label + " private ";
  std::size_t at = record.find(key);
  return at == std::string::npos ? 0 : std::stoull(record.substr(at + key.size()));
}

// 10,000 unlock reports, one body each, over achievements that are all unlocked after the first
// pass over them: the store, the channel and the detours hold nothing more at the end. A first run,
// so the unlocks import quietly and no toast (with its pictures and texts, kept on purpose) comes.
TEST(LongRun, TenThousandUnlockReportsLeaveMemoryWhereItWas) {
  GameFolder game;
  std::string script = "wait 2500\n";
  for (uint32_t id = 1; id <= 4096; ++id) script += "string-text " + report_body(id) + "\n";
  script += "wait 3000\nmemory start\n";
  for (uint32_t n = 0; n < 10000; ++n) {
    script += "string-text " + report_body(1 + (n * 7) % 4096) + "\n";
    if (n % 500 == 499) script += "wait 50\n";
  }
  script += "wait 3000\nmemory end\nquit\n";
  game.write_script(script);
  RunResult r = game.run(fault_env(game), std::chrono::seconds(180));
  ASSERT_TRUE(r.finished());
  const std::string record = game.record();
  const uint64_t start = private_bytes(record, "start"), end = private_bytes(record, "end");
  ASSERT_GT(start, 0u) << record.substr(0, 400);
  std::printf("private bytes around 10000 unlock reports: %llu at the start, %llu at the end\n",
              static_cast<unsigned long long>(start), static_cast<unsigned long long>(end));
  EXPECT_LT(end, start + (256u << 10));
  auto p = whole_progress(game.data_file("progress.txt").value_or(""));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->size(), 4096u);
}

// Openings and closings of the list by its key (F11), after two that warm the caches: the pages,
// the windows and the held input leave nothing behind, and the list follows every press (a window
// that does not follow fails the game's script at once). 1,000 of them take minutes under Wine, so
// the test command runs 50 unless ACH_LONG_RUNS=1 asks for all.
TEST(LongRun, ListOpeningsLeaveMemoryWhereItWas) {
  const char* full = std::getenv("ACH_LONG_RUNS");
  const int cycles = full && std::string(full) == "1" ? 1000 : 50;
  GameFolder game;
  write_file(game.data() / "progress.txt", progress_text(1, 20));
  // Key lines return once passes have seen the key down and up; then the window must follow. It
  // is given 10 s: on a machine busy with the fuzzers a window can take more than a second to show,
  // and how soon is not what this run measures, only that no press is lost.
  const std::string cycle = "key 122 down\nkey 122 up\nawait-overlay shown 10000\n"
                            "key 122 down\nkey 122 up\nawait-overlay hidden 10000\n";
  std::string script = "wait 2500\n" + cycle + cycle + "wait 500\nmemory start\n";
  for (int i = 0; i < cycles; ++i) script += cycle;
  script += "wait 1500\nmemory end\nquit\n";
  game.write_script(script);
  RunResult r = game.run(game.default_env(), std::chrono::seconds(60 + cycles));
  const std::string record = game.record();
  ASSERT_TRUE(r.finished()) << "the list did not follow its key: " << record.substr(record.size() > 300 ? record.size() - 300 : 0);
  const uint64_t start = private_bytes(record, "start"), end = private_bytes(record, "end");
  ASSERT_GT(start, 0u) << record.substr(0, 400);
  std::printf("private bytes around %d list openings: %llu at the start, %llu at the end\n", cycles,
              static_cast<unsigned long long>(start), static_cast<unsigned long long>(end));
  EXPECT_LT(end, start + (256u << 10));
}

}  // namespace
}  // namespace ach::it
