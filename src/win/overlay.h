#pragma once
// The overlay windows' portable side: the game's client area and where pictures go on it.
#include <cstdint>
#include <cstring>
#include <vector>

namespace ach {

// The game window's client rectangle in screen pixels.
struct ClientArea {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool usable = false;
  bool operator==(const ClientArea&) const = default;
};

// A client area shows something only when both sides are at least 101 pixels.
inline constexpr int32_t kMinUsableSide = 101;
inline bool area_usable(int32_t width, int32_t height) {
  return width >= kMinUsableSide && height >= kMinUsableSide;
}

struct ScreenPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// The list picture sits centred on the client area; a picture larger than the area gets a negative
// offset so that the centres still meet (the halving truncates toward zero).
inline ScreenPoint centred_on(const ClientArea& area, int32_t picture_width, int32_t picture_height) {
  return {area.left + (area.width - picture_width) / 2, area.top + (area.height - picture_height) / 2};
}

// A rectangle of a picture in its pixels: what a push sends to the window.
struct PixelRect {
  uint32_t x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w == 0 || h == 0; }
  bool operator==(const PixelRect&) const = default;
};

// Where two width × height frames differ, as rectangles appended to `out`. The columns are cut
// into blocks of 128; in each block every run of changed rows (8 rows the same there part them)
// gives the rectangle from its first to its last changed column, and runs of neighbouring blocks
// over the same rows join. A selection move that changes two rows while a panel beside them fades
// sends the rows and the panel, not the box around both. Beyond `most` rectangles the last one
// takes in the rest.
// Rows lie `before_stride` and `after_stride` units apart; the rectangles are in the columns and rows
// given (0, 0 at the first unit of each).
inline void changed_rects(const uint32_t* before, size_t before_stride, const uint32_t* after, size_t after_stride,
                          uint32_t width, uint32_t height, std::vector<PixelRect>& out, size_t most = 32) {
  constexpr uint32_t kBlock = 128;
  constexpr uint32_t kGap = 8;  // fewer unchanged rows than this do not part a run (lines of text)
  const size_t first = out.size();
  for (uint32_t bx = 0; bx < width; bx += kBlock) {
    const uint32_t ex = width - bx > kBlock ? bx + kBlock : width;
    bool open = false;
    uint32_t last = 0;  // the last changed row of the open run
    for (uint32_t j = 0; j < height; ++j) {
      const uint32_t* b = before + static_cast<size_t>(j) * before_stride;
      const uint32_t* a = after + static_cast<size_t>(j) * after_stride;
      if (std::memcmp(a + bx, b + bx, (ex - bx) * sizeof(uint32_t)) == 0) {
        if (open && j - last > kGap) open = false;
        continue;
      }
      last = j;
      uint32_t i = bx;
      while (a[i] == b[i]) ++i;
      uint32_t e = ex;
      while (a[e - 1] == b[e - 1]) --e;
      if (!open) {
        out.push_back(PixelRect{i, j, e - i, 1});
        open = true;
        continue;
      }
      PixelRect& r = out.back();
      const uint32_t left = i < r.x ? i : r.x, right = e > r.x + r.w ? e : r.x + r.w;
      r = PixelRect{left, r.y, right - left, j + 1 - r.y};
    }
  }
  // Runs over the same rows in neighbouring blocks become one (blocks were walked left to right).
  size_t kept = first;
  for (size_t k = first; k < out.size(); ++k) {
    const PixelRect r = out[k];
    bool joined = false;
    for (size_t m = first; m < kept; ++m) {
      PixelRect& q = out[m];
      if (q.y == r.y && q.h == r.h && r.x >= q.x + q.w && r.x - (q.x + q.w) < kBlock) {
        q.w = r.x + r.w - q.x;
        joined = true;
        break;
      }
    }
    if (!joined) out[kept++] = r;
  }
  out.resize(kept);
  while (out.size() - first > most) {
    const PixelRect r = out.back();
    out.pop_back();
    PixelRect& q = out.back();
    const uint32_t x0 = r.x < q.x ? r.x : q.x, y0 = r.y < q.y ? r.y : q.y;
    const uint32_t x1 = r.x + r.w > q.x + q.w ? r.x + r.w : q.x + q.w;
    const uint32_t y1 = r.y + r.h > q.y + q.h ? r.y + r.h : q.y + q.h;
    q = PixelRect{x0, y0, x1 - x0, y1 - y0};
  }
}

inline void changed_rects(const uint32_t* before, const uint32_t* after, uint32_t width, uint32_t height,
                          std::vector<PixelRect>& out, size_t most = 32) {
  changed_rects(before, width, after, width, width, height, out, most);
}

}  // namespace ach
