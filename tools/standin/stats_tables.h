#pragma once
// Statistics tables laid out as the game keeps them in its memory, for the stand-in game, the
// tests and the benchmarks. Portable and header-only; nothing here comes from the reader.
//
// Every block is a 16-byte-aligned header (the low 32 bits of its own address, then the byte size
// of what follows, then two spare words) followed by its 32-bit words. The layout, in order, each
// group 256 bytes after the last:
//   the key block     the stat keys, the zero key first (index 0), then the keys with values, then
//                     the others;
//   the marker block  16 words with the first marker at `marker_index` and the second marker at
//                     `time_marker_index`;
//   the value chain   four blocks A, B, C, D of one size, one after the other: for entry m,
//                     A[m] = marker_index, B[m] = the key's index, C[m] = 0, D[m] = the float;
//                     `decoys` more entries of another kind follow;
//   the time chain    A', B', C' of one size and D' of twice the words: A'[h] = time_marker_index,
//                     B'[h] = 0 (the zero key), C'[h] = the counter's code, D' the 64-bit values.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ach::standin {

inline constexpr uint32_t kFirstMarker = 0xD3526971;
inline constexpr uint32_t kSecondMarker = 0xFCF37417;

struct StatsTables {
  std::vector<std::pair<uint32_t, float>> values;  // stat key and percentage; key 0 is the live share
  std::vector<uint32_t> other_keys;                // further keys of the key block, without a value
  std::optional<int64_t> total, jason, lucia, together;  // play time in ms
  uint32_t marker_index = 5;
  uint32_t time_marker_index = 9;
  uint32_t decoys = 3;  // value-chain entries of another kind, which must not be read
};

// Writes blocks into a buffer whose first byte lies at address `base`.
class BlockWriter {
 public:
  BlockWriter(std::span<uint8_t> buffer, uint64_t base) : buf_(buffer), base_(base) {}

  // The first offset at or after `offset` whose address is 16-byte aligned.
  uint64_t align(uint64_t offset) const { return offset + ((16 - (base_ + offset) % 16) % 16); }

  void word(uint64_t offset, uint32_t value) {
    if (offset + 4 <= buf_.size()) std::memcpy(buf_.data() + offset, &value, 4);
  }
  void word64(uint64_t offset, uint64_t value) {
    if (offset + 8 <= buf_.size()) std::memcpy(buf_.data() + offset, &value, 8);
  }

  // A header at `offset` (aligned) claiming `size` bytes; gives the offset of its data.
  uint64_t header(uint64_t offset, uint32_t size) {
    word(offset, static_cast<uint32_t>(base_ + offset));
    word(offset + 4, size);
    return offset + 16;
  }

  // A block of these words at the first aligned offset from `offset`; gives the offset after it.
  uint64_t block(uint64_t offset, std::span<const uint32_t> words) {
    const uint64_t at = align(offset);
    const uint64_t data = header(at, static_cast<uint32_t>(8 + 4 * words.size()));
    for (size_t i = 0; i < words.size(); ++i) word(data + 4 * i, words[i]);
    return data + 4 * words.size();
  }

  // Blocks one after the other, each at the first aligned offset after the last; gives the end.
  uint64_t chain(uint64_t offset, std::span<const std::vector<uint32_t>> blocks) {
    for (const auto& b : blocks) offset = block(offset, b);
    return offset;
  }

  std::span<uint8_t> buffer() const { return buf_; }

 private:
  std::span<uint8_t> buf_;
  uint64_t base_;
};

inline uint32_t float_word(float f) { return std::bit_cast<uint32_t>(f); }

// Bytes the tables take, an upper bound.
inline uint64_t stats_tables_size(const StatsTables& t) {
  const uint64_t keys = 1 + t.values.size() + t.other_keys.size();
  const uint64_t entries = t.values.size() + t.decoys;
  return 16 + 4 * keys + 96 + 4 * (32 + 4 * entries) + 4 * (32 + 8 * 4) + 4 * 256 + 64;
}

// Lays the tables out from `offset`; gives the offset after them, or 0 when they do not fit.
inline uint64_t lay_out_stats_tables(std::span<uint8_t> buffer, uint64_t base, uint64_t offset,
                                     const StatsTables& t) {
  if (offset + stats_tables_size(t) > buffer.size()) return 0;
  BlockWriter w(buffer, base);

  std::vector<uint32_t> keys{0};
  std::vector<uint32_t> index_of_value;
  for (const auto& [key, value] : t.values) {
    uint32_t index = 0;
    if (key != 0) {
      index = static_cast<uint32_t>(keys.size());
      keys.push_back(key);
    }
    index_of_value.push_back(index);
  }
  keys.insert(keys.end(), t.other_keys.begin(), t.other_keys.end());
  uint64_t at = w.block(offset, keys) + 256;

  std::vector<uint32_t> q(16, 0);
  if (t.marker_index < q.size()) q[t.marker_index] = kFirstMarker;
  if (t.time_marker_index < q.size()) q[t.time_marker_index] = kSecondMarker;
  at = w.block(at, q) + 256;

  std::vector<std::vector<uint32_t>> chain(4);
  for (size_t m = 0; m < t.values.size(); ++m) {
    chain[0].push_back(t.marker_index);
    chain[1].push_back(index_of_value[m]);
    chain[2].push_back(0);
    chain[3].push_back(float_word(t.values[m].second));
  }
  for (uint32_t d = 0; d < t.decoys; ++d) {
    chain[0].push_back(t.marker_index + 1 + d);
    chain[1].push_back(d % static_cast<uint32_t>(keys.size()));
    chain[2].push_back(0);
    chain[3].push_back(float_word(42.0f));
  }
  if (!chain[0].empty()) at = w.chain(at, chain) + 256;

  std::vector<std::pair<uint32_t, int64_t>> counters;
  if (t.total) counters.push_back({0, *t.total});
  if (t.jason) counters.push_back({2, *t.jason});
  if (t.lucia) counters.push_back({1, *t.lucia});
  if (t.together) counters.push_back({238, *t.together});
  if (!counters.empty()) {
    std::vector<std::vector<uint32_t>> time(3);
    for (const auto& c : counters) {
      time[0].push_back(t.time_marker_index);
      time[1].push_back(0);
      time[2].push_back(c.first);
    }
    at = w.chain(at, time);
    std::vector<uint32_t> values(2 * counters.size());
    for (size_t h = 0; h < counters.size(); ++h) {
      values[2 * h] = static_cast<uint32_t>(static_cast<uint64_t>(counters[h].second));
      values[2 * h + 1] = static_cast<uint32_t>(static_cast<uint64_t>(counters[h].second) >> 32);
    }
    at = w.block(at, values);
  }
  return at;
}

// Lays the tables out from `offset` as above, but with their first marker moved into a marker block
// of its own whose marker word lies at `marker_offset` (its address a multiple of 4, at least 16
// bytes into the buffer and clear of the tables): the buffer's one first marker then sits exactly
// there. Play time needs the second marker beside the first, so it is left out. Gives the offset
// after the tables, or 0 when they do not fit.
inline uint64_t lay_out_stats_tables_marker_at(std::span<uint8_t> buffer, uint64_t base, uint64_t offset,
                                               StatsTables t, uint64_t marker_offset) {
  const uint64_t header = marker_offset - 16 - (base + marker_offset - 16) % 16;
  const uint32_t index = static_cast<uint32_t>((marker_offset - header - 16) / 4);
  t.marker_index = index;
  t.time_marker_index = 16;
  t.total = t.jason = t.lucia = t.together = std::nullopt;
  const uint64_t end = lay_out_stats_tables(buffer, base, offset, t);
  if (end == 0) return 0;
  for (uint64_t at = offset + (4 - (base + offset) % 4) % 4; at + 4 <= end; at += 4) {
    uint32_t w;
    std::memcpy(&w, buffer.data() + at, 4);
    if (w == kFirstMarker) std::memset(buffer.data() + at, 0, 4);
  }
  BlockWriter w(buffer, base);
  w.header(header, 8 + 4 * (index + 1));
  w.word(marker_offset, kFirstMarker);
  return end;
}

}  // namespace ach::standin
