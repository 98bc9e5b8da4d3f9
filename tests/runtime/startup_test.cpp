/*
 * Pins the banner's exact text and ties kOverlayVersion to CMakeLists.txt, so raising the version
 * means changing both.
 */
#include "runtime/startup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace ach {
namespace {

TEST(Startup, BannerNamesOverlayVersionAndProcess) {
  EXPECT_EQ(startup_banner("game.exe"), "achievements overlay 0.1.0 loaded into game.exe");
}

TEST(Startup, VersionMatchesTheProject) {
  std::ifstream in(std::string(ACH_SOURCE_DIR) + "/CMakeLists.txt");
  std::string text(std::istreambuf_iterator<char>(in), {});
  // The closing space keeps 0.1.0 from matching a longer number such as 0.1.01.
  EXPECT_NE(text.find("project(achievements VERSION " + std::string(kOverlayVersion) + " "), std::string::npos);
}

}  // namespace
}  // namespace ach
