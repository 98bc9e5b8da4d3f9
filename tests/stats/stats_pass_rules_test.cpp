// The stats pass against a plain, word-by-word reading of its rules, on small regions made of
// self-addressed headers and a handful of telling words (markers, small indexes, wanted keys,
// percentages at and past their bounds, counter codes). The pass's own decoding is indexed and
// budgeted for speed; on memory this small the two must agree exactly.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <random>

#include "stats/stats_pass.h"

namespace ach {
namespace {

// All positions are offsets into the region, not addresses. A block's words start 16 bytes after
// its header, and its size counts 8 bytes more than those words: size 28 means 5 words, yet all 28
// bytes must lie inside the region for the block to fit.
struct PlainBlock {
  uint64_t header = 0, size = 0, count = 0;
  bool fits = false;
  uint64_t data() const { return header + 16; }
  // Searches for markers and wanted keys stop at this many words; lookups by index use the whole
  // count instead.
  uint64_t window() const { return std::min<uint64_t>(count, kStatsWindowWords); }
};

struct PlainResult {
  // Comparing bits rather than floats makes the check exact: 0.0 and -0.0 would count as equal
  // floats but differ here.
  std::map<uint32_t, uint32_t> values;  // key to the float's bits
  PlayTime play_time;
  bool operator==(const PlainResult&) const = default;
};

// gtest finds this by argument-dependent lookup and uses it to print both sides when the
// comparison fails.
void PrintTo(const PlainResult& r, std::ostream* os) {
  *os << r.values.size() << " values {";
  for (const auto& [key, bits] : r.values) *os << std::hex << " " << key << ":" << bits << std::dec;
  *os << " } play time";
  for (const auto* c : {&r.play_time.total, &r.play_time.jason, &r.play_time.lucia, &r.play_time.together})
    *os << " " << (*c ? std::to_string(**c) : "-");
}

// Good for one run: blocks_ is filled by run() and never cleared. The byte vector is held by
// reference, so it must outlive the decoder.
class PlainDecoder {
 public:
  PlainDecoder(const std::vector<uint8_t>& bytes, uint64_t base, std::vector<uint32_t> wanted)
      : b_(bytes), base_(base), wanted_(std::move(wanted)) {}

  std::optional<PlainResult> run() {
    bool marker = false;
    // Alignment is by address, not offset: with a base ending in 2 the first word read is at
    // offset 2.
    for (uint64_t off = (4 - base_ % 4) % 4; off + 4 <= b_.size(); off += 4) marker = marker || at(off) == kStatsFirstMarker;
    if (!marker) return std::nullopt;
    for (uint64_t off = (16 - base_ % 16) % 16; off + 16 <= b_.size(); off += 16) {
      // A header holds the low 32 bits of its own address. Sizes up to 7 are refused, which also
      // keeps size - 8 below from wrapping around.
      if (at(off) != static_cast<uint32_t>(base_ + off) || at(off + 4) <= 7) continue;
      PlainBlock k;
      k.header = off;
      k.size = at(off + 4);
      k.fits = off + 16 + k.size <= b_.size();
      // A block that runs past the region's end counts only the words left inside it, capped at
      // the window, so no index below count reads outside the bytes.
      k.count = k.fits ? (k.size - 8) / 4 : std::min<uint64_t>((b_.size() - off - 16) / 4, kStatsWindowWords);
      blocks_.push_back(k);
    }
    if (blocks_.empty()) return std::nullopt;
    uint64_t most = 0;
    for (const PlainBlock& k : blocks_) {
      uint64_t n = 0;
      for (uint64_t i = 0; i < k.window(); ++i) n += wanted(word(k, i)) ? 1 : 0;
      // Taking equals lets the later block win, and since most starts at 0 a key block is chosen
      // even when no block holds a wanted key.
      if (n >= most) {
        most = n;
        key_ = k;
      }
    }
    std::optional<PlainResult> accepted;
    for (const PlainBlock& q : blocks_) {
      const auto mi = first(q, kStatsFirstMarker);
      if (!mi) continue;
      for (size_t a = 0; a < blocks_.size(); ++a) {
        // For values, D must have A's size just as B and C do, so all four hold the same number of
        // words and one index m is valid in each.
        const auto chain = link(a, [&](const PlainBlock&, const PlainBlock& d) {
          return d.fits && d.size == blocks_[a].size;
        });
        if (!chain) continue;
        const auto& [A, B, C, D] = *chain;
        std::map<uint32_t, uint32_t> map;
        for (uint64_t m = 0; m < A.count; ++m) {
          // The marker's position in q, not the marker itself, is what A's entries must hold. B's
          // entry is checked against the key block's count before it is used as an index.
          if (word(A, m) != *mi || word(C, m) != 0 || word(B, m) >= key_.count) continue;
          const float d = std::bit_cast<float>(word(D, m));
          // NaN fails both comparisons. -0.0 passes, and adding 0.0 turns it into +0.0 so its bits
          // match. A later entry for the same key overwrites the earlier one.
          if (d >= 0.0f && d <= 100.5f) map[word(key_, word(B, m))] = std::bit_cast<uint32_t>(d + 0.0f);
        }
        size_t hits = 0;
        for (const auto& [key, value] : map) hits += wanted(key) ? 1 : 0;
        // Half is rounded down: 5 wanted keys need 2 hits, but 1 wanted key needs none, so an
        // empty map has to be refused separately.
        if (map.empty() || hits < wanted_.size() / 2) continue;
        // Only a strictly larger map replaces the accepted one, so the earliest wins among equals.
        if (accepted && accepted->values.size() >= map.size()) continue;
        accepted = PlainResult{map, play_time(q)};
      }
    }
    return accepted;
  }

 private:
  // There is no bounds check: callers must keep off + 4 within the region. The copy allows for
  // offsets that are not aligned in the buffer.
  uint32_t at(uint64_t off) const {
    uint32_t v;
    std::memcpy(&v, b_.data() + off, 4);
    return v;
  }
  uint32_t word(const PlainBlock& k, uint64_t i) const { return at(k.data() + 4 * i); }
  bool wanted(uint32_t w) const { return std::find(wanted_.begin(), wanted_.end(), w) != wanted_.end(); }
  std::optional<uint32_t> first(const PlainBlock& q, uint32_t value) const {
    for (uint64_t i = 0; i < q.window(); ++i)
      if (word(q, i) == value) return static_cast<uint32_t>(i);
    return std::nullopt;
  }

  // The first block after `from` within `bound` that `take` accepts; none past the first beyond it.
  template <typename Take>
  std::optional<size_t> next(size_t from, uint64_t bound, const Take& take) const {
    // Stopping at the first header past the bound is sound because blocks_ is in address order.
    // The bound itself is included, and a candidate may overlap the block before it.
    for (size_t j = from + 1; j < blocks_.size() && blocks_[j].header <= bound; ++j)
      if (take(blocks_[j])) return j;
    return std::nullopt;
  }

  // Each step takes the first block that qualifies and never goes back: if no C follows the chosen
  // B, a later B is not tried. Only D's condition differs between value chains and time chains.
  template <typename TakeD>
  std::optional<std::array<PlainBlock, 4>> link(size_t a, const TakeD& take_d) const {
    const PlainBlock& A = blocks_[a];
    // Size 27 would round down to 4 words but is refused here as not being whole words; size 8
    // holds no words at all.
    if (!A.fits || A.count == 0 || A.size % 4 != 0) return std::nullopt;
    auto same = [&](const PlainBlock& x) { return x.fits && x.size == A.size; };
    // The bound runs from the end of the size, not of the words: a header at offset 0 with size 28
    // allows the next one up to offset 16 + 28 + 128 = 172.
    auto b = next(a, A.data() + A.size + 128, same);
    if (!b) return std::nullopt;
    auto c = next(*b, blocks_[*b].data() + A.size + 128, same);
    if (!c) return std::nullopt;
    const PlainBlock& C = blocks_[*c];
    auto d = next(*c, C.data() + A.size + 128, [&](const PlainBlock& x) { return take_d(C, x); });
    if (!d) return std::nullopt;
    return std::array<PlainBlock, 4>{A, blocks_[*b], C, blocks_[*d]};
  }

  // Reads key_, so run() must have chosen the key block first. Chains are tried from every block,
  // independently of the one that gave the values.
  PlayTime play_time(const PlainBlock& q) const {
    PlayTime best;
    const auto si = first(q, kStatsSecondMarker);
    if (!si) return best;
    int most = 0;
    for (size_t a = 0; a < blocks_.size(); ++a) {
      const uint64_t n = blocks_[a].count;
      const auto chain = link(a, [&](const PlainBlock& C, const PlainBlock& d) {
        // D must begin after C's n words and hold about two words per entry: 4 to 9 words for n =
        // 3, and 2 to 3 for n = 1, where the max keeps the lower limit from falling to 0.
        return d.fits && d.header >= C.data() + 4 * n && d.count >= 2 * std::max<uint64_t>(n, 2) - 2 && d.count <= 3 * n;
      });
      if (!chain) continue;
      const auto& [A, B, C, D] = *chain;
      PlayTime pt;
      int filled = 0;
      // D may hold fewer than two words per entry, so its own count limits the loop as well: with
      // 3 entries and 4 words only the first two counters are read.
      for (uint64_t h = 0; h < std::min(A.count, D.count / 2); ++h) {
        // Counters belong to the key 0, so B must lead to a zero word in the key block.
        if (word(A, h) != *si || word(B, h) >= key_.count || word(key_, word(B, h)) != 0) continue;
        std::optional<uint64_t>* counter = nullptr;
        switch (word(C, h)) {
          case 0: counter = &pt.total; break;
          case 2: counter = &pt.jason; break;
          case 1: counter = &pt.lucia; break;
          case 238: counter = &pt.together; break;
          // This continues the for loop, skipping entries with any other code.
          default: continue;
        }
        uint64_t v;
        std::memcpy(&v, b_.data() + D.data() + 8 * h, 8);
        // A value with the top bit set is passed over without claiming the counter, so a later
        // entry with the same code can still fill it; otherwise the first value stays.
        if (static_cast<int64_t>(v) >= 0 && !*counter) {
          *counter = v;
          ++filled;
        }
      }
      // The chain that fills most counters wins, the earliest among equals; one that fills none
      // leaves the result empty.
      if (filled > most) {
        most = filled;
        best = pt;
      }
    }
    return best;
  }

  const std::vector<uint8_t>& b_;
  uint64_t base_;
  std::vector<uint32_t> wanted_;
  std::vector<PlainBlock> blocks_;
  PlainBlock key_;
};

std::optional<PlainResult> plain(const std::optional<StatsSnapshot>& snap) {
  if (!snap) return std::nullopt;
  PlainResult r;
  for (const auto& [key, value] : snap->values) r.values[key] = std::bit_cast<uint32_t>(value);
  r.play_time = snap->play_time;
  return r;
}

// A region of a few KiB: telling words everywhere, self-addressed headers of a few sizes packed
// closely enough that chains link, overlap and break, and now and then tables laid out whole
// (key block, marker block, value chain, time chain) with a few of their words spoiled.
struct Noise {
  std::mt19937_64 rng;
  std::vector<uint32_t> wanted{0x11110001, 0x11110002, 0x11110003, 0x11110004, 0x11110005};
  std::vector<uint8_t> bytes;
  uint64_t base = 0;
  // Set by each call of block(); tables() uses it to find where the time chain's C landed.
  uint64_t last_header = 0;

  uint64_t below(uint64_t n) { return rng() % n; }
  uint32_t pick(std::initializer_list<uint32_t> from) { return *(from.begin() + below(from.size())); }

  // Cases 0 to 6 come up once in twelve each, and the small numbers take the remaining five.
  uint32_t telling_word() {
    switch (below(12)) {
      case 0: return kStatsFirstMarker;
      case 1: return kStatsSecondMarker;
      case 2: return wanted[below(wanted.size())];
      case 3: return std::bit_cast<uint32_t>(static_cast<float>(below(5)) * 25.125f);  // 0 to 100.5
      case 4: return pick({std::bit_cast<uint32_t>(100.5f), std::bit_cast<uint32_t>(100.50001f),
                           std::bit_cast<uint32_t>(-0.0f), std::bit_cast<uint32_t>(-1.0f), 0x7FC00000u});
      case 5: return pick({238, 0xFFFFFFFF, 0x80000000});
      case 6: return static_cast<uint32_t>(rng());
      default: return static_cast<uint32_t>(below(4));  // zero, marker and key indexes, counter codes
    }
  }

  // Words past the end are dropped, so a table laid out near it is simply cut off.
  void put(uint64_t off, uint32_t w) {
    if (off + 4 <= bytes.size()) std::memcpy(bytes.data() + off, &w, 4);
  }
  uint64_t aligned(uint64_t off) const { return off + (16 - (base + off) % 16) % 16; }
  // A block of these words at the first aligned offset from `off`; gives the offset after it.
  uint64_t block(uint64_t off, const std::vector<uint32_t>& words, uint32_t extra_size = 0) {
    off = aligned(off);
    last_header = off;
    put(off, static_cast<uint32_t>(base + off));
    put(off + 4, static_cast<uint32_t>(8 + 4 * words.size()) + extra_size);
    for (size_t i = 0; i < words.size(); ++i) put(off + 16 + 4 * i, words[i]);
    // The gap is usually 0, 16 or 32 bytes, but one time in four 0, 80 or 160. A gap of 160 is
    // past the 136 bytes a link can span after the words, so it breaks the chain.
    return off + 16 + 4 * words.size() + 16 * below(3) * (below(4) == 0 ? 5 : 1);
  }

  void tables(uint64_t off) {
    // The two ranges do not meet, so the second marker never overwrites the first in the marker
    // block.
    const uint32_t mi = static_cast<uint32_t>(below(3)), si = 3 + static_cast<uint32_t>(below(2));
    // The leading zero is the key that the time chain's B entries point to.
    std::vector<uint32_t> keys{0};
    for (size_t i = 0; i < 4; ++i) keys.push_back(below(5) ? wanted[below(wanted.size())] : telling_word());
    off = block(off, keys);
    std::vector<uint32_t> q(6, 0);
    q[mi] = kStatsFirstMarker;
    if (below(4)) q[si] = kStatsSecondMarker;
    off = block(off, q);
    const size_t n = 1 + below(6);
    std::vector<uint32_t> a(n), b(n), c(n), d(n);
    for (size_t m = 0; m < n; ++m) {
      a[m] = below(5) ? mi : telling_word();
      // With 5 keys this gives 0 to 5, and 5 is one past the key block.
      b[m] = static_cast<uint32_t>(below(keys.size() + 1));
      c[m] = below(6) ? 0 : telling_word();
      d[m] = below(4) ? std::bit_cast<uint32_t>(static_cast<float>(below(101))) : telling_word();
    }
    for (const auto* words : {&a, &b, &c, &d}) off = block(off, *words);
    const size_t h = 1 + below(6);
    std::vector<uint32_t> ta(h), tb(h), tc(h), td(2 * h + (below(3) ? 0 : below(3)));
    for (size_t i = 0; i < h; ++i) {
      ta[i] = below(6) ? si : telling_word();
      tb[i] = below(6) ? 0 : static_cast<uint32_t>(below(keys.size()));
      // Repeated codes test that the first value is kept, and 7 stands for no counter.
      tc[i] = pick({0, 1, 2, 238, 238, 0, 7});
    }
    for (auto& w : td) w = below(8) ? static_cast<uint32_t>(below(1u << 20)) : telling_word();
    for (const auto* words : {&ta, &tb, &tc}) off = block(off, *words);
    // Must be taken before D is written, since block() moves last_header on.
    const uint64_t c_data = last_header + 16;
    block(off, td, below(6) ? 0 : 4 * static_cast<uint32_t>(below(3)));
    // A values block of the right size that begins among C's own words.
    if (below(3) == 0) {
      // This block starts before C's words end, so it must be refused as D even though its 2h
      // words are the right number.
      put(c_data, static_cast<uint32_t>(base + c_data));
      put(c_data + 4, static_cast<uint32_t>(8 + 8 * h));
    }
  }

  void region(uint64_t at) {
    base = at;
    // At least 1024 bytes, which keeps the subtraction of 512 below from wrapping; the odd tail
    // leaves ends that are not aligned.
    bytes.assign(1024 + 16 * below(160) + below(16), 0);
    for (size_t off = 0; off + 4 <= bytes.size(); off += 4) put(off, telling_word());
    // These include sizes that hold no words (8 and 9), one too small for a header (7), one that
    // is not whole words (27) and one larger than any region made here (4096).
    const uint32_t sizes[] = {24, 24, 28, 28, 32, 40, 20, 9, 8, 7, 4096, 27};
    const uint64_t density = 2 + below(6);
    for (uint64_t off = aligned(0); off + 16 <= bytes.size(); off += 16) {
      if (below(density) != 0) continue;
      put(off, static_cast<uint32_t>(base + off));
      put(off + 4, sizes[below(std::size(sizes))]);
    }
    for (uint64_t t = below(3); t > 0; --t) tables(below(bytes.size() - 512));
    for (uint64_t k = below(4); k > 0; --k) put(below(bytes.size() / 4) * 4, telling_word());
  }
};

TEST(StatsPassRules, AgreesWithAWordByWordReadingOnSmallRegions) {
  Noise noise;
  // A fixed seed makes a failing region number reproducible from run to run.
  noise.rng.seed(20240611);
  int found = 0, timed = 0;
  for (int i = 0; i < 3000; ++i) {
    // The multiples of 4 cover each word alignment within 16 bytes, and every seventh region
    // starts 2 bytes off a word boundary.
    noise.region(0x00007FF612340000 + noise.below(32) * 4 + (i % 7 == 0 ? 2 : 0));
    const std::vector<uint8_t>& bytes = noise.bytes;
    const uint64_t base = noise.base;
    std::vector<uint32_t> wanted = noise.wanted;
    // Only the copy is shortened, to 1 to 5 keys, so the noise keeps using all five and some of
    // them are then not wanted.
    wanted.resize(1 + noise.below(wanted.size()));
    const auto expected = PlainDecoder(bytes, base, wanted).run();
    const auto got = plain(decode_stats_region(bytes, base, wanted));
    ASSERT_EQ(got, expected) << "region " << i << " at " << std::hex << base << std::dec << ", " << bytes.size()
                             << " bytes, " << wanted.size() << " wanted keys";
    found += expected ? 1 : 0;
    timed += expected && expected->play_time != PlayTime{} ? 1 : 0;
  }
  // The regions must exercise the rules, not only end without tables.
  EXPECT_GT(found, 300);
  // Lower limits on how many regions gave values and play time: two decoders that always returned
  // nothing would agree as well.
  EXPECT_GT(timed, 50);
}

}  // namespace
}  // namespace ach
