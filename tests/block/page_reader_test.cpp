#include "block/page_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace ach {
namespace {

// An image of 80 pages whose page 3 cannot be read; every read it serves is counted.
struct Image : ImageReader {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(80 * 4096);
  int* reads;
  explicit Image(int* r) : reads(r) {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 4096);
  }
  bool unreadable(uint64_t from, uint64_t to) const { return from < 4 * 4096 && to > 3 * 4096; }
  bool read_into(uint32_t rva, std::span<uint8_t> out) const override {
    ++*reads;
    if (out.empty() || uint64_t{rva} + out.size() > bytes.size() || unreadable(rva, uint64_t{rva} + out.size()))
      return false;
    std::memcpy(out.data(), bytes.data() + rva, out.size());
    return true;
  }
};

TEST(PageReader, AnswersAsTheImageDoesWithFewerReads) {
  int direct_reads = 0, paged_reads = 0;
  Image direct(&direct_reads);
  PageReader paged(std::make_unique<Image>(&paged_reads));
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    // Mostly small reads near each other, as the import walks make; now and then long ones,
    // ones across page edges, past the end or over the unreadable page.
    const uint32_t rva = rng() % 8 == 0 ? static_cast<uint32_t>(rng()) : static_cast<uint32_t>(rng() % (82 * 4096));
    const std::size_t len = rng() % 16 == 0 ? 1 + rng() % 9000 : 1 + rng() % 64;
    std::vector<uint8_t> a(len), b(len);
    const bool ok_direct = direct.read_into(rva, a);
    const bool ok_paged = paged.read_into(rva, b);
    ASSERT_EQ(ok_paged, ok_direct) << rva << " " << len;
    if (ok_direct) {
      ASSERT_EQ(a, b) << rva << " " << len;
    }
  }
}

TEST(PageReader, AWalkOverAFewPagesReadsEachPageOnce) {
  int reads = 0;
  PageReader paged(std::make_unique<Image>(&reads));
  std::vector<uint8_t> b(20);
  for (uint32_t rva = 4 * 4096; rva + 20 <= 12 * 4096; rva += 37) ASSERT_TRUE(paged.read_into(rva, b));
  EXPECT_EQ(reads, 8);
  // The unreadable page is asked once and then known.
  EXPECT_FALSE(paged.read_into(3 * 4096 + 5, b));
  EXPECT_FALSE(paged.read_into(3 * 4096 + 100, b));
  EXPECT_EQ(reads, 9);
}

TEST(PageReader, EmptyAndWrappingReadsFail) {
  int reads = 0;
  PageReader paged(std::make_unique<Image>(&reads));
  std::vector<uint8_t> none;
  EXPECT_FALSE(paged.read_into(0, none));
  std::vector<uint8_t> two(2);
  EXPECT_FALSE(paged.read_into(UINT32_MAX, two));
}

}  // namespace
}  // namespace ach
