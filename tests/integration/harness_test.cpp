// The harness itself: a screenshot request is answered with a picture of the game window; a game
// folder starts empty even where a built file in the one before is still held.
#include "integration/harness.h"

namespace ach::it {
namespace {

TEST(Harness, ShotRequestIsAnsweredWithAScreenPicture) {
  GameFolder game;
  game.write_script("wait 300\nshot first\nquit\n");
  auto start = std::chrono::steady_clock::now();
  RunResult r = game.run(game.default_env());
  ASSERT_TRUE(r.finished());
  // Unanswered, the game would wait 20 s for the request to go.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  auto bmp = read_file(game.dir() / "first.bmp");
  ASSERT_TRUE(bmp.has_value());
  ASSERT_GT(bmp->size(), 54u);
  EXPECT_EQ(bmp->substr(0, 2), "BM");
  // The stand-in's sky near the top-left of its client area: blue well above red.
  int32_t w, h;
  std::memcpy(&w, bmp->data() + 18, 4);
  std::memcpy(&h, bmp->data() + 22, 4);
  std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t(3);
  std::size_t row = static_cast<std::size_t>(h - 1 - 60);  // bottom-up rows: y = 60
  const auto* px = reinterpret_cast<const unsigned char*>(bmp->data() + 54 + row * stride + 100 * 3);
  EXPECT_GT(px[0], px[2] + 30) << "b " << int(px[0]) << " g " << int(px[1]) << " r " << int(px[2]);
}

// Every game folder links the same built files, so a game of another test executable that still
// has the library loaded holds each folder's link to it, and the link cannot be removed. A folder
// wiped only in part would hand the next test the last run's progress, settings and log.
TEST(Harness, AFolderWhoseBuiltLibraryIsHeldStartsEmpty) {
  const std::string name = "Harness.HeldLibrary";
  HMODULE held = nullptr;
  {
    GameFolder before(name);
    write_file(before.data() / "progress.txt", "# id percent unlocked_unix\n5 100 1700000000\n");
    write_file(before.local() / "quon" / "achievements" / "achievements.log", "[1] moved\n");
    // Mapped as an image, as a game's loader has it.
    held = LoadLibraryExW((before.dir() / "libHttpClient.GDK.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(held, nullptr) << GetLastError();
  }
  GameFolder game(name);
  FreeLibrary(held);
  EXPECT_FALSE(file_exists(game.data()));
  EXPECT_FALSE(file_exists(game.local() / "quon"));
  EXPECT_TRUE(file_exists(game.dir() / "libHttpClient.GDK.dll"));
  EXPECT_TRUE(file_exists(game.dir() / "mods" / "achievements" / "achievements.dll"));
}

}  // namespace
}  // namespace ach::it
