// The Settings tab's view as the runtime fills it: rows from the settings in force on the very pass
// a value changes, and a highlight that slides after a move but stands after opening or a tab switch.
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

TEST(RuntimeSettingsView, RowsFollowTheSettingsAndTheHighlightSlidesOnlyAfterAMove) {
  Loop loop("settings_view", "", "theme = xbox\nlanguage = en\n");
  RuntimeState& s = loop.start();
  const ListView& v = s.list_window.view;
  tap(loop, {vk::F11});
  while (s.list.tab != Tab::Settings) tap(loop, {vk::Tab});
  ASSERT_EQ(v.settings.rows.size(), 14u);
  EXPECT_EQ(v.settings.rows[0].value, "Xbox");

  // A change shows in the rows drawn on the same pass.
  loop.platform.keys.set(vk::Right);
  loop.pass();
  EXPECT_EQ(s.settings.theme, ThemeId::playstation);
  EXPECT_EQ(v.settings.rows[0].value, "PlayStation");
  loop.platform.keys.reset(vk::Right);
  loop.pass();

  // Moving the selection: the view slides from the row left.
  loop.platform.keys.set(vk::Down);
  loop.pass();
  EXPECT_EQ(v.settings.sel, 1u);
  EXPECT_EQ(v.previous_selection, 0u);
  loop.platform.keys.reset(vk::Down);
  loop.platform.advance(100ms);
  loop.pass();
  EXPECT_EQ(v.previous_selection, 0u) << "still on its way";

  // Away and back: right after the switch the highlight stands on the selected row.
  loop.platform.advance(1s);
  tap(loop, {vk::Tab});
  while (s.list.tab != Tab::Settings) tap(loop, {vk::Tab});
  EXPECT_EQ(v.settings.sel, 1u);
  EXPECT_EQ(v.previous_selection, 1u);

  // Closed and opened again on the tab: it stands too.
  loop.platform.keys.set(vk::Down);
  loop.pass();
  loop.platform.keys.reset(vk::Down);
  loop.pass();
  EXPECT_EQ(v.previous_selection, 1u);
  EXPECT_EQ(v.settings.sel, 2u);
  tap(loop, {vk::Esc});
  loop.platform.advance(1s);
  tap(loop, {vk::F11});
  ASSERT_TRUE(s.list.open);
  EXPECT_EQ(v.settings.sel, 2u);
  EXPECT_EQ(v.previous_selection, 2u);

  // The language row switches every text of the view.
  while (s.list.selection != static_cast<uint32_t>(SettingsRow::Language)) tap(loop, {vk::Up});
  for (int i = 0; i < 3; ++i) tap(loop, {vk::Right});  // en → ru → uk → de
  EXPECT_EQ(s.settings.language, "de");
  EXPECT_EQ(v.settings.rows[1].value, "Deutsch");
  EXPECT_EQ(v.settings.rows[1].label, "Sprache");
}

}  // namespace
}  // namespace ach
