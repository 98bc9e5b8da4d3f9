#include "block/hold_detours.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "block/thread_id.h"
#include "block/hold_flag.h"

namespace ach {
namespace {

int g_calls = 0;
uint32_t g_result = kXInputSuccess;

int16_t real_keys(int32_t vk) {
  ++g_calls;
  return vk == 0x1B ? int16_t(0x8001) : int16_t{0};
}
uint32_t extended(uint32_t user, XInputPadStateEx* s) {
  ++g_calls;
  // The extended read fills its longer record, reserved bytes included.
  *s = XInputPadStateEx{{77, 0x1000 | 0x0400 | 0x0100, 200, 100, 1000, -1000, 2000, -2000}, 0xDEADBEEF};
  return user == 0 ? g_result : kXInputNotConnected;
}
uint32_t slot_xinput(uint32_t, XInputPadState* s) {
  ++g_calls;
  *s = XInputPadState{78, 0x2000 | 0x0400, 10, 20, 30, 40, 50, 60};
  return g_result;
}
bool sdl_button(void*, int32_t button) { return button == 1; }
int16_t sdl_axis(void*, int32_t) { return -1234; }

struct DetourTest : ::testing::Test {
  void SetUp() override {
    forget_saved_input_functions();
    save_real_keyboard(&real_keys);
    save_extended_xinput(&extended);
    offer_slot_xinput(&slot_xinput);
    offer_slot_keyboard(&real_keys);
    save_sdl_button(&sdl_button);
    save_sdl_axis(&sdl_axis);
    g_calls = 0;
    g_result = kXInputSuccess;
  }
  void TearDown() override {
    publish_input_hold_flag(false);
    mark_input_bypass_thread(0);
    forget_saved_input_functions();
  }
  // Held or not; this thread the bypassed one or another thread.
  static void set(bool held, bool bypassed) {
    publish_input_hold_flag(held);
    mark_input_bypass_thread(bypassed ? this_thread_system_id() : this_thread_system_id() + 1000);
  }
};

TEST_F(DetourTest, HeldAndBypassedDecideWhatEachDetourReports) {
  for (bool held : {false, true}) {
    for (bool bypassed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "held " << held << " bypassed " << bypassed);
      set(held, bypassed);
      const bool hides = held && !bypassed;

      EXPECT_EQ(keyboard_inline_detour(0x1B), hides ? 0 : int16_t(0x8001));
      // The slot detours know no bypass: the runtime thread never reads through a game's slots.
      EXPECT_EQ(keyboard_slot_detour(0x1B), held ? 0 : int16_t(0x8001));

      // The caller's record is exactly 16 bytes: the extended read's 20 must not reach it.
      auto state = std::make_unique<XInputPadState>();
      ASSERT_EQ(xinput_inline_detour(0, state.get()), kXInputSuccess);
      EXPECT_EQ(state->packet, 77u);
      if (hides) {
        EXPECT_EQ(state->buttons, 0);
        EXPECT_EQ(state->left_trigger + state->right_trigger, 0);
        EXPECT_EQ(state->left_x | state->left_y | state->right_x | state->right_y, 0);
      } else {
        EXPECT_EQ(state->buttons, 0x1000 | 0x0100);  // Guide never shows
        EXPECT_EQ(state->left_trigger, 200);
        EXPECT_EQ(state->right_y, -2000);
      }

      ASSERT_EQ(xinput_slot_detour(0, state.get()), kXInputSuccess);
      EXPECT_EQ(state->packet, 78u);
      EXPECT_EQ(state->buttons, held ? 0 : 0x2000 | 0x0400);
      EXPECT_EQ(state->right_y, held ? 0 : 60);

      EXPECT_EQ(sdl_button_detour(nullptr, 1), !hides);
      EXPECT_FALSE(sdl_button_detour(nullptr, 2));
      EXPECT_EQ(sdl_axis_detour(nullptr, 0), hides ? 0 : -1234);
    }
  }
}

TEST_F(DetourTest, ResultsPassThroughAndFailedReadsAreNotTouched) {
  set(true, false);
  // A key the game asks while held still reaches the system, so no stale press is left for later.
  keyboard_slot_detour(0x41);
  EXPECT_EQ(g_calls, 1);

  XInputPadState sentinel{5, 0xFFFF, 1, 2, 3, 4, 5, 6};
  XInputPadState s = sentinel;
  EXPECT_EQ(xinput_inline_detour(1, &s), kXInputNotConnected);
  EXPECT_EQ(std::memcmp(&s, &sentinel, sizeof s), 0);
  EXPECT_EQ(xinput_inline_detour(0, nullptr), kXInputBadArguments);

  g_result = kXInputNotConnected;
  s = sentinel;
  EXPECT_EQ(xinput_slot_detour(0, &s), kXInputNotConnected);
  EXPECT_EQ(s.buttons, 0x2000 | 0x0400);  // what the library left, not cleared

  // Nothing saved: the detours answer as if no key or pad were there.
  forget_saved_input_functions();
  set(false, false);
  EXPECT_EQ(keyboard_inline_detour(0x1B), 0);
  EXPECT_EQ(keyboard_slot_detour(0x1B), 0);
  EXPECT_EQ(xinput_inline_detour(0, &s), kXInputNotConnected);
  EXPECT_EQ(xinput_slot_detour(0, &s), kXInputNotConnected);
  EXPECT_FALSE(sdl_button_detour(nullptr, 1));
  EXPECT_EQ(sdl_axis_detour(nullptr, 0), 0);
}

TEST_F(DetourTest, TheFirstSlotTargetStays) {
  EXPECT_FALSE(offer_slot_xinput(reinterpret_cast<XInputGetStateFn>(&extended)));
  EXPECT_EQ(slot_xinput_target(), &slot_xinput);
  EXPECT_FALSE(offer_slot_keyboard(nullptr));
  EXPECT_EQ(slot_keyboard_target(), &real_keys);
}

}  // namespace
}  // namespace ach
