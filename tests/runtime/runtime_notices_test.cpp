// Why nothing shows: the exclusive full screen line, the code-change refusal line, and the overlay
// windows made only once the game window is found, with the system's answers faked.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "runtime/notices.h"
#include "runtime_test_loop.h"

namespace ach {
namespace {

using namespace std::chrono_literals;

TEST(FullScreenWatch, OneLinePerChangeIntoExclusiveFullScreen) {
  // The system's answer on each search, and whether the line comes.
  const std::optional<bool> T = true, F = false, unknown = std::nullopt;
  const std::vector<std::pair<std::optional<bool>, bool>> steps = {
      {F, false},       {T, true},  {T, false}, {unknown, false},  // the system could not say: still full screen
      {T, false},       {F, false}, {F, false}, {T, true},         // left it and came back
      {unknown, false}, {F, false},
  };
  FullScreenWatch watch;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    std::optional<std::string> line = watch.update(steps[i].first);
    EXPECT_EQ(line.has_value(), steps[i].second);
    if (line) {
      EXPECT_EQ(*line, kExclusiveFullScreenLine);
    }
  }
  // A game found again is looked at afresh.
  ASSERT_TRUE(watch.update(T));
  watch.forget();
  EXPECT_TRUE(watch.update(T));
}

TEST(CodeChangeRefusal, NamesWhatIsLeftOut) {
  EXPECT_EQ(code_change_refusal_line({false, false}), std::nullopt);
  EXPECT_EQ(code_change_refusal_line({true, false}),
            "the process refuses code changes (dynamic code prohibited): the inline jump is left out");
  EXPECT_EQ(code_change_refusal_line({false, true}),
            "the process refuses code changes (strict control-flow guard): the hook is left out");
  EXPECT_EQ(code_change_refusal_line({true, true}),
            "the process refuses code changes (dynamic code prohibited, strict control-flow guard): the inline "
            "jump and the hook are left out");
}

std::size_t count(const std::vector<std::string>& logs, const std::string& line) {
  return static_cast<std::size_t>(std::count(logs.begin(), logs.end(), line));
}

TEST(RuntimeNotices, WindowsAreMadeForTheGameWindowOnceItIsFound) {
  test::Loop loop("notices_windows");
  loop.platform.game = 0;  // a game that makes its window late
  loop.platform.dpi_line = "overlay windows made for the game window: DPI awareness per-monitor v2, the overlay's "
                           "per-monitor v2";
  loop.start();
  for (int i = 0; i < 50; ++i) loop.pass();
  EXPECT_EQ(loop.platform.windows_created, 0);
  EXPECT_EQ(loop.platform.full_screen_asked, 0);  // nothing to ask about without a game window

  loop.platform.game = 0x5678;
  loop.pass();
  EXPECT_EQ(loop.platform.windows_created, 1);
  EXPECT_EQ(loop.platform.windows_made_for, WindowId{0x5678});
  // Later searches, a lost and a new game window: the windows stay, the line was said once.
  for (int i = 0; i < 10; ++i) {
    loop.platform.advance(4s);
    loop.pass();
  }
  loop.platform.game = 0;
  loop.pass();
  loop.platform.game = 0x9ABC;
  loop.platform.advance(4s);
  loop.pass();
  EXPECT_EQ(loop.platform.windows_created, 1);
  EXPECT_EQ(count(loop.platform.logs, loop.platform.dpi_line), 1u);
}

TEST(RuntimeNotices, ExclusiveFullScreenIsSaidOnTheSearchesThatSeeItBegin) {
  test::Loop loop("notices_full_screen");
  loop.platform.full_screen = true;
  loop.start();
  loop.pass();  // the game is found in exclusive full screen
  EXPECT_EQ(count(loop.platform.logs, kExclusiveFullScreenLine), 1u);
  // Asked on each search (every 3 s), not on every pass.
  const int asked = loop.platform.full_screen_asked;
  for (int i = 0; i < 20; ++i) {
    loop.platform.advance(40ms);
    loop.pass();
  }
  EXPECT_EQ(loop.platform.full_screen_asked, asked);
  for (int i = 0; i < 3; ++i) {
    loop.platform.advance(3100ms);
    loop.pass();
  }
  EXPECT_EQ(loop.platform.full_screen_asked, asked + 3);
  EXPECT_EQ(count(loop.platform.logs, kExclusiveFullScreenLine), 1u);
  // Borderless for a while, then exclusive again.
  loop.platform.full_screen = false;
  loop.platform.advance(3100ms);
  loop.pass();
  loop.platform.full_screen = std::nullopt;
  loop.platform.advance(3100ms);
  loop.pass();
  EXPECT_EQ(count(loop.platform.logs, kExclusiveFullScreenLine), 1u);
  loop.platform.full_screen = true;
  loop.platform.advance(3100ms);
  loop.pass();
  EXPECT_EQ(count(loop.platform.logs, kExclusiveFullScreenLine), 2u);
}

}  // namespace
}  // namespace ach
