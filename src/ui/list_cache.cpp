/*
 * Hashes what a list page shows into one 64-bit key, and draws the parts of a kept page that later
 * frames move over. list_page_key feeds the theme, pack, progress and view through one KeyHasher
 * in a fixed order, so equal inputs give equal keys. The two draw_kept functions first copy the
 * pixels under a moving part into PageParts and only then draw that part; reversed, the saved
 * background would already contain it. kept_page gives each drawing thread its own slot for the
 * result.
 */
#include "ui/list_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

#include "gfx/frame.h"
#include "text/glyph_source.h"

namespace ach {
namespace {

// A fast 64-bit mix over words: the key is compared, never trusted with anything, so speed over a
// 4096-entry catalogue matters more than strength.
class KeyHasher {
 public:
  // Order counts: adding 1 then 2 gives another state than 2 then 1. Multiplication carries only
  // upwards, so the shift folds the high bits back into the low ones.
  void add(uint64_t v) {
    h_ = (h_ ^ v) * 0x9E3779B97F4A7C15ull;
    h_ ^= h_ >> 29;
  }
  void add_f32(float v) { add(std::bit_cast<uint32_t>(v)); }
  // The length goes in first so that neighbouring fields cannot run together: "ab", "c" and "a",
  // "bc" give different word sequences. It also tells a short tail, padded with zeros below, from
  // one that really ends in zero bytes.
  void add_bytes(const void* data, size_t n) {
    add(n);
    const auto* p = static_cast<const unsigned char*>(data);
    for (; n >= 8; n -= 8, p += 8) {
      uint64_t w;
      // Copied rather than read through a cast, as the data need not be aligned for 64-bit reads.
      std::memcpy(&w, p, 8);
      add(w);
    }
    if (n) {
      uint64_t w = 0;
      std::memcpy(&w, p, n);
      add(w);
    }
  }
  void add_text(std::string_view s) { add_bytes(s.data(), s.size()); }
  template <class T>
  void add_opt(const std::optional<T>& v, uint64_t (*value)(const T&)) {
    // Presence is a word of its own, so an empty optional (0) differs from one that holds zero (1,
    // 0).
    add(v.has_value());
    if (v) add(value(*v));
  }
  uint64_t value() const {
    uint64_t z = h_ + 0x632BE59BD9B4E019ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  uint64_t h_ = 0x243F6A8885A308D3ull;
};

// Screens show play time by the minute.
uint64_t minutes(const uint64_t& ms) { return ms / 60000; }
// add_opt takes a plain function pointer, so even these trivial conversions need the exact const
// reference signature.
uint64_t float_bits(const float& f) { return std::bit_cast<uint32_t>(f); }
uint64_t whole(const uint32_t& v) { return v; }

// Each list is preceded by its count, so an id that moves from the end of one list to the start of
// the next still changes the key.
void add_pack(KeyHasher& h, const Pack& pack) {
  h.add(pack.ids.size());
  for (uint32_t id : pack.ids) h.add(id);
  h.add_text(pack.name);
  h.add(pack.folder.has_value());
  if (pack.folder) {
    const auto& native = pack.folder->native();
    // A native path character can be wider than a byte, so the length is scaled: 10 characters of
    // two bytes are hashed as 20 bytes.
    h.add_bytes(native.data(), native.size() * sizeof(native[0]));
  }
  h.add(pack.hidden.size());
  for (uint32_t id : pack.hidden) h.add(id);
  h.add(pack.names.size());
  for (const auto& [id, text] : pack.names) {
    h.add(id);
    h.add_text(text.name);
    h.add_text(text.description);
  }
}

}  // namespace

uint64_t list_page_key(ThemeId theme, uint8_t language, float scale, const Pack& pack, const ProgressMap& progress,
                       const ListView& view) {
  KeyHasher h;
  h.add(static_cast<uint64_t>(theme));
  h.add(language);
  h.add_f32(scale);
  // Pictures from two glyph sources never mix (tests and the preview switch between them).
  h.add(reinterpret_cast<uintptr_t>(&glyph_source()));
  add_pack(h, pack);
  h.add(progress.size());
  for (const auto& [id, entry] : progress) {
    h.add(id);
    h.add(entry.percent);
    h.add(entry.unlocked_unix);
  }
  h.add(static_cast<uint64_t>(view.tab));
  h.add(view.page);
  if (theme != ThemeId::own) h.add(view.row);  // the own page marks no row
  h.add(view.show_hidden);
  h.add(static_cast<uint64_t>(view.hint));
  h.add_text(view.list_key_text);
  // 61000 ms and 119000 ms both count as minute 1, so the key holds until 120000 ms.
  h.add_opt(view.play_time, minutes);
  // The console pages show the selected one's souvenir, the own page those of its recent strip.
  if (theme != ThemeId::own || view.tab == Tab::All) h.add(view.souvenirs);
  if (view.tab == Tab::Settings) {
    h.add(view.settings.rows.size());
    for (const SettingsViewRow& row : view.settings.rows) {
      h.add_text(row.label);
      h.add_text(row.value);
      h.add(row.action);
      // Three states in one word: 0 for no switch, 1 for off, 2 for on.
      h.add(row.switch_on.has_value() ? 1 + uint64_t{*row.switch_on} : 0);
    }
    h.add(view.settings.sel);
    h.add(view.settings.note.has_value());
    if (view.settings.note) h.add_text(*view.settings.note);
  }
  if (view.tab == Tab::Hundred) {
    const HundredView& c = view.completion;
    h.add_opt(c.time.total, minutes);
    h.add_opt(c.time.jason, minutes);
    h.add_opt(c.time.lucia, minutes);
    h.add_opt(c.time.together, minutes);
    h.add_opt(c.percent, float_bits);
    h.add(c.live);
    h.add_text(c.save);
    h.add_text(c.when);
    h.add(c.goals.size());
    for (const Goal& g : c.goals) {
      h.add(g.id);
      h.add(g.group);
      h.add_text(g.name);
      h.add_opt(g.have, whole);
      h.add(g.need);
      // Packed into one word: at_least in bit 0, money in bit 1, weight from bit 8. Both flags set
      // with weight 3 give 1 + 2 + 768 = 771.
      h.add(static_cast<uint64_t>(g.at_least) | static_cast<uint64_t>(g.money) << 1 |
            static_cast<uint64_t>(g.weight) << 8);
    }
  }
  return h.value();
}

void draw_kept_tab_bar(Canvas& page, PageParts& parts, const ThemePalette& palette, uint8_t language,
                       const ListCounts& counts, Tab tab, float x, float y, float width, TabStyle style,
                       float scale) {
  parts.tab_bar = true;
  parts.bar_x = x, parts.bar_y = y, parts.bar_width = width;
  parts.style = style;
  parts.counts = counts;
  parts.band = tab_bar_band(page, style, x, y, scale);
  const PixelBox& b = parts.band;
  // The old pixel array is written over only when its size matches and nobody else shares it;
  // otherwise a new picture is captured.
  if (b.empty()) {
    parts.band_base = Canvas();
  } else if (parts.band_base.width == b.w && parts.band_base.height == b.h && parts.band_base.pixels.unique() &&
             parts.band_base.pixels.size() == parts.band_base.pixel_count()) {
    // Only the band is read: the rest of the page stays as it is held.
    page.read_region(static_cast<uint32_t>(b.x), static_cast<uint32_t>(b.y), static_cast<uint32_t>(b.x) + b.w,
                     static_cast<uint32_t>(b.y) + b.h, parts.band_base.pixels.discard(), b.w);
  } else {
    parts.band_base = capture_region(page, b.x, b.y, b.w, b.h);
  }
  draw_tab_bar_at(page, palette, language, counts, tab, kNoTab, 1.0f, x, y, width, style, scale);
}

void draw_kept_completion(Canvas& page, PageParts& parts, ThemeId theme, const ThemePalette& palette,
                          uint8_t language, float x, float y, float width, float height, const HundredView& view,
                          float scale) {
  parts.completion_bar = completion_bar(x, y, width, scale);
  parts.completion_percent = view.percent;
  // The bar's pixels with a pixel of edge around them for its anti-aliasing.
  const CompletionBar& bar = parts.completion_bar;
  // Rounded outwards and then held to the page: a bar from 100.4 to 150.4 gives columns 99 to 152,
  // 53 pixels wide.
  const float x0 = std::max(0.0f, std::floor(bar.x) - 1), y0 = std::max(0.0f, std::floor(bar.y) - 1);
  const float x1 = std::min(static_cast<float>(page.width), std::ceil(bar.x + bar.w) + 1);
  const float y1 = std::min(static_cast<float>(page.height), std::ceil(bar.y + bar.h) + 1);
  // Reset first, so a bar that is empty or off the page leaves an empty box instead of the
  // previous page's.
  parts.completion_box = PixelBox{};
  if (x1 > x0 && y1 > y0 && bar.w > 0 && bar.h > 0) {
    parts.completion_box = PixelBox{static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                                    static_cast<uint32_t>(x1 - x0), static_cast<uint32_t>(y1 - y0)};
    const PixelBox& b = parts.completion_box;
    parts.completion_base = capture_region(page, b.x, b.y, b.w, b.h);
  }
  draw_completion(page, theme, palette, language, x, y, width, height, view, 1.0e9f, scale);
}

// Created on a thread's first call and alive until that thread ends; the reference must not be
// handed to another thread.
KeptPage& kept_page() {
  thread_local KeptPage kept;
  return kept;
}

// Assigns over the calling thread's object, so references from kept_page stay good but now see
// valid == false and empty pictures.
void forget_kept_page() { kept_page() = KeptPage{}; }

}  // namespace ach
