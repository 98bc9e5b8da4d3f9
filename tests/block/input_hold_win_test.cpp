// The start-up step over this process, with the system's XInput and keyboard functions stood in
// for by a library whose functions begin with the prologue the inline jump is made for: both
// jumps are written over real code, and the detours behind them hold and pass as they should.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../../tools/standin/pad_state_standin.h"
#include "block/hold_detours.h"
#include "block/input_hold_win.h"
#include "block/thread_id.h"
#include "block/hold_flag.h"

#define ACH_WIDEN2(x) L##x
#define ACH_WIDEN(x) ACH_WIDEN2(x)
#define ACH_BINARY_DIR_W ACH_WIDEN(ACH_BINARY_DIR)

namespace ach {
namespace {

// This process, except that the system's xinput1_4.dll and user32.dll are the stand-in library.
class StandinSystem : public HoldPlatform {
 public:
  explicit StandinSystem(std::string standin) : standin_(std::move(standin)) {}
  std::vector<ModuleInfo> modules() override { return real_->modules(); }
  std::unique_ptr<ImageReader> memory_image(uint64_t base) override { return real_->memory_image(base); }
  std::optional<uint64_t> read_pointer(uint64_t a) override { return real_->read_pointer(a); }
  MemoryFacts query_memory(uint64_t a) override { return real_->query_memory(a); }
  std::optional<uint64_t> swap_slot(uint64_t s, uint64_t v) override { return real_->swap_slot(s, v); }
  uint64_t own_module() override { return real_->own_module(); }
  uint64_t load_library(const std::string& name) override {
    loads.push_back(name);
    const bool system_xinput = name.size() > 24 && name.ends_with("\\System32\\xinput1_4.dll");
    return real_->load_library(system_xinput || name == "user32.dll" || name == "xinput1_4.dll" ? standin_ : name);
  }
  uint64_t function(uint64_t m, const char* name) override { return real_->function(m, name); }
  uint64_t function_by_ordinal(uint64_t m, uint16_t o) override { return real_->function_by_ordinal(m, o); }
  std::optional<std::string> env(const char* name) override { return real_->env(name); }
  bool write_inline_jump(uint64_t t, uint64_t d) override { return real_->write_inline_jump(t, d); }
  uint64_t hold_loaded_module(const char* name) override { return real_->hold_loaded_module(name); }
  bool hold_module(uint64_t base) override { return real_->hold_module(base); }
  void release_module(uint64_t base) override { real_->release_module(base); }
  void sleep_ms(uint32_t ms) override { real_->sleep_ms(ms); }

  std::vector<std::string> loads;

 private:
  std::unique_ptr<HoldPlatform> real_ = make_process_hold_platform();
  std::string standin_;
};

// The stand-in under a name of its own: this process would get Wine's own library for the name
// xinput1_4.dll.
std::string standin_path() {
  std::wstring built = L"Z:" ACH_BINARY_DIR_W L"/tools/standin/pad-system/xinput1_4.dll";
  std::wstring copy = L"Z:" ACH_BINARY_DIR_W L"/tools/standin/pad-system/standin-system-xinput.dll";
  for (std::wstring* p : {&built, &copy})
    for (wchar_t& c : *p)
      if (c == L'/') c = L'\\';
  CopyFileW(built.c_str(), copy.c_str(), FALSE);
  return std::string(copy.begin(), copy.end());
}

void press(WORD vk, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof in);
}

TEST(InputHoldInProcess, InlineJumpsOverTheSystemFunctionsHoldTheGameAndPassTheRuntime) {
  forget_saved_input_functions();
  const std::string path = standin_path();
  HMODULE standin = LoadLibraryW(std::wstring(path.begin(), path.end()).c_str());
  ASSERT_NE(standin, nullptr) << path;
  using GetState = DWORD(WINAPI*)(DWORD, XInputPadState*);
  using KeyState = SHORT(WINAPI*)(int);
  auto get_state = reinterpret_cast<GetState>(reinterpret_cast<void*>(GetProcAddress(standin, "XInputGetState")));
  auto key_state = reinterpret_cast<KeyState>(reinterpret_cast<void*>(GetProcAddress(standin, "GetAsyncKeyState")));
  ASSERT_TRUE(get_state && key_state);
  EXPECT_EQ(key_state('Q'), 0x7777);  // the library's own answer, before the jump

  StandinSystem system(path);
  std::vector<std::string> logs;
  InlineHold held = hold_inline(system, [&](std::string_view s) { logs.emplace_back(s); });
  EXPECT_TRUE(held.keyboard);
  EXPECT_TRUE(held.xinput);
  EXPECT_EQ(logs, std::vector<std::string>{
                      "game input held while the list is open: GetAsyncKeyState, XInputGetState (xinput1_4) at the start"});
  // The system copy's path: SystemRoot and System32.
  ASSERT_GE(system.loads.size(), 2u);
  EXPECT_TRUE(system.loads[1].ends_with("\\System32\\xinput1_4.dll")) << system.loads[1];

  StandinPadState* pad = standin_pad_state();
  ASSERT_NE(pad, nullptr);
  *pad = StandinPadState{1, 41, 0x1000 | 0x0400 | 0x0008, 255, 128, -32768, 32767, 100, -100};

  struct Case {
    bool held, bypassed;
  };
  for (Case c : {Case{false, false}, Case{true, true}, Case{true, false}}) {
    SCOPED_TRACE(testing::Message() << "held " << c.held << " bypassed " << c.bypassed);
    publish_input_hold_flag(c.held);
    mark_input_bypass_thread(c.bypassed ? this_thread_system_id() : 0);
    const bool hidden = c.held && !c.bypassed;

    // Through the jump to the detour, which asks the extended read (ordinal 100) of the library.
    XInputPadState s{};
    ASSERT_EQ(get_state(0, &s), 0u);
    EXPECT_EQ(s.packet, 41u);
    EXPECT_EQ(s.buttons, hidden ? 0 : 0x1000 | 0x0008);  // never the Guide button
    EXPECT_EQ(s.left_trigger, hidden ? 0 : 255);
    EXPECT_EQ(s.left_x, hidden ? 0 : -32768);
    EXPECT_EQ(get_state(1, &s), 1167u);

    // Through the jump to the system's own key state.
    press('Q', true);
    EXPECT_EQ((key_state('Q') & 0x8000) != 0, !hidden);
    press('Q', false);
    EXPECT_EQ(key_state('Q') & 0x8000, 0);

    // Any other thread is the game's.
    std::thread([&] {
      XInputPadState t{};
      get_state(0, &t);
      EXPECT_EQ(t.buttons, c.held ? 0 : 0x1000 | 0x0008);
    }).join();
  }
  publish_input_hold_flag(false);
  mark_input_bypass_thread(0);
}

}  // namespace
}  // namespace ach
