#include "stats/stats_pass.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <limits>

#include "base/bytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ach {

namespace {

constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

// Hostile memory (every aligned word addressing itself, say) makes blocks of every 16 bytes and
// chains of every block, and the chain rules would then take hours. Real tables need a tiny part
// of these budgets; once one runs out, the region's decoding ends with what it has found.
constexpr uint64_t kSearchBudget = uint64_t{1} << 25;  // blocks looked at while linking chains
constexpr uint64_t kEntryBudget = uint64_t{1} << 21;   // chain entries looked at

struct Block {
  uint64_t slot = 0;
  uint64_t header = 0;  // offset in the region
  uint64_t size = 0;
  uint64_t count = 0;   // words used
  bool fits = false;
  uint64_t data() const { return header + 16; }
  uint64_t window() const { return std::min<uint64_t>(count, kStatsWindowWords); }
};

// The wanted keys, tested against every word of a block's window: a small filter in front of a
// sorted list.
class KeySet {
 public:
  explicit KeySet(std::span<const uint32_t> keys) : keys_(keys.begin(), keys.end()) {
    std::sort(keys_.begin(), keys_.end());
    keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
    for (uint32_t k : keys_) filter_[slot(k) >> 6] |= uint64_t{1} << (slot(k) & 63);
  }
  bool contains(uint32_t w) const {
    const uint32_t s = slot(w);
    if (!((filter_[s >> 6] >> (s & 63)) & 1)) return false;
    return std::binary_search(keys_.begin(), keys_.end(), w);
  }

 private:
  static uint32_t slot(uint32_t w) { return (w * 0x9E3779B1u) >> 20; }
  std::vector<uint32_t> keys_;
  std::array<uint64_t, 64> filter_{};
};

// The bytes of one region with the address arithmetic of its blocks. Offsets are from the first
// byte; block slots are the 16-byte-aligned addresses with at least 16 bytes after them.
class Region {
 public:
  Region(std::span<const uint8_t> bytes, uint64_t base) : p_(bytes.data()), len_(bytes.size()), base_(base) {
    first_slot_ = (16 - base % 16) % 16;
    slots_ = len_ >= first_slot_ + 16 ? (len_ - first_slot_ - 16) / 16 + 1 : 0;
    first_word_ = (4 - base % 4) % 4;
    words_ = len_ >= first_word_ + 4 ? (len_ - first_word_) / 4 : 0;
  }

  uint64_t slots() const { return slots_; }
  uint64_t words() const { return words_; }
  uint32_t at(uint64_t off) const { return load32(p_ + off); }
  uint64_t at64(uint64_t off) const { return load64(p_ + off); }
  uint32_t word(uint64_t index) const { return at(first_word_ + 4 * index); }
  uint64_t word_index(uint64_t off) const { return (off - first_word_) / 4; }
  uint64_t slot_offset(uint64_t slot) const { return first_slot_ + 16 * slot; }
  // One past the last slot whose header lies at or before `off`.
  uint64_t slot_end_at(uint64_t off) const { return std::min(slots_, (off - first_slot_) / 16 + 1); }

  bool is_block(uint64_t slot) const {
    const uint64_t off = slot_offset(slot);
    return at(off) == static_cast<uint32_t>(base_ + off) && at(off + 4) > 7;
  }

  Block block(uint64_t slot) const {
    Block b;
    b.slot = slot;
    b.header = slot_offset(slot);
    b.size = at(b.header + 4);
    b.fits = b.header + 16 + b.size <= len_;
    b.count = b.fits ? (b.size - 8) / 4 : std::min<uint64_t>((len_ - b.data()) / 4, kStatsWindowWords);
    return b;
  }

  // The first word at or after `from` and before `to` equal to `value`, or kNone.
  uint64_t find_word(uint64_t from, uint64_t to, uint32_t value) const {
    if (from >= to) return kNone;
    const uint64_t off = first_word_ + 4 * from;
    const auto at = find_aligned_word(std::span<const uint8_t>(p_ + off, 4 * (to - from)), base_ + off, value);
    return at ? from + *at / 4 : kNone;
  }

  // Headers are rare: the size test runs only for the slots whose first word matched.
  static uint64_t drop_small_sizes(const uint8_t* group, uint64_t mask) {
    for (uint64_t m = mask; m; m &= m - 1) {
      const int j = std::countr_zero(m);
      if (load32(group + 16 * j + 4) <= 7) mask &= ~(uint64_t{1} << j);
    }
    return mask;
  }

  // Marks every slot that holds a block header, 64 slots to a word, and tells whether any aligned
  // word is `marker`: one pass over the bytes for both.
  bool mark_blocks(std::vector<uint64_t>& bits, uint32_t marker) const {
    bits.assign((slots_ + 63) / 64, 0);
    const uint8_t* p = p_ + first_slot_;
    const uint32_t first = static_cast<uint32_t>(base_ + first_slot_);
    bool found = find_word(0, std::min(words_, word_index(first_slot_)), marker) != kNone;
    uint64_t s = 0;
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(static_cast<int>(marker));
    const __m128i step = _mm_set1_epi32(64);
    __m128i any = _mm_setzero_si128();
    for (; s + 64 <= slots_; s += 64) {
      __m128i address = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(first + static_cast<uint32_t>(16 * s))),
                                      _mm_setr_epi32(0, 16, 32, 48));
      uint64_t mask = 0;
      for (uint32_t k = 0; k < 16; ++k) {
        const uint8_t* q = p + 16 * (s + 4 * k);
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32));
        const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 48));
        any = _mm_or_si128(any, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(v0, m), _mm_cmpeq_epi32(v1, m)),
                                             _mm_or_si128(_mm_cmpeq_epi32(v2, m), _mm_cmpeq_epi32(v3, m))));
        // The first word of each of the four slots, against the slots' addresses.
        const __m128i heads = _mm_unpacklo_epi64(_mm_unpacklo_epi32(v0, v1), _mm_unpacklo_epi32(v2, v3));
        const int hit = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(heads, address)));
        mask |= static_cast<uint64_t>(hit) << (4 * k);
        address = _mm_add_epi32(address, step);
      }
      bits[s / 64] = drop_small_sizes(p + 16 * s, mask);
    }
    found = found || _mm_movemask_epi8(any) != 0;
#endif
    const uint64_t vector_slots = s;
    for (; s < slots_; s += 64) {
      const uint64_t n = std::min<uint64_t>(64, slots_ - s);
      uint64_t mask = 0;
      for (uint64_t j = 0; j < n; ++j) {
        const uint8_t* h = p + 16 * (s + j);
        mask |= static_cast<uint64_t>(load32(h) == first + static_cast<uint32_t>(16 * (s + j))) << j;
      }
      bits[s / 64] = drop_small_sizes(p + 16 * s, mask);
    }
    // The words after the groups tested above (all of them without SSE2).
    const uint64_t covered = std::min(words_, word_index(first_slot_) + 4 * vector_slots);
    return found || find_word(covered, words_, marker) != kNone;
  }

 private:
  const uint8_t* p_;
  uint64_t len_;
  uint64_t base_;
  uint64_t first_slot_ = 0, slots_ = 0;
  uint64_t first_word_ = 0, words_ = 0;
};

// The first set bit at or after `from` and before `to`, or kNone.
uint64_t next_bit(const std::vector<uint64_t>& bits, uint64_t from, uint64_t to) {
  while (from < to) {
    const uint64_t w = bits[from / 64] >> (from % 64);
    if (w) {
      const uint64_t i = from + static_cast<uint64_t>(std::countr_zero(w));
      return i < to ? i : kNone;
    }
    from = (from / 64 + 1) * 64;
  }
  return kNone;
}

// Per-word marks of one test with running counts, so that any window of a block counts its
// marked words at once. Marks are made on demand for windows taken in order of their start:
// words that no window covers are never tested.
class WordMarks {
 public:
  void reset(uint64_t words) {
    words_ = words;
    const uint64_t chunks = (words + 63) / 64;
    bits_.resize(chunks);
    prefix_.resize(chunks + 1);
    prefix_[0] = 0;
    done_ = 0;
  }

  template <typename Test>
  void cover(const Region& r, uint64_t from, uint64_t to, const Test& test) {
    const uint64_t first = from / 64;
    const uint64_t end = (to + 63) / 64;
    for (uint64_t c = done_; c < end; ++c) {
      uint64_t bits = 0;
      if (c >= first) {
        const uint64_t w0 = c * 64;
        const uint64_t n = std::min<uint64_t>(64, words_ - w0);
        for (uint64_t j = 0; j < n; ++j) bits |= static_cast<uint64_t>(test(r.word(w0 + j))) << j;
      }
      bits_[c] = bits;
      prefix_[c + 1] = prefix_[c] + static_cast<uint32_t>(std::popcount(bits));
    }
    done_ = std::max(done_, end);
  }

  uint64_t count(uint64_t from, uint64_t to) const {
    if (from >= to) return 0;
    const uint64_t cf = from / 64, ct = to / 64;
    const uint64_t low = ~uint64_t{0} << (from % 64);
    if (cf == ct) return std::popcount(bits_[cf] & low & ((uint64_t{1} << (to % 64)) - 1));
    uint64_t n = std::popcount(bits_[cf] & low);
    n += prefix_[ct] - prefix_[cf + 1];
    if (to % 64) n += std::popcount(bits_[ct] & ((uint64_t{1} << (to % 64)) - 1));
    return n;
  }

  // Calls f(word index) for each marked word of the window in order until f gives false.
  template <typename F>
  bool each(uint64_t from, uint64_t to, const F& f) const {
    uint64_t i = next_bit(bits_, from, to);
    while (i != kNone) {
      if (!f(i)) return false;
      i = next_bit(bits_, i + 1, to);
    }
    return true;
  }

 private:
  std::vector<uint64_t> bits_;
  std::vector<uint32_t> prefix_;
  uint64_t words_ = 0;
  uint64_t done_ = 0;
};

struct Chain {
  Block a, b, c, d;
};

class Decoder {
 public:
  Decoder(std::span<const uint8_t> bytes, uint64_t base, std::span<const uint32_t> wanted)
      : r_(bytes, base), keys_(wanted), needed_(wanted.size() / 2) {}

  std::optional<StatsSnapshot> run() {
    if (!r_.mark_blocks(blocks_, kStatsFirstMarker)) return std::nullopt;
    if (!find_key_block()) return std::nullopt;
    find_marker_blocks();
    if (markers_.empty()) return std::nullopt;
    auto chosen = choose_map();
    if (!chosen) return std::nullopt;
    StatsSnapshot snap;
    snap.values = collect_values(*chosen);
    snap.play_time = find_play_time(first_q_[chosen->marker]);
    return snap;
  }

 private:
  struct Choice {
    uint32_t marker = 0;  // the marker index of the map
    uint64_t chain = 0;   // slot of its A block
  };

  template <typename F>
  void each_block(const F& f) const {
    for (uint64_t s = next_bit(blocks_, 0, r_.slots()); s != kNone; s = next_bit(blocks_, s + 1, r_.slots())) f(s);
  }

  // The block with the most wanted keys in its window; among equals the later one.
  bool find_key_block() {
    const KeySet& keys = keys_;
    marks_.reset(r_.words());
    bool any = false;
    uint64_t best_count = 0;
    each_block([&](uint64_t s) {
      const Block b = r_.block(s);
      const uint64_t w0 = r_.word_index(b.data());
      const uint64_t w1 = w0 + b.window();
      marks_.cover(r_, w0, w1, [&](uint32_t w) { return keys.contains(w); });
      const uint64_t n = marks_.count(w0, w1);
      if (!any || n >= best_count) {
        key_block_ = b;
        best_count = n;
        any = true;
      }
    });
    return any;
  }

  // For each marker index, the first block whose window holds the first marker there. Windows
  // start in address order, so one forward cursor finds every block's first marker.
  void find_marker_blocks() {
    first_q_.assign(kStatsWindowWords, kNone);
    markers_.clear();
    uint64_t next = kNone;
    bool started = false;
    each_block([&](uint64_t s) {
      const Block b = r_.block(s);
      const uint64_t w0 = r_.word_index(b.data());
      if (!started || (next != kNone && next < w0)) {
        next = r_.find_word(w0, r_.words(), kStatsFirstMarker);
        started = true;
      }
      if (next != kNone && next < w0 + b.window()) {
        const uint64_t mi = next - w0;
        if (first_q_[mi] == kNone) {
          first_q_[mi] = s;
          markers_.push_back(static_cast<uint32_t>(mi));
          marker_set_.set(mi);
        }
      }
    });
  }

  bool chain_start(const Block& a) const { return a.fits && a.count > 0 && a.size % 4 == 0; }

  // Every block that can begin a chain and holds at least `least` words that `test` takes, in
  // order, with its first word's index; f gives false to stop. The marks stay for f to walk.
  template <typename Test, typename F>
  void each_chain_start(const Test& test, uint64_t least, const F& f) {
    marks_.reset(r_.words());
    exhausted_ = false;
    for (uint64_t s = next_bit(blocks_, 0, r_.slots()); s != kNone && !exhausted_;
         s = next_bit(blocks_, s + 1, r_.slots())) {
      const Block a = r_.block(s);
      if (!chain_start(a)) continue;
      const uint64_t w0 = r_.word_index(a.data());
      marks_.cover(r_, w0, w0 + a.count, test);
      if (marks_.count(w0, w0 + a.count) < least) continue;
      if (!f(a, w0)) return;
    }
  }

  // The first block after `prev` whose header lies within the bound and that `accept` takes; the
  // search ends at the first block beyond the bound.
  template <typename Accept>
  std::optional<Block> next_in_chain(const Block& prev, uint64_t bound, uint64_t& budget, const Accept& accept) {
    const uint64_t end = r_.slot_end_at(bound);
    for (uint64_t s = next_bit(blocks_, prev.slot + 1, end); s != kNone; s = next_bit(blocks_, s + 1, end)) {
      if (budget == 0) {
        exhausted_ = true;
        return std::nullopt;
      }
      --budget;
      const Block b = r_.block(s);
      if (accept(b)) return b;
    }
    return std::nullopt;
  }

  // B and C: the same size as A and fitting; D as `accept_d` says.
  template <typename AcceptD>
  std::optional<Chain> link(const Block& a, uint64_t& budget, const AcceptD& accept_d) {
    auto same = [&](const Block& x) { return x.fits && x.size == a.size; };
    auto b = next_in_chain(a, a.data() + a.size + 128, budget, same);
    if (!b) return std::nullopt;
    auto c = next_in_chain(*b, b->data() + a.size + 128, budget, same);
    if (!c) return std::nullopt;
    auto d = next_in_chain(*c, c->data() + a.size + 128, budget, [&](const Block& x) { return accept_d(*c, x); });
    if (!d) return std::nullopt;
    return Chain{a, *b, *c, *d};
  }

  std::optional<Chain> link_values(const Block& a, uint64_t& budget) {
    return link(a, budget, [&](const Block&, const Block& x) { return x.fits && x.size == a.size; });
  }

  // Entry m of a value chain: the key and the percentage, when the entry is one.
  bool value_entry(const Chain& ch, uint64_t m, uint32_t& key, float& value) const {
    const uint64_t off = 4 * m;
    if (r_.at(ch.c.data() + off) != 0) return false;
    const uint32_t index = r_.at(ch.b.data() + off);
    if (index >= key_block_.count) return false;
    const float d = std::bit_cast<float>(r_.at(ch.d.data() + off));
    if (!(d >= 0.0f && d <= 100.5f)) return false;
    key = r_.at(key_block_.data() + 4 * uint64_t{index});
    value = d + 0.0f;  // a stored -0 reads as 0
    return true;
  }

  // Every chain once, for every marker index at once (a chain's map for one marker index is the
  // same whichever block holds that marker). For each index, the first chain with the most
  // entries among the maps holding enough wanted keys.
  std::optional<Choice> choose_map() {
    const KeySet& keys = keys_;
    struct Best {
      uint64_t entries = 0;
      uint64_t chain = kNone;
    };
    std::vector<Best> best(kStatsWindowWords);
    std::vector<uint64_t> entries;
    uint64_t search_budget = kSearchBudget;
    uint64_t entry_budget = kEntryBudget;
    const uint64_t least = std::max<uint64_t>(needed_, 1);
    auto is_marker = [&](uint32_t w) { return w < kStatsWindowWords && marker_set_.test(w); };

    each_chain_start(is_marker, least, [&](const Block& a, uint64_t w0) {
      const uint64_t w1 = w0 + a.count;
      auto ch = link_values(a, search_budget);
      if (!ch) return true;
      entries.clear();
      bool complete = marks_.each(w0, w1, [&](uint64_t w) {
        if (entry_budget == 0) return false;
        --entry_budget;
        uint32_t key;
        float value;
        if (value_entry(*ch, w - w0, key, value)) entries.push_back(uint64_t{r_.word(w)} << 32 | key);
        return true;
      });
      if (!complete) return false;
      std::sort(entries.begin(), entries.end());
      entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
      for (size_t i = 0; i < entries.size();) {
        const uint32_t mi = static_cast<uint32_t>(entries[i] >> 32);
        uint64_t n = 0, hits = 0;
        for (; i < entries.size() && static_cast<uint32_t>(entries[i] >> 32) == mi; ++i) {
          ++n;
          hits += keys.contains(static_cast<uint32_t>(entries[i])) ? 1 : 0;
        }
        if (hits >= needed_ && n > best[mi].entries) best[mi] = {n, a.slot};
      }
      return true;
    });

    // Blocks in address order decide between marker indexes: the earlier block holding one.
    std::optional<Choice> choice;
    uint64_t most = 0;
    for (uint32_t mi : markers_) {
      if (best[mi].chain != kNone && best[mi].entries > most) {
        most = best[mi].entries;
        choice = Choice{mi, best[mi].chain};
      }
    }
    return choice;
  }

  std::unordered_map<uint32_t, float> collect_values(const Choice& choice) {
    std::unordered_map<uint32_t, float> values;
    const Block a = r_.block(choice.chain);
    uint64_t unlimited = kNone;
    auto ch = link_values(a, unlimited);
    if (!ch) return values;
    const uint64_t w0 = r_.word_index(a.data());
    for (uint64_t m = 0; m < a.count; ++m) {
      if (r_.word(w0 + m) != choice.marker) continue;
      uint32_t key;
      float value;
      if (value_entry(*ch, m, key, value)) values[key] = value;
    }
    return values;
  }

  // The play-time chain of the block that holds the accepted map's marker: the chain that fills
  // the most counters (a later one must fill strictly more).
  PlayTime find_play_time(uint64_t q_slot) {
    PlayTime best;
    const Block q = r_.block(q_slot);
    const uint64_t wq = r_.word_index(q.data());
    const uint64_t at = r_.find_word(wq, wq + q.window(), kStatsSecondMarker);
    if (at == kNone) return best;
    const uint32_t si = static_cast<uint32_t>(at - wq);

    uint64_t search_budget = kSearchBudget;
    uint64_t entry_budget = kEntryBudget;
    int best_filled = 0;
    each_chain_start([&](uint32_t w) { return w == si; }, 1, [&](const Block& a, uint64_t w0) {
      const uint64_t c = a.count;
      auto ch = link(a, search_budget, [&](const Block& prev_c, const Block& x) {
        const uint64_t lo = 2 * std::max<uint64_t>(c, 2) - 2;
        return x.fits && x.header >= prev_c.data() + 4 * c && x.count >= lo && x.count <= 3 * c;
      });
      if (!ch) return true;
      PlayTime pt;
      int filled = 0;
      const uint64_t hmax = std::min(c, ch->d.count / 2);
      bool complete = marks_.each(w0, w0 + hmax, [&](uint64_t w) {
        if (entry_budget == 0) return false;
        --entry_budget;
        const uint64_t h = w - w0;
        const uint32_t index = r_.at(ch->b.data() + 4 * h);
        if (index >= key_block_.count || r_.at(key_block_.data() + 4 * uint64_t{index}) != 0) return true;
        std::optional<uint64_t>* counter = nullptr;
        switch (r_.at(ch->c.data() + 4 * h)) {
          case 0: counter = &pt.total; break;
          case 2: counter = &pt.jason; break;
          case 1: counter = &pt.lucia; break;
          case 238: counter = &pt.together; break;
          default: return true;
        }
        const int64_t v = static_cast<int64_t>(r_.at64(ch->d.data() + 8 * h));
        if (v >= 0 && !*counter) {
          *counter = static_cast<uint64_t>(v);
          ++filled;
        }
        return true;
      });
      if (!complete) return false;
      if (filled > best_filled) {
        best_filled = filled;
        best = pt;
      }
      return true;
    });
    return best;
  }

  Region r_;
  KeySet keys_;
  uint64_t needed_;
  std::vector<uint64_t> blocks_;
  WordMarks marks_;
  Block key_block_;
  std::vector<uint64_t> first_q_;
  std::vector<uint32_t> markers_;
  std::bitset<kStatsWindowWords> marker_set_;
  bool exhausted_ = false;
};

}  // namespace

std::optional<uint64_t> find_aligned_word(std::span<const uint8_t> bytes, uint64_t address, uint32_t value) {
  const uint64_t start = (4 - address % 4) % 4;
  if (bytes.size() < start + 4) return std::nullopt;
  const uint8_t* p = bytes.data() + start;
  const uint64_t words = (bytes.size() - start) / 4;
  uint64_t i = 0;
#if defined(__SSE2__)
  // 64 bytes to a step, one test of all sixteen compares; the step that holds the word is
  // searched again word by word below.
  const __m128i v = _mm_set1_epi32(static_cast<int>(value));
  for (; i + 16 <= words; i += 16) {
    const uint8_t* q = p + 4 * i;
    const __m128i a = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), v);
    const __m128i b = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16)), v);
    const __m128i c = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32)), v);
    const __m128i d = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 48)), v);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
  }
#endif
  for (; i < words; ++i) {
    if (load32(p + 4 * i) == value) return start + 4 * i;
  }
  return std::nullopt;
}

bool stats_region_eligible(const MemoryRegion& region) {
  return region.committed && region.private_memory && region.read_write && region.size >= kStatsRegionMin &&
         region.size <= kStatsRegionMax;
}

std::optional<StatsSnapshot> decode_stats_region(std::span<const uint8_t> bytes, uint64_t base,
                                                 std::span<const uint32_t> wanted) {
  Decoder decoder(bytes, base, wanted);
  return decoder.run();
}

std::optional<StatsSnapshot> run_stats_pass(RegionSource& source, std::span<const uint32_t> wanted,
                                            StatsPassMemory& memory) {
  std::vector<MemoryRegion> regions = source.regions();
  regions.erase(std::remove_if(regions.begin(), regions.end(),
                               [](const MemoryRegion& r) { return !stats_region_eligible(r); }),
                regions.end());
  std::sort(regions.begin(), regions.end(),
            [](const MemoryRegion& x, const MemoryRegion& y) { return x.base < y.base; });
  if (memory.remembered_region) {
    auto it = std::find_if(regions.begin(), regions.end(),
                           [&](const MemoryRegion& r) { return r.base == *memory.remembered_region; });
    if (it != regions.end()) std::rotate(regions.begin(), it, it + 1);
  }
  for (const MemoryRegion& region : regions) {
    auto bytes = memory.remembered_region == region.base ? source.read(region)
                                                         : source.read_holding(region, kStatsFirstMarker);
    if (!bytes) continue;
    if (auto snap = decode_stats_region(*bytes, region.base, wanted)) {
      memory.remembered_region = region.base;
      return snap;
    }
  }
  return std::nullopt;
}

}  // namespace ach
