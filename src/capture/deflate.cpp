#include "capture/deflate.h"

#include <algorithm>
#include <array>

#include "base/bytes.h"

namespace ach {
namespace {

constexpr uint32_t kWindow = 32768;
constexpr uint32_t kWindowMask = kWindow - 1;
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 258;
constexpr uint32_t kHashBits = 15;
constexpr uint32_t kHashSize = 1u << kHashBits;
// A 3-byte match further back than this costs more than its literals (as zlib judges it).
constexpr uint32_t kTooFar = 4096;
// Symbols per block: zlib's own choice at its default memory level.
constexpr size_t kBlockSymbols = 16384;
constexpr int kLitLenCodes = 286;
constexpr int kDistCodes = 30;
constexpr int kMaxBits = 15;

constexpr std::array<uint16_t, 29> kLenBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLenExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// Order in which the code length code lengths are sent.
constexpr std::array<uint8_t, 19> kClOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct Tables {
  std::array<uint8_t, kMaxMatch + 1> len_code{};  // match length -> 0..28
  std::array<uint8_t, 512> dist_code{};           // as zlib: distance-1 below 256 direct, else 256 + (d-1)>>7
  Tables() {
    for (uint32_t c = 0; c < 29; ++c) {
      const uint32_t end = c + 1 < 29 ? kLenBase[c + 1] : kMaxMatch + 1;
      for (uint32_t l = kLenBase[c]; l < end && l <= kMaxMatch; ++l) len_code[l] = static_cast<uint8_t>(c);
    }
    len_code[kMaxMatch] = 28;
    for (uint32_t c = 0; c < 30; ++c) {
      const uint32_t end = c + 1 < 30 ? kDistBase[c + 1] : 32769;
      for (uint32_t d = kDistBase[c]; d < end; ++d) {
        const uint32_t k = d - 1;
        if (k < 256) dist_code[k] = static_cast<uint8_t>(c);
        else dist_code[256 + (k >> 7)] = static_cast<uint8_t>(c);
      }
    }
  }
  uint32_t dist(uint32_t d) const {
    const uint32_t k = d - 1;
    return k < 256 ? dist_code[k] : dist_code[256 + (k >> 7)];
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

inline uint32_t hash3(const uint8_t* p) { return ((load32(p) & 0xFFFFFFu) * 0x9E3779B1u) >> (32 - kHashBits); }

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void put(uint32_t bits, uint32_t n) {
    acc_ |= static_cast<uint64_t>(bits) << count_;
    count_ += n;
    if (count_ >= 32) {
      const uint32_t low = static_cast<uint32_t>(acc_);
      const uint8_t b[4] = {static_cast<uint8_t>(low), static_cast<uint8_t>(low >> 8), static_cast<uint8_t>(low >> 16),
                            static_cast<uint8_t>(low >> 24)};
      out_.insert(out_.end(), b, b + 4);
      acc_ >>= 32;
      count_ -= 32;
    }
  }
  // Pads to a whole byte and writes every bit held.
  void align() {
    while (count_ > 0) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      count_ = count_ >= 8 ? count_ - 8 : 0;
    }
    acc_ = 0;
  }
  std::vector<uint8_t>& bytes() { return out_; }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  uint32_t count_ = 0;
};

uint32_t reverse_bits(uint32_t code, uint32_t len) {
  uint32_t r = 0;
  for (uint32_t i = 0; i < len; ++i) {
    r = (r << 1) | (code & 1u);
    code >>= 1;
  }
  return r;
}

// Code lengths for the frequencies, none longer than `limit`: Huffman lengths, then the counts per
// length pulled in under the limit (each step keeps the code complete), handed out again so that
// the most frequent symbols keep the shortest codes. At least two symbols get a length, so every
// decoder takes the code as complete.
void build_lengths(const uint32_t* freq_in, int n, int limit, uint8_t* lens) {
  std::vector<uint32_t> freq(freq_in, freq_in + n);
  int used = 0;
  for (int i = 0; i < n; ++i) used += freq[i] != 0;
  for (int i = 0; used < 2 && i < n; ++i) {
    if (freq[i] == 0) {
      freq[i] = 1;
      ++used;
    }
  }
  std::fill(lens, lens + n, 0);
  std::vector<int> syms;
  syms.reserve(used);
  for (int i = 0; i < n; ++i)
    if (freq[i]) syms.push_back(i);
  std::stable_sort(syms.begin(), syms.end(), [&](int a, int b) { return freq[a] < freq[b]; });
  const int m = static_cast<int>(syms.size());
  // Two queues: the sorted leaves and the internal nodes, which are made in rising weight.
  std::vector<uint64_t> weight(2 * m);
  std::vector<int> parent(2 * m, -1);
  for (int i = 0; i < m; ++i) weight[i] = freq[syms[i]];
  int leaf = 0, node = m, next = m;
  auto take = [&]() {
    if (leaf < m && (node >= next || weight[leaf] <= weight[node])) return leaf++;
    return node++;
  };
  while (next < 2 * m - 1) {
    const int a = take(), b = take();
    weight[next] = weight[a] + weight[b];
    parent[a] = parent[b] = next;
    ++next;
  }
  std::vector<int> depth(2 * m, 0);
  for (int i = 2 * m - 3; i >= 0; --i) depth[i] = depth[parent[i]] + 1;
  std::array<uint32_t, 64> count{};
  for (int i = 0; i < m; ++i) ++count[std::min(depth[i], limit)];
  uint64_t total = 0;
  for (int l = 1; l <= limit; ++l) total += static_cast<uint64_t>(count[l]) << (limit - l);
  while (total > (1ull << limit)) {
    --count[limit];
    for (int l = limit - 1; l > 0; --l) {
      if (count[l]) {
        --count[l];
        count[l + 1] += 2;
        break;
      }
    }
    --total;
  }
  // Longest codes to the least frequent symbols.
  int k = 0;
  for (int l = limit; l >= 1; --l)
    for (uint32_t c = 0; c < count[l]; ++c) lens[syms[k++]] = static_cast<uint8_t>(l);
}

void canonical_codes(const uint8_t* lens, int n, uint16_t* codes) {
  std::array<uint32_t, kMaxBits + 2> bl_count{};
  for (int i = 0; i < n; ++i) ++bl_count[lens[i]];
  bl_count[0] = 0;
  std::array<uint32_t, kMaxBits + 2> next{};
  uint32_t code = 0;
  for (int b = 1; b <= kMaxBits; ++b) {
    code = (code + bl_count[b - 1]) << 1;
    next[b] = code;
  }
  for (int i = 0; i < n; ++i)
    codes[i] = lens[i] ? static_cast<uint16_t>(reverse_bits(next[lens[i]]++, lens[i])) : 0;
}

struct Symbol {
  uint16_t litlen;  // a literal byte when dist is 0, else the match length
  uint16_t dist;    // 0, or the match distance 1..32768
};

class Deflater {
 public:
  Deflater(const uint8_t* data, size_t size, std::vector<uint8_t>& out, const DeflateEffort& e)
      : data_(data), size_(size), bits_(out), effort_(e), head_(kHashSize, -1), prev_(kWindow, -1) {
    syms_.reserve(kBlockSymbols);
  }

  void run() {
    const size_t n = size_;
    size_t pos = 0;
    uint32_t prev_len = kMinMatch - 1, prev_dist = 0;
    bool pending_literal = false;
    while (pos < n) {
      const int32_t cand = insert(pos);
      uint32_t cur_len = kMinMatch - 1, cur_dist = 0;
      if (cand >= 0 && prev_len < effort_.max_lazy && pos - static_cast<size_t>(cand) <= kWindow) {
        longest_match(pos, cand, prev_len, cur_len, cur_dist);
        if (cur_len == kMinMatch && cur_dist > kTooFar) cur_len = kMinMatch - 1;
      }
      if (prev_len >= kMinMatch && cur_len <= prev_len) {
        // The match found one byte back is at least as long: take it.
        emit_match(prev_len, prev_dist);
        const size_t end = pos - 1 + prev_len;
        for (size_t q = pos + 1; q < end; ++q) insert(q);
        pos = end;
        pending_literal = false;
        prev_len = kMinMatch - 1;
      } else {
        if (pending_literal) emit_literal(data_[pos - 1]);
        pending_literal = true;
        prev_len = cur_len;
        prev_dist = cur_dist;
        ++pos;
      }
      if (syms_.size() >= kBlockSymbols) flush_block(false, pos - (pending_literal ? 1 : 0));
    }
    if (pending_literal) emit_literal(data_[n - 1]);
    flush_block(true, n);
  }

 private:
  // Links the string at pos into its hash chain; the previous head, or -1.
  int32_t insert(size_t pos) {
    if (pos + 4 > size_) return -1;  // hash3 reads four bytes
    const uint32_t h = hash3(data_ + pos);
    const int32_t cand = head_[h];
    prev_[pos & kWindowMask] = cand;
    head_[h] = static_cast<int32_t>(pos);
    return cand;
  }

  void longest_match(size_t pos, int32_t cand, uint32_t best, uint32_t& out_len, uint32_t& out_dist) const {
    const uint32_t max_len = static_cast<uint32_t>(std::min<size_t>(kMaxMatch, size_ - pos));
    if (max_len < kMinMatch) return;
    const uint8_t* s = data_ + pos;
    const int64_t limit = static_cast<int64_t>(pos) - kWindow;
    uint32_t chain = effort_.max_chain;
    if (best >= effort_.good_length) chain >>= 2;
    const uint32_t nice = std::min(effort_.nice_length, max_len);
    uint32_t best_len = best;
    uint32_t best_dist = 0;
    for (;;) {
      const uint8_t* m = data_ + cand;
      if ((best_len >= max_len || m[best_len] == s[best_len]) && m[0] == s[0] && m[1] == s[1]) {
        uint32_t len = 2;
        while (len + 8 <= max_len) {
          const uint64_t x = load64(m + len) ^ load64(s + len);
          if (x) {
            len += static_cast<uint32_t>(__builtin_ctzll(x)) >> 3;
            goto measured;
          }
          len += 8;
        }
        while (len < max_len && m[len] == s[len]) ++len;
      measured:
        if (len > max_len) len = max_len;
        if (len > best_len) {
          best_len = len;
          best_dist = static_cast<uint32_t>(pos - static_cast<size_t>(cand));
          if (len >= nice) break;
        }
      }
      if (--chain == 0) break;
      const int32_t next = prev_[static_cast<size_t>(cand) & kWindowMask];
      if (next < 0 || next >= cand || next < limit) break;
      cand = next;
    }
    if (best_dist) {
      out_len = best_len;
      out_dist = best_dist;
    }
  }

  void emit_literal(uint8_t b) {
    syms_.push_back({b, 0});
    ++lit_freq_[b];
  }
  void emit_match(uint32_t len, uint32_t dist) {
    syms_.push_back({static_cast<uint16_t>(len), static_cast<uint16_t>(dist)});
    ++lit_freq_[257 + tables().len_code[len]];
    ++dist_freq_[tables().dist(dist)];
  }

  // The symbols since the last block, which cover the bytes from block_start_ to end.
  void flush_block(bool last, size_t end) {
    const Tables& t = tables();
    lit_freq_[256] = 1;
    std::array<uint8_t, kLitLenCodes> ll{};
    std::array<uint8_t, kDistCodes> dl{};
    build_lengths(lit_freq_.data(), kLitLenCodes, kMaxBits, ll.data());
    build_lengths(dist_freq_.data(), kDistCodes, kMaxBits, dl.data());
    int hlit = kLitLenCodes;
    while (hlit > 257 && ll[hlit - 1] == 0) --hlit;
    int hdist = kDistCodes;
    while (hdist > 1 && dl[hdist - 1] == 0) --hdist;

    // Run-length form of the code lengths, with the code length code's frequencies.
    std::vector<uint8_t> all(ll.begin(), ll.begin() + hlit);
    all.insert(all.end(), dl.begin(), dl.begin() + hdist);
    struct Rle {
      uint8_t sym, extra;
    };
    std::vector<Rle> rle;
    std::array<uint32_t, 19> cl_freq{};
    for (size_t i = 0; i < all.size();) {
      const uint8_t v = all[i];
      size_t run = 1;
      while (i + run < all.size() && all[i + run] == v) ++run;
      size_t left = run;
      if (v == 0) {
        while (left >= 11) {
          const size_t k = std::min<size_t>(left, 138);
          rle.push_back({18, static_cast<uint8_t>(k - 11)});
          left -= k;
        }
        if (left >= 3) {
          rle.push_back({17, static_cast<uint8_t>(left - 3)});
          left = 0;
        }
      } else {
        rle.push_back({v, 0});
        --left;
        while (left >= 3) {
          const size_t k = std::min<size_t>(left, 6);
          rle.push_back({16, static_cast<uint8_t>(k - 3)});
          left -= k;
        }
      }
      while (left--) rle.push_back({v, 0});
      i += run;
    }
    for (const Rle& r : rle) ++cl_freq[r.sym];
    std::array<uint8_t, 19> cll{};
    build_lengths(cl_freq.data(), 19, 7, cll.data());
    int hclen = 19;
    while (hclen > 4 && cll[kClOrder[hclen - 1]] == 0) --hclen;

    // Sizes in bits of the dynamic block and of stored blocks for the same bytes.
    uint64_t dyn = 3 + 5 + 5 + 4 + 3ull * hclen;
    for (const Rle& r : rle) dyn += cll[r.sym] + (r.sym == 16 ? 2 : r.sym == 17 ? 3 : r.sym == 18 ? 7 : 0);
    for (int i = 0; i < kLitLenCodes; ++i) {
      uint64_t extra = i >= 257 ? kLenExtra[i - 257] : 0;
      dyn += lit_freq_[i] * (ll[i] + extra);
    }
    for (int i = 0; i < kDistCodes; ++i) dyn += dist_freq_[i] * static_cast<uint64_t>(dl[i] + kDistExtra[i]);
    const size_t raw = end - block_start_;
    const uint64_t stored = (raw / 65535 + 1) * 5 * 8 + raw * 8 + 8;

    if (stored < dyn) {
      write_stored(last, block_start_, end);
    } else {
      std::array<uint16_t, kLitLenCodes> lc{};
      std::array<uint16_t, kDistCodes> dc{};
      std::array<uint16_t, 19> cc{};
      canonical_codes(ll.data(), kLitLenCodes, lc.data());
      canonical_codes(dl.data(), kDistCodes, dc.data());
      canonical_codes(cll.data(), 19, cc.data());
      bits_.put(last ? 1 : 0, 1);
      bits_.put(2, 2);
      bits_.put(static_cast<uint32_t>(hlit - 257), 5);
      bits_.put(static_cast<uint32_t>(hdist - 1), 5);
      bits_.put(static_cast<uint32_t>(hclen - 4), 4);
      for (int i = 0; i < hclen; ++i) bits_.put(cll[kClOrder[i]], 3);
      for (const Rle& r : rle) {
        bits_.put(cc[r.sym], cll[r.sym]);
        if (r.sym == 16) bits_.put(r.extra, 2);
        else if (r.sym == 17) bits_.put(r.extra, 3);
        else if (r.sym == 18) bits_.put(r.extra, 7);
      }
      for (const Symbol& s : syms_) {
        if (s.dist == 0 && s.litlen < 256) {
          bits_.put(lc[s.litlen], ll[s.litlen]);
          continue;
        }
        const uint32_t len = s.litlen;
        const uint32_t dist = s.dist;
        const uint32_t c = t.len_code[len];
        uint32_t bits = lc[257 + c], n = ll[257 + c];
        bits |= static_cast<uint32_t>(len - kLenBase[c]) << n;
        n += kLenExtra[c];
        bits_.put(bits, n);
        const uint32_t d = t.dist(dist);
        bits = dc[d];
        n = dl[d];
        bits |= static_cast<uint32_t>(dist - kDistBase[d]) << n;
        n += kDistExtra[d];
        bits_.put(bits, n);
      }
      bits_.put(lc[256], ll[256]);
    }
    syms_.clear();
    lit_freq_.fill(0);
    dist_freq_.fill(0);
    block_start_ = end;
  }

  void write_stored(bool last, size_t from, size_t to) {
    do {
      const size_t len = std::min<size_t>(to - from, 65535);
      const bool final_piece = last && from + len == to;
      bits_.put(final_piece ? 1 : 0, 1);
      bits_.put(0, 2);
      bits_.align();
      std::vector<uint8_t>& out = bits_.bytes();
      const uint8_t head[4] = {static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8),
                               static_cast<uint8_t>(~len), static_cast<uint8_t>(~len >> 8)};
      out.insert(out.end(), head, head + 4);
      out.insert(out.end(), data_ + from, data_ + from + len);
      from += len;
    } while (from < to);
  }

 public:
  void finish() { bits_.align(); }

 private:
  const uint8_t* data_;
  size_t size_;
  BitWriter bits_;
  DeflateEffort effort_;
  std::vector<int32_t> head_;
  std::vector<int32_t> prev_;
  std::vector<Symbol> syms_;
  std::array<uint32_t, kLitLenCodes> lit_freq_{};
  std::array<uint32_t, kDistCodes> dist_freq_{};
  size_t block_start_ = 0;
};

}  // namespace

uint32_t adler32(const uint8_t* data, size_t n, uint32_t adler) {
  uint32_t a = adler & 0xFFFFu, b = adler >> 16;
  // 5552 is the most bytes whose sums cannot overflow 32 bits before the modulo.
  while (n > 0) {
    size_t k = std::min<size_t>(n, 5552);
    n -= k;
    while (k >= 8) {
      a += data[0]; b += a;
      a += data[1]; b += a;
      a += data[2]; b += a;
      a += data[3]; b += a;
      a += data[4]; b += a;
      a += data[5]; b += a;
      a += data[6]; b += a;
      a += data[7]; b += a;
      data += 8;
      k -= 8;
    }
    while (k--) {
      a += *data++;
      b += a;
    }
    a %= 65521u;
    b %= 65521u;
  }
  return (b << 16) | a;
}

void zlib_compress(const uint8_t* data, size_t size, std::vector<uint8_t>& out, const DeflateEffort& effort) {
  out.push_back(0x78);  // deflate, 32 KiB window
  out.push_back(0x9C);  // default compression; (0x78 << 8 | 0x9C) is a multiple of 31
  {
    Deflater d(data, size, out, effort);
    d.run();
    d.finish();
  }
  const uint32_t a = adler32(data, size);
  const uint8_t tail[4] = {static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 8),
                           static_cast<uint8_t>(a)};
  out.insert(out.end(), tail, tail + 4);
}

}  // namespace ach
