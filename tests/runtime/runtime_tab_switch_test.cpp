// The view's last tab switch as the runtime fills it: kept apart from later page changes, and
// forgotten when the list opens again, so the tab indicator slides only right after a switch.
#include <gtest/gtest.h>

#include <initializer_list>

#include "runtime/runtime.h"
#include "runtime_fake_platform.h"
#include "runtime_test_loop.h"

namespace ach {
namespace {

using namespace std::chrono_literals;
using test::Loop;

void tap(Loop& loop, std::initializer_list<uint8_t> keys) {
  for (uint8_t k : keys) loop.platform.keys.set(k);
  loop.pass();
  for (uint8_t k : keys) loop.platform.keys.reset(k);
  loop.pass();
}

TEST(RuntimeTabSwitch, TheLastSwitchOutlivesPageChangesAndNotTheOpening) {
  Loop loop("tab_switch", "", "language = en\n");
  RuntimeState& s = loop.start();
  const ListView& v = s.list_window.view;
  tap(loop, {vk::F11});
  ASSERT_TRUE(s.list.open);
  EXPECT_LT(v.tab_changed_at, 0.0f) << "no switch since opening";

  loop.platform.advance(500ms);
  tap(loop, {vk::Tab});
  tap(loop, {vk::Tab});
  ASSERT_EQ(s.list.tab, Tab::Locked);
  const float switched = v.tab_changed_at;
  EXPECT_GE(switched, 0.5f);
  EXPECT_FLOAT_EQ(switched, v.changed_at);

  loop.platform.advance(1s);
  tap(loop, {vk::PgDn});
  ASSERT_EQ(s.list.page, 1u);
  EXPECT_GT(v.changed_at, switched + 0.9f);
  EXPECT_FLOAT_EQ(v.tab_changed_at, switched) << "a page change is no tab switch";

  tap(loop, {vk::Esc});
  loop.platform.advance(1s);
  tap(loop, {vk::F11});
  ASSERT_TRUE(s.list.open);
  EXPECT_EQ(s.list.tab, Tab::Locked);
  EXPECT_LT(v.tab_changed_at, 0.0f) << "opened again on the same tab";
}

}  // namespace
}  // namespace ach
