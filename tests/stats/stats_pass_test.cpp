// The stats pass over memory laid out by hand: which tables are found, which entries are read, and
// that broken or hostile memory gives nothing without reading outside the region.
#include "stats/stats_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "../../tools/standin/stats_tables.h"
#include "stats/goals.h"

namespace ach {
namespace {

using standin::BlockWriter;
using standin::StatsTables;

constexpr uint64_t kBase = 0x00007FF612340000;

std::span<const uint32_t> wanted() { return wanted_stat_keys(); }

// The first n wanted keys at distinct percentages.
StatsTables wanted_values(size_t n) {
  StatsTables t;
  for (size_t i = 0; i < n; ++i) t.values.push_back({wanted_stat_keys()[i], static_cast<float>(i) * 2.5f + 0.25f});
  return t;
}

struct Memory {
  std::vector<uint8_t> bytes;
  uint64_t base;
  explicit Memory(size_t size = 64 * 1024, uint64_t b = kBase) : bytes(size, 0), base(b) {}
  uint64_t lay_out(const StatsTables& t, uint64_t offset = 1024) {
    return standin::lay_out_stats_tables(bytes, base, offset, t);
  }
  std::optional<StatsSnapshot> decode() const { return decode_stats_region(bytes, base, wanted()); }
  uint32_t word(uint64_t off) const {
    uint32_t v;
    std::memcpy(&v, bytes.data() + off, 4);
    return v;
  }
  void set(uint64_t off, uint32_t v) { std::memcpy(bytes.data() + off, &v, 4); }
  // Header offsets in address order: key block, marker block, A, B, C, D, then the time chain.
  std::vector<uint64_t> headers() const {
    std::vector<uint64_t> out;
    for (uint64_t off = (16 - base % 16) % 16; off + 16 <= bytes.size(); off += 16)
      if (word(off) == static_cast<uint32_t>(base + off) && word(off + 4) > 7) out.push_back(off);
    return out;
  }
};

enum Header { kKey, kMarker, kA, kB, kC, kD, kTimeA, kTimeB, kTimeC, kTimeD };

std::map<uint32_t, float> sorted(const StatsSnapshot& s) { return {s.values.begin(), s.values.end()}; }

TEST(StatsPass, ReadsEveryKeyOfTheTablesWithThePlayTime) {
  Memory mem;
  StatsTables t = wanted_values(35);
  t.values.push_back({0, 57.25f});        // the live share
  t.values.push_back({0x12345678, 9.5f});  // a key the checklist does not want
  t.other_keys = {0xCAFEF00D};
  t.total = 3'600'000 * 41 + 60'000 * 7;
  t.jason = 1;
  t.lucia = 0;
  t.together = 0x7FFFFFFFFFFFFFFF;
  ASSERT_NE(mem.lay_out(t), 0u);

  auto snap = mem.decode();
  ASSERT_TRUE(snap);
  std::map<uint32_t, float> expected(t.values.begin(), t.values.end());
  EXPECT_EQ(sorted(*snap), expected);
  EXPECT_EQ(snap->line_count(), 37u);
  EXPECT_EQ(snap->play_time.total, t.total);
  EXPECT_EQ(snap->play_time.jason, 1u);
  EXPECT_EQ(snap->play_time.lucia, 0u);
  EXPECT_EQ(snap->play_time.together, 0x7FFFFFFFFFFFFFFFu);
}

TEST(StatsPass, AMapIsAcceptedWithHalfTheWantedKeysRoundedDown) {
  struct Case {
    size_t wanted_keys;
    size_t other_keys;
    bool accepted;
  } cases[] = {{35, 0, true}, {17, 0, true}, {17, 30, true}, {16, 0, false}, {16, 40, false}, {0, 35, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wanted_keys << " wanted, " << c.other_keys << " others");
    Memory mem;
    StatsTables t = wanted_values(c.wanted_keys);
    for (size_t i = 0; i < c.other_keys; ++i) t.values.push_back({0x10000u + static_cast<uint32_t>(i), 1.0f});
    ASSERT_NE(mem.lay_out(t), 0u);
    auto snap = mem.decode();
    ASSERT_EQ(snap.has_value(), c.accepted);
    if (snap) {
      EXPECT_EQ(snap->line_count(), c.wanted_keys + c.other_keys);
    }
  }
}

TEST(StatsPass, PercentagesOutside0To100Point5AreSkipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float stored;
    std::optional<float> read;
  } cases[] = {{0.0f, 0.0f},       {100.5f, 100.5f},     {100.0f, 100.0f}, {1e-40f, 1e-40f},
               {-0.0f, 0.0f},      {100.6f, std::nullopt}, {-0.01f, std::nullopt}, {-100.0f, std::nullopt},
               {nan, std::nullopt}, {inf, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Memory mem;
    StatsTables t = wanted_values(17);
    t.values.push_back({wanted_stat_keys()[20], c.stored});
    ASSERT_NE(mem.lay_out(t), 0u);
    auto snap = mem.decode();
    ASSERT_TRUE(snap);
    auto it = snap->values.find(wanted_stat_keys()[20]);
    ASSERT_EQ(it != snap->values.end(), c.read.has_value());
    if (c.read) {
      EXPECT_EQ(it->second, *c.read);
      EXPECT_FALSE(std::signbit(it->second));
    }
  }
}

TEST(StatsPass, BrokenTablesGiveNothing) {
  struct Case {
    const char* what;
    void (*spoil)(Memory&, const std::vector<uint64_t>&);
  } cases[] = {
      {"no first marker", [](Memory& m, const std::vector<uint64_t>& h) { m.set(h[kMarker] + 16 + 4 * 5, 0); }},
      {"B of another size", [](Memory& m, const std::vector<uint64_t>& h) { m.set(h[kB] + 4, m.word(h[kB] + 4) + 4); }},
      {"C not a block", [](Memory& m, const std::vector<uint64_t>& h) { m.set(h[kC], 0); }},
      {"D of another size", [](Memory& m, const std::vector<uint64_t>& h) { m.set(h[kD] + 4, m.word(h[kD] + 4) - 4); }},
      {"A's size not whole words", [](Memory& m, const std::vector<uint64_t>& h) { m.set(h[kA] + 4, m.word(h[kA] + 4) + 2); }},
      {"every C entry set", [](Memory& m, const std::vector<uint64_t>& h) {
         for (uint64_t i = 0; i < 17; ++i) m.set(h[kC] + 16 + 4 * i, 1);
       }},
      {"key indexes past the key block", [](Memory& m, const std::vector<uint64_t>& h) {
         for (uint64_t i = 0; i < 17; ++i) m.set(h[kB] + 16 + 4 * i, 5000 + static_cast<uint32_t>(i));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Memory mem;
    ASSERT_NE(mem.lay_out(wanted_values(17)), 0u);
    auto h = mem.headers();
    ASSERT_EQ(h.size(), 6u);
    ASSERT_TRUE(mem.decode());
    c.spoil(mem, h);
    EXPECT_FALSE(mem.decode());
  }
}

// A hand-made layout: a key block, a marker block and value chains placed where the test says.
struct Layout {
  explicit Layout(size_t size = 64 * 1024) : mem(size), w(mem.bytes, mem.base) {}
  Memory mem;
  BlockWriter w;
  uint64_t at = 256;
  uint64_t block(std::vector<uint32_t> words, uint64_t gap = 256) {
    const uint64_t header = w.align(at);
    at = w.block(at, words) + gap;
    return header;
  }
  void keys() {
    std::vector<uint32_t> k{0};
    k.insert(k.end(), wanted_stat_keys().begin(), wanted_stat_keys().end());
    block(k);
  }
  void marker_block(uint32_t index) {
    std::vector<uint32_t> q(16, 0);
    q[index] = standin::kFirstMarker;
    block(q);
  }
  // A value chain with `entries` wanted keys (key indexes from `first`) at `value`, the blocks
  // `spacing` bytes apart (past the first aligned offset).
  void chain(uint32_t marker, uint32_t entries, uint32_t first, float value, uint64_t spacing = 0) {
    std::vector<uint32_t> a(entries, marker), b(entries), c(entries, 0), d(entries, standin::float_word(value));
    for (uint32_t i = 0; i < entries; ++i) b[i] = 1 + first + i;
    block(a, spacing);
    block(b, spacing);
    block(c, spacing);
    block(d);
  }
};

TEST(StatsPass, ChainMembersLieAtMost128BytesPastTheEndOfTheLast) {
  struct Case {
    uint64_t spacing;
    bool found;
  } cases[] = {{0, true}, {120, true}, {136, true}, {137, false}, {200, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spacing);
    Layout l;
    l.keys();
    l.marker_block(2);
    // 18 entries: a size of 80, so the bound data + 80 + 128 is an aligned address, reached by a
    // gap of 136 after the 72 bytes of entries.
    l.chain(2, 18, 0, 10.0f, c.spacing);
    EXPECT_EQ(l.mem.decode().has_value(), c.found);
  }
}

TEST(StatsPass, TheMapWithMoreEntriesWinsAndTheEarlierAmongEquals) {
  {
    Layout l;
    l.keys();
    l.marker_block(3);
    l.chain(3, 20, 0, 10.0f);
    l.chain(3, 25, 5, 20.0f);  // more entries, later
    l.chain(3, 25, 10, 30.0f);  // as many, later still
    auto snap = l.mem.decode();
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->line_count(), 25u);
    EXPECT_EQ(snap->values.at(wanted_stat_keys()[5]), 20.0f);
    EXPECT_FALSE(snap->values.count(wanted_stat_keys()[4]));
  }
  {
    // The marker index picks the chain's entries; a chain of another kind is no map.
    Layout l;
    l.keys();
    l.marker_block(4);
    l.chain(3, 30, 0, 10.0f);
    l.chain(4, 18, 0, 40.0f);
    auto snap = l.mem.decode();
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->line_count(), 18u);
    EXPECT_EQ(snap->values.at(wanted_stat_keys()[0]), 40.0f);
  }
}

TEST(StatsPass, ALaterEntryForTheSameKeyReplacesTheEarlierValue) {
  Layout l;
  l.keys();
  l.marker_block(1);
  std::vector<uint32_t> a(19, 1), b(19), c(19, 0), d(19);
  for (uint32_t i = 0; i < 18; ++i) {
    b[i] = 1 + i;
    d[i] = standin::float_word(1.0f);
  }
  b[18] = 1;  // the first key again
  d[18] = standin::float_word(77.0f);
  for (auto* words : {&a, &b, &c, &d}) l.block(*words, 0);
  auto snap = l.mem.decode();
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->line_count(), 18u);
  EXPECT_EQ(snap->values.at(wanted_stat_keys()[0]), 77.0f);
}

TEST(StatsPass, TheKeyBlockIsTheOneWithMostWantedKeysTheLaterAmongEquals) {
  // A decoy key block before the real one, with the same number of wanted keys in another order:
  // the later one is taken, so B's indexes name the keys of the second.
  Layout l;
  std::vector<uint32_t> decoy{0};
  decoy.insert(decoy.end(), wanted_stat_keys().rbegin(), wanted_stat_keys().rend());
  l.block(decoy);
  l.keys();
  l.marker_block(2);
  l.chain(2, 20, 0, 12.0f);
  auto snap = l.mem.decode();
  ASSERT_TRUE(snap);
  for (size_t i = 0; i < 20; ++i) EXPECT_TRUE(snap->values.count(wanted_stat_keys()[i])) << i;

  // One more wanted key in the earlier block makes it the key block.
  Layout m;
  std::vector<uint32_t> more{0};
  more.insert(more.end(), wanted_stat_keys().rbegin(), wanted_stat_keys().rend());
  more.push_back(wanted_stat_keys()[0]);  // a key that occurs twice counts twice
  m.block(more);
  m.keys();
  m.marker_block(2);
  m.chain(2, 20, 0, 12.0f);
  auto other = m.mem.decode();
  ASSERT_TRUE(other);
  for (size_t i = 0; i < 20; ++i) EXPECT_TRUE(other->values.count(wanted_stat_keys()[34 - i])) << i;
}

TEST(StatsPass, BlocksAreSearchedOver8192WordsAndIndexedOverTheirWholeCount) {
  const auto& keys = wanted_stat_keys();
  // The wanted keys at 1..35 and again at 8300..8334 of a key block that fits.
  auto big_key_block = [&] {
    std::vector<uint32_t> k(9000, 0);
    for (size_t i = 0; i < keys.size(); ++i) k[1 + i] = k[8300 + i] = keys[i];
    return k;
  };
  for (auto [index, found] : {std::pair{8191u, true}, std::pair{8192u, false}}) {
    SCOPED_TRACE(index);
    Layout l(256 * 1024);
    l.keys();
    std::vector<uint32_t> q(9000, 0);
    q[index] = standin::kFirstMarker;
    l.block(q);
    l.chain(index, 18, 0, 10.0f);
    EXPECT_EQ(l.mem.decode().has_value(), found);
  }
  {
    // A fitting key block is indexed over all its words.
    Layout l(256 * 1024);
    l.block(big_key_block());
    l.marker_block(2);
    l.chain(2, 20, 8299, 10.0f);
    auto snap = l.mem.decode();
    ASSERT_TRUE(snap);
    for (size_t i = 0; i < 20; ++i) EXPECT_TRUE(snap->values.count(keys[i])) << i;
  }
  {
    // Its keys past word 8192 do not count when the key block is chosen: a later block with 36
    // wanted keys in its window is the key block.
    Layout l(256 * 1024);
    l.block(big_key_block());
    std::vector<uint32_t> later{0};
    later.insert(later.end(), keys.rbegin(), keys.rend());
    later.push_back(keys[0]);
    l.block(later);
    l.marker_block(2);
    l.chain(2, 20, 0, 10.0f);
    auto snap = l.mem.decode();
    ASSERT_TRUE(snap);
    for (size_t i = 0; i < 20; ++i) EXPECT_TRUE(snap->values.count(keys[34 - i])) << i;
  }
  for (auto [first, found] : {std::pair{0u, true}, std::pair{8299u, false}}) {
    // A key block running past the region's end counts 8192 words at most.
    SCOPED_TRACE(first);
    Layout l(256 * 1024);
    l.marker_block(2);
    l.chain(2, 20, first, 10.0f);
    const uint64_t header = l.block(big_key_block(), 0);
    l.mem.set(header + 4, 1u << 30);
    l.mem.bytes.resize(header + 16 + 4 * 9000);
    EXPECT_EQ(l.mem.decode().has_value(), found);
  }
}

TEST(StatsPass, PlayTimeCountersByCodeFirstValueWinsNegativeSkipped) {
  Memory mem;
  StatsTables t = wanted_values(20);
  t.total = 5;
  t.lucia = -7;  // negative: stays empty
  t.together = 11;
  ASSERT_NE(mem.lay_out(t), 0u);
  auto snap = mem.decode();
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->play_time.total, 5u);
  EXPECT_EQ(snap->play_time.jason, std::nullopt);
  EXPECT_EQ(snap->play_time.lucia, std::nullopt);
  EXPECT_EQ(snap->play_time.together, 11u);

  // Without the second marker the values stay and the play time is empty.
  auto h = mem.headers();
  ASSERT_EQ(h.size(), 10u);
  mem.set(h[kMarker] + 16 + 4 * t.time_marker_index, 0);
  auto untimed = mem.decode();
  ASSERT_TRUE(untimed);
  EXPECT_EQ(untimed->line_count(), 20u);
  EXPECT_EQ(untimed->play_time, PlayTime{});
}

TEST(StatsPass, ThePlayTimeValuesMustHoldTwoWordsPerEntry) {
  // D' holds 2 words per counter; it must hold 2 × max(count, 2) − 2 to 3 × count words.
  struct Case {
    int32_t size_change;
    bool read;
  } cases[] = {{0, true}, {12, true}, {16, false}, {-8, true}, {-12, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size_change);
    Memory mem;
    StatsTables t = wanted_values(20);
    t.total = 1;
    t.jason = 2;
    t.lucia = 3;
    ASSERT_NE(mem.lay_out(t), 0u);
    auto h = mem.headers();
    ASSERT_EQ(h.size(), 10u);
    // Three counters: D' holds 6 words; it must hold 4 to 9.
    mem.set(h[kTimeD] + 4, static_cast<uint32_t>(static_cast<int32_t>(mem.word(h[kTimeD] + 4)) + c.size_change));
    auto snap = mem.decode();
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->play_time.total.has_value(), c.read);
  }
}

TEST(StatsPass, BlocksRunningPastTheRegionEndAreReadOnlyWithinIt) {
  // The tables end 40 bytes before the region; a header just before the end claims 1 GiB.
  Memory mem(8 * 1024);
  StatsTables t = wanted_values(25);
  const uint64_t end = mem.lay_out(t, 2048);
  ASSERT_NE(end, 0u);
  mem.bytes.resize(end + 40);
  BlockWriter w(mem.bytes, mem.base);
  const uint64_t last = w.align(end);
  w.header(last, 1u << 30);
  w.word(last + 16, standin::kFirstMarker);
  auto snap = mem.decode();
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->line_count(), 25u);

  // Cut inside D: D no longer fits, so the chain is gone.
  mem.bytes.resize(mem.headers()[kD] + 24);
  EXPECT_FALSE(mem.decode());
}

TEST(StatsPass, ABlockFitsWhenItsSizeEndsAtTheRegionEnd) {
  // The size counts 8 bytes past the block's words: the last block needs them inside the region.
  for (uint64_t base : {kBase, kBase + 8}) {
    SCOPED_TRACE(base);
    Memory mem(16 * 1024, base);
    StatsTables t = wanted_values(22);
    t.total = 99;
    const uint64_t end = mem.lay_out(t, 16 * 1024 - 3000);
    ASSERT_NE(end, 0u);
    mem.bytes.resize(end + 8);
    auto snap = mem.decode();
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->play_time.total, 99u);
    mem.bytes.resize(end + 7);
    snap = mem.decode();
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->line_count(), 22u);
    EXPECT_EQ(snap->play_time.total, std::nullopt);
  }
}

TEST(StatsPass, AddressesCountNotOffsets) {
  // A region starting 8 bytes past a 16-byte boundary: headers sit at 16-byte addresses.
  for (uint64_t base : {kBase + 8, kBase + 4, kBase + 2, kBase + 13, uint64_t{0x100000000}}) {
    SCOPED_TRACE(base);
    Memory mem(64 * 1024, base);
    ASSERT_NE(mem.lay_out(wanted_values(30), 1001), 0u);
    auto snap = mem.decode();
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->line_count(), 30u);
  }
}

TEST(StatsPass, AnAlignedWordIsFoundWhereverItLiesAndAnUnalignedOneNever) {
  // Every length up to a few 64-byte steps, every start address modulo 4, and the word at every
  // offset: found exactly where it lies when its address is a multiple of 4, else never (nor when
  // only part of it lies in the bytes).
  const uint32_t marker = standin::kFirstMarker;
  for (uint64_t size : {0, 3, 4, 7, 63, 64, 65, 68, 127, 128, 200, 257}) {
    for (uint64_t base : {kBase, kBase + 1, kBase + 2, kBase + 3}) {
      for (uint64_t at = 0; at < size + 3; ++at) {
        std::vector<uint8_t> bytes(size + 8, 0x11);
        std::memcpy(bytes.data() + at, &marker, 4);
        const std::span<const uint8_t> view(bytes.data(), size);
        const bool aligned = (base + at) % 4 == 0 && at + 4 <= size;
        EXPECT_EQ(find_aligned_word(view, base, marker), aligned ? std::optional<uint64_t>(at) : std::nullopt)
            << "size " << size << " base+" << base - kBase << " at " << at;
      }
    }
  }
  // Of two, the first.
  std::vector<uint8_t> bytes(4096, 0);
  for (uint64_t at : {3000, 700, 1024}) std::memcpy(bytes.data() + at, &marker, 4);
  EXPECT_EQ(find_aligned_word(bytes, kBase, marker), 700u);
}

TEST(StatsPass, TheOnlyMarkerAtEitherEndOfTheRegionIsFound) {
  // The tables early in the region, their one first marker in a block of its own: at the first
  // word a block's window can hold, in the last 64 bytes at each word, and as the region's last word.
  for (uint64_t base : {kBase, kBase + 4, kBase + 8, kBase + 12}) {
    const uint64_t size = 64 * 1024;
    std::vector<uint64_t> offsets{(16 - base % 16) % 16 + 16};
    for (uint64_t at = size - 64 - base % 4; at + 4 <= size; at += 4) offsets.push_back(at);
    for (uint64_t marker_at : offsets) {
      SCOPED_TRACE(testing::Message() << "base+" << base - kBase << " marker at " << marker_at);
      Memory mem(size, base);
      ASSERT_NE(standin::lay_out_stats_tables_marker_at(mem.bytes, base, 4096, wanted_values(24), marker_at), 0u);
      auto snap = mem.decode();
      ASSERT_TRUE(snap);
      EXPECT_EQ(snap->line_count(), 24u);
      mem.set(marker_at, 0);
      EXPECT_FALSE(mem.decode());
    }
  }
}

TEST(StatsPass, EverySlotAddressingItselfEndsWithoutTables) {
  // Each 16-byte word addresses itself with a size that makes it fit, and markers and candidate
  // kinds everywhere: blocks at every slot, chains from every block.
  Memory mem(1 << 20);
  for (uint64_t off = 0; off + 16 <= mem.bytes.size(); off += 16) {
    mem.set(off, static_cast<uint32_t>(mem.base + off));
    mem.set(off + 4, 8 + 4 * 1024);
    mem.set(off + 8, standin::kFirstMarker);
    mem.set(off + 12, 2);
  }
  EXPECT_FALSE(mem.decode());
}

// Regions served from memory, with the reads recorded.
struct FakeSource : RegionSource {
  struct Entry {
    MemoryRegion region;
    std::vector<uint8_t> bytes;
    bool readable = true;
  };
  std::vector<Entry> entries;
  std::vector<uint64_t> reads;
  std::vector<MemoryRegion> regions() override {
    std::vector<MemoryRegion> out;
    for (auto& e : entries) out.push_back(e.region);
    return out;
  }
  std::optional<std::span<const uint8_t>> read(const MemoryRegion& r) override {
    reads.push_back(r.base);
    for (auto& e : entries)
      if (e.region == r && e.readable) return std::span<const uint8_t>(e.bytes);
    return std::nullopt;
  }
  Entry& add(uint64_t base, uint64_t size) {
    entries.push_back({MemoryRegion{base, size, true, true, true}, std::vector<uint8_t>(size, 0)});
    return entries.back();
  }
};

TEST(StatsPass, OnlyCommittedPrivateReadWriteRegionsOf1To128MiBAreRead) {
  const uint64_t MiB = 1 << 20;
  struct Case {
    MemoryRegion region;
    bool eligible;
  } cases[] = {
      {{0x10000000, MiB, true, true, true}, true},
      {{0x10000000, 128 * MiB, true, true, true}, true},
      {{0x10000000, MiB - 4096, true, true, true}, false},
      {{0x10000000, 128 * MiB + 4096, true, true, true}, false},
      {{0x10000000, 4 * MiB, false, true, true}, false},
      {{0x10000000, 4 * MiB, true, false, true}, false},
      {{0x10000000, 4 * MiB, true, true, false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(stats_region_eligible(c.region), c.eligible) << c.region.size;
}

TEST(StatsPass, RegionsInAddressOrderTheRememberedFirstUnreadableOnesPassedOver) {
  const uint64_t MiB = 1 << 20;
  FakeSource source;
  source.add(0x30000000, MiB);                        // tables with 20 keys
  source.add(0x10000000, 2 * MiB).readable = false;   // cannot be read
  source.add(0x20000000, MiB);                        // nothing
  source.add(0x40000000, MiB);                        // tables with 30 keys
  source.add(0x08000000, MiB / 2);                    // too small: never read
  standin::lay_out_stats_tables(source.entries[0].bytes, 0x30000000, 4096, wanted_values(20));
  standin::lay_out_stats_tables(source.entries[3].bytes, 0x40000000, 4096, wanted_values(30));

  StatsPassMemory memory;
  auto first = run_stats_pass(source, wanted(), memory);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->line_count(), 20u);
  EXPECT_EQ(source.reads, (std::vector<uint64_t>{0x10000000, 0x20000000, 0x30000000}));
  EXPECT_EQ(memory.remembered_region, 0x30000000u);

  // A later pass reads the remembered region only.
  source.reads.clear();
  ASSERT_TRUE(run_stats_pass(source, wanted(), memory));
  EXPECT_EQ(source.reads, (std::vector<uint64_t>{0x30000000}));

  // Once the tables there are gone the others are read in order again.
  std::fill(source.entries[0].bytes.begin(), source.entries[0].bytes.end(), 0);
  source.reads.clear();
  auto later = run_stats_pass(source, wanted(), memory);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->line_count(), 30u);
  EXPECT_EQ(source.reads, (std::vector<uint64_t>{0x30000000, 0x10000000, 0x20000000, 0x40000000}));
  EXPECT_EQ(memory.remembered_region, 0x40000000u);
}

}  // namespace
}  // namespace ach
