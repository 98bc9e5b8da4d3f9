#pragma once
// Reading what the screen showed: the harness's screenshots and the stand-in game's "windows"
// record lines.
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "integration/harness.h"

namespace ach::it {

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

}  // namespace ach::it
