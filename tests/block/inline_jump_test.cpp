#include "block/inline_jump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ach {
namespace {

constexpr uint64_t kBase = 0x7FFE00010000;

// One page of code at kBase followed by one more page whose kind a test chooses; every call on it
// is journalled in order.
struct FakeCode : CodeMemory {
  // The 0xCC fill makes stray writes show up, since neither the prologue nor the test jumps
  // contain that byte.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(0x2000, 0xCC);
  MemoryFacts first{true, true, false, kBase};
  MemoryFacts second{true, true, false, kBase};
  bool protect_ok = true;
  bool readable = true;
  std::vector<std::string> journal;

  MemoryFacts query(uint64_t a) override {
    if (a < kBase || a >= kBase + bytes.size()) return {};
    return a - kBase < 0x1000 ? first : second;
  }
  bool read(uint64_t a, std::span<uint8_t> out) override {
    if (!readable || a < kBase || a + out.size() > kBase + bytes.size()) return false;
    std::memcpy(out.data(), &bytes[a - kBase], out.size());
    return true;
  }
  std::optional<uint32_t> make_writable(uint64_t a, std::size_t n) override {
    journal.push_back("protect " + std::to_string(a - kBase) + " " + std::to_string(n));
    if (!protect_ok) return std::nullopt;
    return 0x20;  // PAGE_EXECUTE_READ
  }
  void restore_protection(uint64_t a, std::size_t n, uint32_t prot) override {
    journal.push_back("restore " + std::to_string(a - kBase) + " " + std::to_string(n) + " " + std::to_string(prot));
  }
  void store_pair(uint64_t a, uint8_t x, uint8_t y) override {
    char b[32];
    std::snprintf(b, sizeof b, "pair %u %02X %02X", unsigned(a - kBase), x, y);
    journal.push_back(b);
    bytes[a - kBase] = x;
    bytes[a - kBase + 1] = y;
  }
  void write(uint64_t a, std::span<const uint8_t> w) override {
    journal.push_back("write " + std::to_string(a - kBase) + " " + std::to_string(w.size()));
    std::memcpy(&bytes[a - kBase], w.data(), w.size());
  }
  void flush(uint64_t a, std::size_t n) override {
    journal.push_back("flush " + std::to_string(a - kBase) + " " + std::to_string(n));
  }
  // The other threads: where each stands when stopped, and where it goes on.
  std::vector<uint64_t> threads;
  bool stop_ok = true;
  bool move_ok = true;
  std::optional<std::span<const uint64_t>> stop_other_threads() override {
    journal.push_back("stop");
    if (!stop_ok) return std::nullopt;
    return std::span<const uint64_t>(threads);
  }
  bool move_stopped_thread(std::size_t i, uint64_t to) override {
    journal.push_back("move " + std::to_string(i));
    if (!move_ok) return false;
    threads[i] = to;
    return true;
  }
  void resume_threads() override { journal.push_back("resume"); }
  void put(uint64_t at, std::vector<uint8_t> b) {
    for (std::size_t i = 0; i < b.size() && at - kBase + i < bytes.size(); ++i) bytes[at - kBase + i] = b[i];
  }
};

// Twelve bytes, exactly as long as the jump, so the jump replaces all of them.
const std::vector<uint8_t> kSaveRbx = {0x48, 0x89, 0x5C, 0x24, 0x08, 0x57, 0x48, 0x83, 0xEC, 0x20, 0x8B, 0xD9};

TEST(InlineJump, WrittenBehindASelfJumpOverTheExpectedPrologue) {
  FakeCode code;
  const uint64_t target = kBase + 0x100;
  code.put(target, kSaveRbx);
  const uint64_t detour = 0x0000'7FF6'1234'5678;
  ASSERT_TRUE(write_inline_jump(code, target, detour));
  const std::vector<uint8_t> expected = {0x48, 0xB8, 0x78, 0x56, 0x34, 0x12, 0xF6, 0x7F, 0x00, 0x00, 0xFF, 0xE0};
  EXPECT_EQ(std::vector<uint8_t>(code.bytes.begin() + 0x100, code.bytes.begin() + 0x10C), expected);
  // A thread arriving mid-write spins on EB FE until the last two-byte store releases it.
  EXPECT_EQ(code.journal,
            (std::vector<std::string>{"protect 256 12", "stop", "pair 256 EB FE", "write 258 10", "pair 256 48 B8",
                                      "restore 256 12 32", "flush 256 12", "resume"}));
  EXPECT_EQ(code.bytes[0x10C], 0xCC);  // nothing past the 12 bytes
}

// The other threads are stopped while the bytes change. One stopped inside them would resume in the
// middle of the jump: right after the saved rbx it goes on at the detour's start (the same place
// for it); anywhere else nothing is written. Threads outside the bytes, or at their first, stay.
TEST(InlineJump, AThreadStoppedInsideTheBytesIsMovedOrKeepsTheFunctionAsItIs) {
  const uint64_t target = kBase + 0x100;
  const uint64_t detour = 0x0000'7FF6'1234'5678;
  struct Case {
    const char* what;
    std::vector<uint64_t> threads;
    bool move_ok;
    bool written;
    std::vector<uint64_t> after;
  } cases[] = {
      {"none inside", {target - 1, target, target + 12, 0x1000}, true, true, {target - 1, target, target + 12, 0x1000}},
      {"one after the saved rbx", {0x1000, target + 5}, true, true, {0x1000, detour}},
      {"one whose move fails", {target + 5}, false, false, {target + 5}},
      {"one in the saving instruction", {target + 5, target + 2}, true, false, {target + 5, target + 2}},
      {"one at the jump's last byte", {target + 11}, true, false, {target + 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeCode code;
    code.put(target, kSaveRbx);
    code.threads = c.threads;
    code.move_ok = c.move_ok;
    const std::vector<uint8_t> before = code.bytes;
    EXPECT_EQ(write_inline_jump(code, target, detour), c.written);
    EXPECT_EQ(code.threads, c.after);
    if (c.written) {
      EXPECT_EQ(code.bytes[0x100], 0x48);
    } else {
      EXPECT_EQ(code.bytes, before);
    }
    // Stopped first, running again last, the protection back before that.
    ASSERT_GE(code.journal.size(), 4u);
    EXPECT_EQ(code.journal[1], "stop");
    EXPECT_EQ(code.journal.back(), "resume");
    EXPECT_EQ(code.journal[code.journal.size() - 3], "restore 256 12 32");
  }
}

TEST(InlineJump, RefusedWithoutTheExpectedStartOrOnMemoryThatIsNotPlainCode) {
  struct Case {
    const char* what;
    std::vector<uint8_t> start;
    uint64_t offset;
    void (*setup)(FakeCode&);
  };
  const Case cases[] = {
      {"Wine's lea rsp prologue", {0x48, 0x8D, 0xA4, 0x24, 0x00, 0x00, 0x00, 0x00}, 0x100, nullptr},
      {"saves rbx at another offset", {0x48, 0x89, 0x5C, 0x24, 0x10}, 0x100, nullptr},
      {"a hot-patch pad", {0x8B, 0xFF, 0x55, 0x8B, 0xEC}, 0x100, nullptr},
      {"already a jump", {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0}, 0x100, nullptr},
      {"not committed", kSaveRbx, 0x100, [](FakeCode& c) { c.first.committed = false; }},
      {"not executable", kSaveRbx, 0x100, [](FakeCode& c) { c.first.executable = false; }},
      {"guard page", kSaveRbx, 0x100, [](FakeCode& c) { c.first.guard = true; }},
      {"last bytes in a data page", kSaveRbx, 0xFF8, [](FakeCode& c) { c.second.executable = false; }},
      {"last bytes past the memory", kSaveRbx, 0x1FF8, nullptr},
      {"unreadable", kSaveRbx, 0x100, [](FakeCode& c) { c.readable = false; }},
      {"protection cannot change", kSaveRbx, 0x100, [](FakeCode& c) { c.protect_ok = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeCode code;
    code.put(kBase + c.offset, c.start);
    if (c.setup) c.setup(code);
    const std::vector<uint8_t> before = code.bytes;
    EXPECT_FALSE(write_inline_jump(code, kBase + c.offset, 0x1122334455667788));
    EXPECT_EQ(code.bytes, before);
    for (const std::string& step : code.journal) EXPECT_EQ(step.rfind("protect", 0), 0u) << step;
  }
  FakeCode unstoppable;
  unstoppable.put(kBase + 0x100, kSaveRbx);
  unstoppable.stop_ok = false;
  const std::vector<uint8_t> before = unstoppable.bytes;
  EXPECT_FALSE(write_inline_jump(unstoppable, kBase + 0x100, 0x1234));
  EXPECT_EQ(unstoppable.bytes, before);
  EXPECT_EQ(unstoppable.journal, (std::vector<std::string>{"protect 256 12", "stop", "restore 256 12 32"}));
  FakeCode code;
  EXPECT_FALSE(write_inline_jump(code, 0, 0x1234));
  EXPECT_FALSE(write_inline_jump(code, UINT64_MAX - 4, 0x1234));
}

}  // namespace
}  // namespace ach
