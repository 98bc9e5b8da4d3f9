// Start-up inside the stand-in game: data folder choice, log, migration.
#include "integration/harness.h"

namespace ach::it {
namespace {

TEST(Startup, GameLoadsTheOverlay) {
  GameFolder game;
  game.write_script("wait 300\nquit\n");
  RunResult r = game.run(game.default_env());
  ASSERT_TRUE(r.finished());
  EXPECT_NE(game.record().find("mod loaded"), std::string::npos) << game.record();
  EXPECT_NE(game.record().find("end"), std::string::npos) << game.record();
}

}  // namespace
}  // namespace ach::it
