// The toast's life inside the runtime loop, on the fake platform: what is pushed to the toast
// window, where, how opaque, and when it goes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "../runtime/runtime_fake_platform.h"
#include "../temp_root.h"
#include "runtime/runtime.h"
#include "skin/theme.h"
#include "ui/toast.h"

namespace ach {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Push {
  float t;  // seconds since the toast started
  int32_t x, y;
  uint8_t alpha;
  uint32_t width, height;
  Stacking stacking;
};

struct RecordingPlatform : test::FakePlatform {
  std::vector<Push> pushes;
  const std::optional<RuntimeState>* state = nullptr;
  void push_picture(OverlayKind w, PictureView pic, int32_t x, int32_t y, uint8_t alpha, Stacking st) override {
    if (w != OverlayKind::Toast) return;
    ASSERT_NE(pic.pixels, nullptr);
    ASSERT_TRUE(state && *state && (*state)->toast);
    float t = std::chrono::duration<float>(clock - (*state)->toast->start).count();
    pushes.push_back({t, x, y, alpha, pic.width, pic.height, st});
  }
};

struct ToastLoop {
  RecordingPlatform platform;
  ReportSender sender;
  std::optional<RuntimeState> state;

  explicit ToastLoop(const std::string& name, const std::string& config, const std::string& progress = "") {
    static const fs::path root = test::make_temp_root("ach_toast_");
    fs::path dir = root / name;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    // progress.txt present: no quiet first-run import.
    std::ofstream(dir / "progress.txt") << "# id percent unlocked_unix\n" << progress;
    std::ofstream(dir / "config.ini") << config;
    auto [tx, rx] = ReportChannel::make();
    sender = tx;
    platform.state = &state;
    state.emplace(runtime_start(platform, std::move(rx), dir));
  }
  RuntimeState& s() { return *state; }
  void pass() { runtime_pass(*state, platform); }
  // Runs passes at the loop's own pace until the toast is gone (or a limit).
  void run_out(float limit_seconds = 30) {
    Instant end = platform.clock + std::chrono::milliseconds(static_cast<int>(limit_seconds * 1000));
    do pass();
    while (s().toast && platform.clock < end);
  }
};

struct LifeCase {
  const char* theme;
  float enter;
};

TEST(ToastRuntime, EnterHoldAndExitTimingPerTheme) {
  for (LifeCase c : {LifeCase{"own", 0.3f}, LifeCase{"xbox", 0.58f}, LifeCase{"playstation", 0.25f}}) {
    SCOPED_TRACE(c.theme);
    ToastLoop loop(std::string("life_") + c.theme, std::string("theme = ") + c.theme + "\ntoast_seconds = 5.5\n");
    loop.sender.send({5, 100});
    loop.pass();
    ASSERT_TRUE(loop.s().toast);
    Instant start = loop.s().toast->start;
    int hides_before = loop.platform.toast_hides;
    loop.run_out();
    const float life = c.enter + 5.5f + 0.45f;
    float gone = std::chrono::duration<float>(loop.platform.clock - start).count();
    EXPECT_GE(gone, life);
    EXPECT_LT(gone, life + 0.1f);  // dropped on the first pass after its end
    EXPECT_GT(loop.platform.toast_hides, hides_before);

    const auto& p = loop.platform.pushes;
    ASSERT_GT(p.size(), 10u);
    EXPECT_EQ(p.front().stacking, Stacking::Topmost);
    EXPECT_LT(p.back().t, life);
    bool xbox = std::string(c.theme) == "xbox";
    // Entering: own and playstation fade in with the enter progress; xbox is opaque at once.
    EXPECT_EQ(p.front().alpha, xbox ? 255 : 0);
    for (const Push& q : p) {
      float phase = q.t / c.enter;
      uint8_t want = toast_alpha_byte(toast_window_alpha(loop.s().settings.theme, phase, q.t, 5.5f));
      EXPECT_EQ(q.alpha, want) << q.t;
      if (q.t >= c.enter && q.t < c.enter + 5.5f) {
        EXPECT_EQ(q.alpha, 255) << q.t;
      }
    }
    // Holding: pushed only while its picture still changes, nothing in the quiet middle.
    int quiet = 0;
    for (const Push& q : p)
      if (q.t > 1.3f && q.t < c.enter + 5.5f) ++quiet;
    EXPECT_EQ(quiet, 0);
    // Leaving: alpha falls to below 10 % before it goes.
    EXPECT_LT(p.back().alpha, 26);
    EXPECT_GT(p.back().t, c.enter + 5.5f);
  }
}

TEST(ToastRuntime, PlacedInTheClientAreaAndSlidingPerTheme) {
  {
    ToastLoop loop("place_own", "theme = own\n");
    loop.platform.area = ClientArea{100, 50, 1920, 1080, true};
    loop.sender.send({5, 100});
    loop.run_out();
    const auto& p = loop.platform.pushes;
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front().width, 576u);
    // Bottom centre, rising from 26 px below into place.
    EXPECT_EQ(p.front().x, 100 + (1920 - 576) / 2);
    EXPECT_EQ(p.front().y, 50 + 1080 - (64 + 132) + 26);
    EXPECT_EQ(p.back().y, 50 + 1080 - (64 + 132));
    for (size_t i = 1; i < p.size(); ++i) EXPECT_LE(p[i].y, p[i - 1].y);
  }
  {
    ToastLoop loop("place_ps", "theme = playstation\n");
    loop.sender.send({6, 100});
    loop.run_out();
    const auto& p = loop.platform.pushes;
    ASSERT_FALSE(p.empty());
    int32_t right = 1920 - (48 + static_cast<int32_t>(p.back().width));
    EXPECT_EQ(p.front().x, right + 24);  // top right, in from the right
    EXPECT_EQ(p.back().x, right);
    EXPECT_EQ(p.back().y, 37);
  }
  {
    ToastLoop loop("place_top_left", "theme = own\nplace = top-left\nscale = 2\n");
    loop.sender.send({5, 100});
    loop.run_out();
    const auto& p = loop.platform.pushes;
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front().width, 1152u);  // scale 2 at 1080 pixels high
    EXPECT_EQ(p.back().x, 48);
    EXPECT_EQ(p.back().y, 37);
    EXPECT_EQ(p.front().y, 37 - 52);  // comes down from above
  }
}

TEST(ToastRuntime, NothingShownWithoutAUsableAreaAndTheQueueWaits) {
  ToastLoop loop("unusable", "theme = own\n");
  loop.platform.area = ClientArea{0, 0, 100, 800, false};
  loop.sender.send({5, 100});
  for (int i = 0; i < 20; ++i) loop.pass();
  EXPECT_TRUE(loop.platform.pushes.empty());
  EXPECT_FALSE(loop.s().toast);
  ASSERT_EQ(loop.s().toast_queue.size(), 1u);

  loop.platform.area = ClientArea{0, 0, 1280, 720, true};  // restored
  loop.pass();
  ASSERT_TRUE(loop.s().toast);
  EXPECT_FALSE(loop.platform.pushes.empty());
  // A client height of 720 makes the toast two thirds of its design size.
  EXPECT_EQ(loop.platform.pushes.back().width, static_cast<uint32_t>(std::ceil(576 * (720.0f / 1080.0f))));
}

TEST(ToastRuntime, OneAtATimeAndAPreviewOfASecretStaysMasked) {
  ToastLoop loop("one_at_a_time", "theme = xbox\ntoast_seconds = 2\n", "9 100 1700000000\n");
  RuntimeState& s = loop.s();
  s.catalogue.hidden.insert(12);
  loop.sender.send({3, 100});
  loop.sender.send({4, 100});
  loop.pass();
  ASSERT_TRUE(s.toast);
  EXPECT_EQ(s.toast->id, 3u);
  EXPECT_EQ(s.toast_queue.size(), 1u);
  // A preview goes before the waiting unlock, after the current toast.
  queue_preview_toast(s);
  loop.run_out();
  loop.pass();
  ASSERT_TRUE(s.toast);
  EXPECT_EQ(s.toast->kind, ToastRequest::Preview);
  EXPECT_EQ(s.toast->id, 4u);  // the newest unlock
  loop.run_out();
  loop.pass();
  ASSERT_TRUE(s.toast);
  EXPECT_EQ(s.toast->id, 4u);
  EXPECT_EQ(s.toast->kind, ToastRequest::Unlock);
  loop.run_out();

  // Nothing unlocked but a hidden first entry: the preview shows the first visible one; an unlock
  // of a hidden one shows its real name, a preview of a secret one the masked name.
  s.progress.clear();
  s.catalogue.ids = {12, 13};
  s.catalogue.names[12] = PackEntryText{"Secret Name", ""};
  s.catalogue.names[13] = PackEntryText{"Open Name", ""};
  start_toast(s, loop.platform, ToastRequest{ToastRequest::Unlock, 12});
  EXPECT_EQ(s.toast->name, "Secret Name");
  EXPECT_TRUE(s.toast->hidden);
  s.catalogue.ids = {12};
  start_toast(s, loop.platform, ToastRequest{ToastRequest::Preview, 0});
  EXPECT_EQ(s.toast->id, 12u);
  EXPECT_EQ(s.toast->name, "Hidden achievement");
  EXPECT_EQ(s.toast->icon, nullptr);
  start_toast(s, loop.platform, ToastRequest{ToastRequest::Unlock, 77});
  EXPECT_EQ(s.toast->name, "Achievement 77");
}

}  // namespace
}  // namespace ach
