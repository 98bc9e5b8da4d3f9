// The inline jump in this process's own memory: written over a function with the expected
// prologue (and the function's bytes put back by the test afterwards), refused on Wine's system
// functions, whose code begins otherwise.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>

#include "block/hold_detours.h"
#include "block/inline_jump.h"
#include "block/input_hold_win.h"

namespace ach {
namespace {

int __attribute__((ms_abi)) seven_detour() { return 42; }

// A function of our own in a page of its own, beginning with the prologue the jump is made for:
// mov [rsp+8], rbx; mov eax, 7; mov rbx, [rsp+8]; ret
class InlineJumpInProcess : public ::testing::Test {
 protected:
  using Fn = int(__attribute__((ms_abi)) *)();
  static constexpr std::array<uint8_t, 16> kSeven = {0x48, 0x89, 0x5C, 0x24, 0x08, 0xB8, 0x07, 0x00,
                                                     0x00, 0x00, 0x48, 0x8B, 0x5C, 0x24, 0x08, 0xC3};

  void SetUp() override {
    page_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(page_, nullptr);
    std::memcpy(page_, kSeven.data(), kSeven.size());
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(page_, 4096, PAGE_EXECUTE_READ, &old));
  }
  void TearDown() override {
    if (page_) VirtualFree(page_, 0, MEM_RELEASE);
  }
  Fn fn() const { return reinterpret_cast<Fn>(page_); }
  uint64_t target() const { return reinterpret_cast<uintptr_t>(page_); }
  // Puts the function's own bytes back (the overlay itself never undoes a jump), leaving the page
  // with the protection `protect`.
  void restore(DWORD protect) {
    DWORD old = 0;
    VirtualProtect(page_, 4096, PAGE_EXECUTE_READWRITE, &old);
    std::memcpy(page_, kSeven.data(), kSeven.size());
    if (protect != PAGE_EXECUTE_READWRITE) VirtualProtect(page_, 4096, protect, &old);
    FlushInstructionCache(GetCurrentProcess(), page_, kSeven.size());
  }

  uint8_t* page_ = nullptr;
};

TEST_F(InlineJumpInProcess, WrittenOverTheExpectedPrologueAndUndoneByTheTest) {
  ASSERT_EQ(fn()(), 7);

  ASSERT_TRUE(write_inline_jump_here(target(), reinterpret_cast<uintptr_t>(&seven_detour)));
  EXPECT_EQ(fn()(), 42);
  const auto jump = inline_jump_bytes(reinterpret_cast<uintptr_t>(&seven_detour));
  EXPECT_EQ(std::memcmp(page_, jump.data(), jump.size()), 0);
  // Protection is back to what it was.
  MEMORY_BASIC_INFORMATION m{};
  VirtualQuery(page_, &m, sizeof m);
  EXPECT_EQ(m.Protect, static_cast<DWORD>(PAGE_EXECUTE_READ));

  // Undone here: the function is whole again.
  restore(PAGE_EXECUTE_READWRITE);
  EXPECT_EQ(fn()(), 7);
  // A second jump over code that is no longer the prologue's is refused.
  std::memcpy(page_, jump.data(), jump.size());
  EXPECT_FALSE(write_inline_jump_here(target(), 0x1234));
}

// A thread that keeps calling the function while the jump is written, over and over: it is stopped
// during each write and never runs half-written bytes; every call gives the function's answer or
// the detour's. A write refused because the thread stood inside the bytes is tried again.
TEST_F(InlineJumpInProcess, WrittenWhileAnotherThreadKeepsCallingTheFunction) {
  const Fn fn = this->fn();
  std::atomic<bool> stop{false}, pause{false}, paused{false};
  std::atomic<long> calls{0}, wrong{0}, sevens{0}, detoured{0};
  std::thread caller([&] {
    while (!stop.load()) {
      if (pause.load()) {
        paused = true;
        while (pause.load() && !stop.load()) std::this_thread::yield();
        paused = false;
        continue;
      }
      const int r = fn();
      calls.fetch_add(1);
      if (r == 7) {
        sevens.fetch_add(1);
      } else if (r == 42) {
        detoured.fetch_add(1);
      } else {
        wrong.fetch_add(1);
      }
    }
  });
  int written = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    while (calls.load() < 20 * (round + 1)) std::this_thread::yield();  // the caller is busy in the function
    if (!write_inline_jump_here(target(), reinterpret_cast<uintptr_t>(&seven_detour))) {
      ++refused;
      continue;
    }
    ++written;
    // Undone by the test while the caller waits outside the function.
    pause = true;
    while (!paused.load()) std::this_thread::yield();
    restore(PAGE_EXECUTE_READ);
    pause = false;
  }
  stop = true;
  caller.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(written, 200) << refused << " refused";
  EXPECT_GT(sevens.load(), 0);
  EXPECT_GT(detoured.load(), 0);
}

TEST(InlineJumpOnSystem, RefusedOnWinesSystemFunctionsAndNothingWritten) {
  HMODULE user32 = LoadLibraryW(L"user32.dll");
  HMODULE xinput = LoadLibraryW(L"C:\\windows\\system32\\xinput1_4.dll");
  ASSERT_TRUE(user32 && xinput);
  for (auto [module, name] : {std::pair{user32, "GetAsyncKeyState"}, std::pair{xinput, "XInputGetState"}}) {
    SCOPED_TRACE(name);
    auto* fn = reinterpret_cast<uint8_t*>(GetProcAddress(module, name));
    ASSERT_NE(fn, nullptr);
    std::array<uint8_t, 16> before{};
    std::memcpy(before.data(), fn, before.size());
    ASSERT_NE(std::memcmp(fn, kInlineJumpPrologue.data(), kInlineJumpPrologue.size()), 0)
        << "this Wine's function begins with the prologue the jump is made for";
    EXPECT_FALSE(write_inline_jump_here(reinterpret_cast<uintptr_t>(fn), code_address(&keyboard_inline_detour)));
    EXPECT_EQ(std::memcmp(fn, before.data(), before.size()), 0);
  }
}

}  // namespace
}  // namespace ach
