// A loader that frees the mod while the game keeps sending bodies, inside the stand-in game.
#include "integration/fault_support.h"

namespace ach::it {
namespace {

// The import slots lead into the mod: freed by a careless loader, the next body would run code that
// is gone. The mod stays loaded, every body reaches the library, and the overlay goes on.
TEST(FaultLoader, AModFreedWhileBodiesKeepComingStaysAndWorks) {
  GameFolder game;
  write_file(game.data() / "progress.txt", progress_text(1, 1));
  std::string script = "wait 2500\nstring-text " + report_body(2) + "\nwait 200\nfree-mod 64\n";
  for (uint32_t id = 3; id <= 8; ++id) script += "string-text " + report_body(id) + "\nwait 150\n";
  script += "wait 1000\nquit\n";
  game.write_script(script);
  RunResult r = game.run(fault_env(game));
  ASSERT_TRUE(r.finished());
  EXPECT_EQ(r.exit_code, 0u) << game.record();
  const std::string record = game.record();
  EXPECT_NE(record.find("mod freed 64 loaded yes"), std::string::npos) << record;
  EXPECT_NE(record.find("\nend"), std::string::npos) << record;
  auto calls = record_calls(record);
  ASSERT_EQ(calls.size(), 7u) << record;
  for (const auto& c : calls) EXPECT_TRUE(c.ends_with("library same")) << c;
  auto p = whole_progress(game.data_file("progress.txt").value_or(""));
  ASSERT_TRUE(p) << game.data_file("progress.txt").value_or("(none)");
  for (uint32_t id = 1; id <= 8; ++id) EXPECT_TRUE(p->count(id)) << id;
}

}  // namespace
}  // namespace ach::it
