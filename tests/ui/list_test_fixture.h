// Shared pieces of the list page tests: a small pack, progress, an icon source that records what it
// is asked for, and colour checks on premultiplied pixels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf.h"

#include "gfx/backdrop.h"
#include "gfx/canvas.h"
#include "gfx/image.h"
#include "pack/pack.h"
#include "progress/progress_store.h"
#include "text/glyph_source.h"
#include "text/text.h"
#include "ui/list_cache.h"
#include "ui/list_view.h"

namespace ach::list_test {

class RecordingIcons final : public ListIcons {
 public:
  std::map<uint32_t, Image> images;
  std::vector<uint32_t> asked;
  const Image* icon(uint32_t id) override {
    asked.push_back(id);
    auto it = images.find(id);
    return it == images.end() ? nullptr : &it->second;
  }
};

// Fixed-advance glyphs that also note every line drawn (in UTF-8), so a test can ask which texts
// a picture shows. Only lines rasterised afresh are noted: install a new one per picture.
// `width_percent` widens every measured line (112: digits as wide as Arial's).
class RecordingGlyphs final : public GlyphSource {
 public:
  std::vector<std::string> drawn;
  int32_t width_percent = 100;
  std::shared_ptr<GlyphFont> create_font(int32_t px, uint16_t weight, bool segoe) override {
    auto f = std::make_shared<Font>();
    f->inner = fixed_glyph_source().create_font(px, weight, segoe);
    f->drawn = &drawn;
    f->width_percent = width_percent;
    return f;
  }
  bool has(std::string_view text) const { return std::find(drawn.begin(), drawn.end(), text) != drawn.end(); }

 private:
  struct Font final : GlyphFont {
    std::shared_ptr<GlyphFont> inner;
    std::vector<std::string>* drawn = nullptr;
    int32_t width_percent = 100;
    GlyphExtent measure(std::u16string_view t) override {
      GlyphExtent e = inner->measure(t);
      e.width = e.width * width_percent / 100;
      return e;
    }
    bool render(std::u16string_view t, int32_t w, int32_t h, std::vector<uint8_t>& green) override {
      drawn->push_back(utf16_to_utf8(t));
      return inner->render(t, w, h, green);
    }
  };
};

// A square picture of one colour.
inline Image solid_image(uint8_t r, uint8_t g, uint8_t b, uint32_t side = 16) {
  Image im;
  im.width = im.height = side;
  im.pixels.assign(static_cast<size_t>(side) * side, rgba_unit(r, g, b, 255));
  return im;
}

// Ids 1..n named "Name <id>" with "Description <id>".
inline Pack numbered_pack(uint32_t n) {
  Pack p;
  p.name = "Test pack";
  for (uint32_t id = 1; id <= n; ++id) {
    p.ids.push_back(id);
    p.names[id] = PackEntryText{"Name " + std::to_string(id), "Description " + std::to_string(id)};
  }
  return p;
}

inline ListView settled_view(Tab tab, uint32_t page = 0) {
  ListView v;
  v.tab = tab;
  v.page = page;
  v.shown_for = 10.0f;
  v.changed_at = 0.0f;
  v.list_key_text = "F11";
  return v;
}

inline Rgba straight(const Pixel& p) {
  if (p.a <= 0) return {};
  return Rgba{p.r / p.a, p.g / p.a, p.b / p.a, p.a};
}
inline bool near(Rgba a, Rgba b, float tol = 0.02f) {
  return std::fabs(a.r - b.r) < tol && std::fabs(a.g - b.g) < tol && std::fabs(a.b - b.b) < tol;
}
inline Rgba colour_at(const Canvas& c, float x, float y) {
  return straight(c.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
}

class ListPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_glyph_source(&fixed_glyph_source());
    forget_kept_page();
    clear_backdrop_cache();
  }
  void TearDown() override {
    forget_kept_page();
    clear_backdrop_cache();
    set_glyph_source(nullptr);
  }
};

}  // namespace ach::list_test
