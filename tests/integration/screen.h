#pragma once
// Reading what the screen showed (the harness's screenshots and the stand-in game's "windows"
// record lines), and the pack's pictures for the frames drawn here to compare with it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "integration/harness.h"
#include "pack/icon.h"
#include "pack/pack.h"
#include "ui/list_view.h"

namespace ach::it {

// The pictures of a pack through an icon cache, as the runtime hands them to the list drawing.
struct PackIcons final : ListIcons {
  IconCache& cache;
  const Pack& pack;
  PackIcons(IconCache& cache, const Pack& pack) : cache(cache), pack(pack) {}
  const Image* icon(uint32_t id) override { return icon_for(cache, pack, id); }
};

// A 24-bit bottom-up BMP as the harness writes it.
struct Shot {
  int width = 0;
  int height = 0;
  std::string bytes;
  size_t offset = 0;
  size_t stride = 0;
  // B, G, R of the screen pixel (x, y) from the top left.
  const uint8_t* at(int x, int y) const {
    return reinterpret_cast<const uint8_t*>(bytes.data()) + offset + static_cast<size_t>(height - 1 - y) * stride +
           static_cast<size_t>(x) * 3;
  }
};

inline std::optional<Shot> read_shot(const fs::path& file) {
  auto bytes = read_file(file);
  if (!bytes || bytes->size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return std::nullopt;
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  std::memcpy(&fh, bytes->data(), sizeof fh);
  std::memcpy(&ih, bytes->data() + sizeof fh, sizeof ih);
  if (fh.bfType != 0x4D42 || ih.biBitCount != 24 || ih.biWidth <= 0 || ih.biHeight <= 0) return std::nullopt;
  Shot s;
  s.width = ih.biWidth;
  s.height = ih.biHeight;
  s.offset = fh.bfOffBits;
  s.stride = (static_cast<size_t>(s.width) * 3 + 3) & ~size_t{3};
  if (s.offset + s.stride * static_cast<size_t>(s.height) > bytes->size()) return std::nullopt;
  s.bytes = std::move(*bytes);
  return s;
}

struct Placed {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Placed&) const = default;
};

// What the game's "windows" lines said, one entry per "windows" line group.
struct WindowsSeen {
  Placed client;
  std::vector<Placed> overlays;  // visible windows of the overlay's class
};

// The largest visible overlay window of a "windows" record (the list, when it shows), if any.
inline std::optional<Placed> largest_overlay(const WindowsSeen& w) {
  std::optional<Placed> best;
  for (const Placed& p : w.overlays)
    if (!best || p.w * p.h > best->w * best->h) best = p;
  return best;
}

// Script lines for key presses. The overlay sees a key only while it is down at one of its passes,
// and a pass that draws a whole page under Wine can take a good part of 100 ms: each press is
// held, and let go, for longer than that.
inline std::string key_down(int vk) { return "key " + std::to_string(vk) + " down\nwait 160\n"; }
inline std::string key_up(int vk) { return "key " + std::to_string(vk) + " up\nwait 160\n"; }
inline std::string key_tap(int vk, int times = 1) {
  std::string out;
  for (int i = 0; i < times; ++i) out += key_down(vk) + key_up(vk);
  return out;
}

inline std::vector<WindowsSeen> windows_seen(const std::string& record) {
  std::vector<WindowsSeen> out;
  for (const std::string& line : lines_of(record)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "client") {
      WindowsSeen w;
      in >> w.client.x >> w.client.y >> w.client.w >> w.client.h;
      out.push_back(w);
    } else if (word == "window" && !out.empty()) {
      std::string cls;
      Placed p;
      in >> cls >> p.x >> p.y >> p.w >> p.h;
      if (cls == "QuonAchievements") out.back().overlays.push_back(p);
    }
  }
  return out;
}

// A frame (window units 0xAARRGGBB, w × h) against a shot where the window stood at `at`. Xvfb runs
// no compositing manager, so the screen holds the window's premultiplied pixels as they are (over
// black): every pixel is compared, the translucent ones too, within rounding. Wholly transparent
// pixels are cut out of the window and show whatever lies behind it: those are not compared.
struct ScreenMatch {
  int compared = 0;
  int off = 0;
  std::string first_off;  // the first few differences, one per line
};

inline ScreenMatch match_screen(const Shot& shot, const std::vector<uint32_t>& pixels, const Placed& at) {
  ScreenMatch m;
  for (int y = 0; y < at.h; ++y) {
    for (int x = 0; x < at.w; ++x) {
      const int sx = at.x + x, sy = at.y + y;
      if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) continue;
      const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(at.w) + static_cast<size_t>(x)];
      if (p >> 24 == 0) continue;
      const uint8_t* got = shot.at(sx, sy);
      bool close = true;
      int want[3];
      for (int k = 0; k < 3; ++k) {
        want[k] = static_cast<int>(p >> (8 * k) & 0xFF);
        close = close && std::abs(want[k] - got[k]) <= 2;
      }
      ++m.compared;
      if (!close && ++m.off <= 8) {
        m.first_off += "  (" + std::to_string(x) + "," + std::to_string(y) + ") alpha " + std::to_string(p >> 24) +
                       " want BGR " + std::to_string(want[0]) + "," + std::to_string(want[1]) + "," +
                       std::to_string(want[2]) + " got " + std::to_string(got[0]) + "," + std::to_string(got[1]) +
                       "," + std::to_string(got[2]) + "\n";
      }
    }
  }
  return m;
}

}  // namespace ach::it
