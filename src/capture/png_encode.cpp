#include "capture/png_encode.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "gfx/png_write.h"

namespace ach {
namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v)};
  out.insert(out.end(), b, b + 4);
}

// Appends a chunk whose body already stands at out[body_at..]: its length was reserved before it.
void close_chunk(std::vector<uint8_t>& out, size_t length_at) {
  const size_t body = out.size() - length_at - 8;
  const uint32_t n = static_cast<uint32_t>(body);
  out[length_at] = static_cast<uint8_t>(n >> 24);
  out[length_at + 1] = static_cast<uint8_t>(n >> 16);
  out[length_at + 2] = static_cast<uint8_t>(n >> 8);
  out[length_at + 3] = static_cast<uint8_t>(n);
  put32(out, png_crc32(out.data() + length_at + 4, body + 4));
}

size_t open_chunk(std::vector<uint8_t>& out, const char type[4]) {
  const size_t at = out.size();
  put32(out, 0);
  out.insert(out.end(), type, type + 4);
  return at;
}

inline uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

// The sum of the filtered bytes taken as signed values, libpng's measure of a filter's fitness.
inline uint64_t cost(const uint8_t* row, size_t n) {
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += row[i] < 128 ? row[i] : 256 - row[i];
  return sum;
}

}  // namespace

std::vector<uint8_t> png_filtered_rows(const ScreenPicture& pic) {
  const size_t w = pic.width, h = pic.height, row_bytes = w * 3;
  std::vector<uint8_t> out;
  if (w == 0 || h == 0 || pic.pixels.size() < w * h) return out;
  out.resize((row_bytes + 1) * h);
  std::vector<uint8_t> cur(row_bytes), prev(row_bytes, 0);
  std::array<std::vector<uint8_t>, 5> trial;
  for (auto& t : trial) t.resize(row_bytes);
  for (size_t y = 0; y < h; ++y) {
    const uint32_t* src = pic.pixels.data() + y * w;
    for (size_t x = 0; x < w; ++x) {
      const uint32_t u = src[x];
      cur[3 * x] = static_cast<uint8_t>(u >> 16);
      cur[3 * x + 1] = static_cast<uint8_t>(u >> 8);
      cur[3 * x + 2] = static_cast<uint8_t>(u);
    }
    const uint8_t* c = cur.data();
    const uint8_t* p = prev.data();
    uint8_t* f1 = trial[1].data();
    uint8_t* f2 = trial[2].data();
    uint8_t* f3 = trial[3].data();
    uint8_t* f4 = trial[4].data();
    for (size_t i = 0; i < 3 && i < row_bytes; ++i) {
      f1[i] = c[i];
      f2[i] = static_cast<uint8_t>(c[i] - p[i]);
      f3[i] = static_cast<uint8_t>(c[i] - (p[i] >> 1));
      f4[i] = static_cast<uint8_t>(c[i] - p[i]);  // Paeth with nothing to the left is Up
    }
    for (size_t i = 3; i < row_bytes; ++i) {
      f1[i] = static_cast<uint8_t>(c[i] - c[i - 3]);
      f2[i] = static_cast<uint8_t>(c[i] - p[i]);
      f3[i] = static_cast<uint8_t>(c[i] - ((c[i - 3] + p[i]) >> 1));
      f4[i] = static_cast<uint8_t>(c[i] - paeth(c[i - 3], p[i], p[i - 3]));
    }
    uint64_t best = cost(c, row_bytes);
    int pick = 0;
    for (int k = 1; k < 5; ++k) {
      const uint64_t v = cost(trial[k].data(), row_bytes);
      if (v < best) {
        best = v;
        pick = k;
      }
    }
    uint8_t* dst = out.data() + y * (row_bytes + 1);
    dst[0] = static_cast<uint8_t>(pick);
    std::memcpy(dst + 1, pick == 0 ? c : trial[pick].data(), row_bytes);
    cur.swap(prev);
  }
  return out;
}

std::vector<uint8_t> encode_png_rgb(const ScreenPicture& pic, const DeflateEffort& effort) {
  std::vector<uint8_t> out;
  const std::vector<uint8_t> rows = png_filtered_rows(pic);
  if (rows.empty()) return out;
  out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  size_t at = open_chunk(out, "IHDR");
  put32(out, pic.width);
  put32(out, pic.height);
  const uint8_t rest[5] = {8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, filter method 0, no interlace
  out.insert(out.end(), rest, rest + 5);
  close_chunk(out, at);
  at = open_chunk(out, "IDAT");
  out.reserve(out.size() + rows.size() / 2);
  zlib_compress(rows.data(), rows.size(), out, effort);
  close_chunk(out, at);
  at = open_chunk(out, "IEND");
  close_chunk(out, at);
  return out;
}

}  // namespace ach
