#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/cpu.h"
#include "base/utf.h"
#include "progress/report.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(ACH_HAVE_VEX)
#define ACH_SCAN_VEX 1
#endif

namespace ach {
namespace {

constexpr char kMarker[] = "progressUpdate";
constexpr std::size_t kMarkerLen = sizeof kMarker - 1;
static_assert(kMarkerLen == 14);

#if defined(__SSE2__)
constexpr std::size_t kLastAt = kMarkerLen - 1;

constexpr uint64_t word_at(std::size_t at) {
  uint64_t v = 0;
  for (std::size_t k = 0; k < 8; ++k) v |= uint64_t{static_cast<unsigned char>(kMarker[at + k])} << (8 * k);
  return v;
}
constexpr uint64_t kHead = word_at(0), kTail = word_at(kMarkerLen - 8);

#define ACH_INLINE inline __attribute__((always_inline))

ACH_INLINE uint64_t load64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;  // little-endian, as word_at builds the marker's words
}

ACH_INLINE __m128i match16(const unsigned char* p, char c) {
  return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(c));
}

// Whole compares of the positions i + k for the bits k left in `m`.
ACH_INLINE bool settle(const unsigned char* p, std::size_t i, uint64_t m) {
  while (m) {
    const unsigned char* at = p + i + static_cast<std::size_t>(__builtin_ctzll(m));
    if (load64(at) == kHead && load64(at + kMarkerLen - 8) == kTail) return true;
    m &= m - 1;
  }
  return false;
}

// The marker's first and last two bytes sift 64 positions per step. Text built to pass them has to
// repeat 'p' with "te" twelve bytes on, and the last two bytes are the pair memmem's own skip keys
// on, so text that slows this scan slows memmem's skip as well. Positions that pass are sifted once
// more by byte 1 and then compared whole as two overlapping 8-byte words: a step costs a fixed
// handful of compares whatever the text, and nothing is read twice but the step's few loads.
ACH_INLINE bool scan_core(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 64 + kLastAt <= n; i += 64) {
    __m128i v[4];
    for (std::size_t q = 0; q < 4; ++q) {
      const unsigned char* at = p + i + 16 * q;
      v[q] = _mm_and_si128(_mm_and_si128(match16(at, kMarker[0]), match16(at + 12, kMarker[12])),
                           match16(at + kLastAt, kMarker[kLastAt]));
    }
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]))) == 0) [[likely]]
      continue;
    uint64_t m = 0;
    for (std::size_t q = 0; q < 4; ++q) {
      const __m128i w = _mm_and_si128(v[q], match16(p + i + 16 * q + 1, kMarker[1]));
      m |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(w))) << (16 * q);
    }
    if (m != 0 && settle(p, i, m)) return true;
  }
  for (; i + kMarkerLen <= n; ++i) {
    if (p[i] == 'p' && std::memcmp(p + i, kMarker, kMarkerLen) == 0) return true;
  }
  return false;
}

bool scan_sse2(const unsigned char* p, std::size_t n) noexcept { return scan_core(p, n); }

#if defined(ACH_SCAN_VEX)
// The same scan in the VEX encoding: loads fold into the compares, half the instructions per step.
// Only 16-byte vectors, whose stack slots the Windows ABI keeps aligned.
__attribute__((target("avx"))) bool scan_vex(const unsigned char* p, std::size_t n) noexcept {
  return scan_core(p, n);
}
const bool kVex = cpu_has_avx();
#endif

bool scan_marker(const unsigned char* p, std::size_t n) noexcept {
#if defined(ACH_SCAN_VEX)
  if (kVex) return scan_vex(p, n);
#endif
  return scan_sse2(p, n);
}
#else
bool scan_marker(const unsigned char* p, std::size_t n) noexcept {
  for (std::size_t i = 0; i + kMarkerLen <= n; ++i) {
    const void* hit = std::memchr(p + i, 'p', n - kMarkerLen + 1 - i);
    if (!hit) return false;
    i = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - p);
    if (std::memcmp(p + i, kMarker, kMarkerLen) == 0) return true;
  }
  return false;
}
#endif

// UTF-8 validation that steps over ASCII eight bytes at a time; JSON bodies are nearly all ASCII.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    if (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if ((w & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    const std::size_t before = i;
    if (utf8_next(s, i) == 0xFFFD) {
      // utf8_next gives U+FFFD for bad input too; only the real three bytes EF BF BD are valid.
      if (!(i - before == 3 && s.substr(before, 3) == "\xEF\xBF\xBD")) return false;
    }
  }
  return true;
}

// Finds a quoted key ("\"id\"") in a short object text: checks two bytes before a full compare,
// since the text is full of quotes.
std::size_t find_key(std::string_view obj, std::string_view key) {
  if (obj.size() < key.size()) return std::string_view::npos;
  const char* p = obj.data();
  const std::size_t last = obj.size() - key.size();
  for (std::size_t i = 0; i <= last; ++i) {
    if (p[i] == key[0] && p[i + 1] == key[1] && std::memcmp(p + i, key.data(), key.size()) == 0) return i;
  }
  return std::string_view::npos;
}

void skip_space(std::string_view s, std::size_t& i) {
  while (i < s.size()) {
    std::size_t j = i;
    if (!is_unicode_space(utf8_next(s, j))) return;
    i = j;
  }
}

// The value of the first occurrence of `key` in the object text: white space, ":", white space, an
// optional quote, then the longest run of digits as an unsigned 32-bit number. Any failure at that
// first occurrence makes the key absent.
bool read_key(std::string_view obj, std::string_view key, uint32_t& out) {
  std::size_t i = find_key(obj, key);
  if (i == std::string_view::npos) return false;
  i += key.size();
  skip_space(obj, i);
  if (i >= obj.size() || obj[i] != ':') return false;
  ++i;
  skip_space(obj, i);
  if (i < obj.size() && obj[i] == '"') ++i;
  uint64_t v = 0;
  std::size_t digits = 0;
  for (; i < obj.size() && obj[i] >= '0' && obj[i] <= '9'; ++i, ++digits) {
    if (v <= 0xFFFFFFFFull) v = v * 10 + static_cast<uint64_t>(obj[i] - '0');
  }
  if (digits == 0 || v > 0xFFFFFFFFull) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

bool contains_progress_marker(const void* bytes, std::size_t length) noexcept {
  if (!bytes || length < kMarkerLen) return false;
  return scan_marker(static_cast<const unsigned char*>(bytes), length);
}

std::vector<ProgressReport> parse_progress_update(const void* bytes, std::size_t length) {
  std::vector<ProgressReport> out;
  if (!bytes || length == 0) return out;
  std::string_view s(static_cast<const char*>(bytes), length);
  if (s.back() == '\0') s.remove_suffix(1);
  if (!valid_utf8(s)) return out;
  if (s.find("\"progressUpdate\"") == std::string_view::npos) return out;
  std::size_t pos = s.find("\"achievements\"");
  if (pos == std::string_view::npos) return out;
  for (;;) {
    const std::size_t open = s.find('{', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = s.find('}', open);
    if (close == std::string_view::npos) break;
    const std::string_view obj = s.substr(open + 1, close - open - 1);
    uint32_t id = 0, percent = 0;
    if (read_key(obj, "\"id\"", id) && read_key(obj, "\"percentComplete\"", percent) && id >= 1 &&
        id <= 4096) {
      out.push_back({id, std::min<uint32_t>(percent, 100)});
    }
    pos = close + 1;
  }
  return out;
}

bool ReportGate::set_sender(ReportSender sender) {
  if (!sender) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (has_sender_.load(std::memory_order_relaxed)) return false;
  sender_ = std::move(sender);
  has_sender_.store(true, std::memory_order_release);
  return true;
}

void ReportGate::accept(const void* bytes, std::size_t length) noexcept {
  if (length < kMarkerLen || length > kMaxReportBody || !bytes) return;
  if (!scan_marker(static_cast<const unsigned char*>(bytes), length)) return;
  if (!has_sender_.load(std::memory_order_acquire)) return;
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const ProgressReport& r : parse_progress_update(bytes, length)) {
      // A receiver that is gone refuses the pair; the rest are still offered.
      (void)sender_.send(r);
    }
  } catch (...) {
    // An allocation or lock failure loses this body's reports, never the game's call.
  }
}

namespace {
// Built on first use, whatever the order of static start-up; later uses cost one load.
ReportGate& process_gate() noexcept {
  static ReportGate gate;
  return gate;
}
}  // namespace

bool set_report_sender(ReportSender sender) { return process_gate().set_sender(std::move(sender)); }

void accept_request_body(const void* bytes, std::size_t length) noexcept {
  process_gate().accept(bytes, length);
}

}  // namespace ach
