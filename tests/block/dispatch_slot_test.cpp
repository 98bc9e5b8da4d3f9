/*
 * Checks how the pointer slot behind a function is found, using a small fake code image. The slot
 * comes from the function's own jump stub or, when the function has a body instead, from the stubs
 * 16 bytes before and after it. Each case fills a fresh image, and anything ambiguous must give no
 * slot.
 */
#include "block/dispatch_slot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ach {
namespace {

constexpr uint64_t kBase = 0x180001000;

// The image loaded at kBase; only its first 0x200 bytes can be read.
struct Code : ImageReader {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(0x200, 0xCC);
  bool read_into(uint32_t rva, std::span<uint8_t> out) const override {
    // Widened to 64 bits, because an rva near UINT32_MAX plus the size would wrap round to a small
    // number and pass.
    if (uint64_t{rva} + out.size() > bytes.size()) return false;
    std::memcpy(out.data(), &bytes[rva], out.size());
    return true;
  }
  // A `jmp [rip+disp32]` at `at` through `slot`.
  void stub(uint64_t at, uint64_t slot) {
    // The displacement counts from the end of the 7-byte instruction: a stub at 0x180001100 for
    // slot 0x180050088 stores 0x4EF81. A slot below the code gives a negative distance, kept in
    // two's complement.
    const auto d = static_cast<uint32_t>(static_cast<int64_t>(slot) - static_cast<int64_t>(at + 7));
    const uint8_t b[7] = {0x48, 0xFF, 0x25, uint8_t(d), uint8_t(d >> 8), uint8_t(d >> 16), uint8_t(d >> 24)};
    std::memcpy(&bytes[at - kBase], b, 7);
  }
  void body(uint64_t at) {
    // Begins with 0x48 as the stub does, so looking at the first byte alone would mistake it for
    // one.
    const uint8_t b[7] = {0x48, 0x89, 0x5C, 0x24, 0x08, 0x57, 0x48};
    std::memcpy(&bytes[at - kBase], b, 7);
  }
};

TEST(DispatchSlot, OwnStubOrTheSlotBetweenBothNeighbours) {
  const uint64_t f = kBase + 0x100;
  struct Case {
    const char* what;
    void (*setup)(Code&, uint64_t f);
    std::optional<uint64_t> slot;
  };
  constexpr uint64_t kTable = 0x180050000, kBelow = 0x17FFF0000;
  const Case cases[] = {
      {"own stub, table above", [](Code& c, uint64_t f) { c.stub(f, kTable + 0x88); }, kTable + 0x88},
      {"own stub, table below", [](Code& c, uint64_t f) { c.stub(f, kBelow); }, kBelow},
      {"neighbours 16 apart",
       [](Code& c, uint64_t f) {
         c.body(f);
         // Slots 0x80 and 0x90 leave room for exactly one 8-byte slot between them, 0x88.
         c.stub(f - 16, kTable + 0x80);
         c.stub(f + 16, kTable + 0x90);
       },
       kTable + 0x88},
      {"neighbours 8 apart",
       [](Code& c, uint64_t f) {
         c.body(f);
         c.stub(f - 16, kTable + 0x80);
         // These slots are adjacent, so none is left for the function in the middle.
         c.stub(f + 16, kTable + 0x88);
       },
       std::nullopt},
      {"neighbours in reverse order",
       [](Code& c, uint64_t f) {
         c.body(f);
         c.stub(f - 16, kTable + 0x90);
         c.stub(f + 16, kTable + 0x80);
       },
       std::nullopt},
      {"only the one before",
       [](Code& c, uint64_t f) {
         c.body(f);
         c.stub(f - 16, kTable + 0x80);
       },
       std::nullopt},
      {"a body among bodies", [](Code& c, uint64_t f) { c.body(f); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Code code;
    c.setup(code, f);
    EXPECT_EQ(find_dispatch_slot(code, kBase, static_cast<uint32_t>(f - kBase)), c.slot);
  }
  // At the edge of what can be read: nothing, and no read past it.
  Code code;
  // Seven bytes from 0x1FC would end at 0x203, past the 0x200 readable ones. At rva 8 there is no
  // room for a neighbour 16 bytes earlier.
  EXPECT_EQ(find_dispatch_slot(code, kBase, 0x1FC), std::nullopt);
  EXPECT_EQ(find_dispatch_slot(code, kBase, 8), std::nullopt);
  EXPECT_EQ(stub_slot(code, kBase, UINT32_MAX - 3), std::nullopt);
}

}  // namespace
}  // namespace ach
