// Text through GDI: one memory device context per font, lines drawn white on black into a 32-bit
// top-down DIB section at twice the wanted size.
#include <windows.h>

#include <cstring>

#include "text/glyph_source.h"

namespace ach {
namespace {

// wchar_t is 16 bits on Windows, so the units can be read in place. A view need not end in a zero,
// so callers pass its length along.
const wchar_t* wide_ptr(std::u16string_view s) { return reinterpret_cast<const wchar_t*>(s.data()); }

// A memory DC with the font selected; released in reverse order of creation.
class GdiFont final : public GlyphFont {
 public:
  GdiFont(HDC dc, HFONT font) : dc_(dc), font_(font) { old_ = font_ ? SelectObject(dc_, font_) : nullptr; }
  // GDI will not properly free a font that is still selected, so the previous object goes back
  // into the context before DeleteObject.
  ~GdiFont() override {
    if (old_) SelectObject(dc_, old_);
    if (font_) DeleteObject(font_);
    DeleteDC(dc_);
  }
  GdiFont(const GdiFont&) = delete;
  GdiFont& operator=(const GdiFont&) = delete;

  GlyphExtent measure(std::u16string_view text) override {
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only fills in r and draws nothing; DT_NOPREFIX keeps an ampersand as a character
    // instead of an underline mark.
    DrawTextW(dc_, wide_ptr(text), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return {r.right - r.left, r.bottom - r.top};
  }

  bool render(std::u16string_view text, int32_t w, int32_t h, std::vector<uint8_t>& green) override {
    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = w;
    // A negative height makes the section top-down, so row 0 of bits is the top row that the
    // caller expects first.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
      if (dib) DeleteObject(dib);
      return false;
    }
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    HGDIOBJ old = SelectObject(dc_, dib);
    std::memset(bits, 0, count * 4);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(255, 255, 255));
    RECT r{2, 0, w, h};
    DrawTextW(dc_, wide_ptr(text), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_NOPREFIX);
    // GDI may batch drawing calls; the flush finishes them before the pixels are read directly
    // from memory.
    GdiFlush();
    green.resize(count);
    const uint8_t* px = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < count; ++i) green[i] = px[i * 4 + 1];  // B, G, R, x
    SelectObject(dc_, old);
    DeleteObject(dib);
    return true;
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_ = nullptr;
};

class GdiSource final : public GlyphSource {
 public:
  std::shared_ptr<GlyphFont> create_font(int32_t pixel_height, uint16_t weight, bool segoe) override {
    // A negative height asks for the em height; a positive one would mean the cell height, with
    // its internal leading.
    HFONT font = CreateFontW(-pixel_height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0,
                             segoe ? L"Segoe UI" : L"Arial");
    HDC dc = CreateCompatibleDC(nullptr);
    // No GdiFont exists yet to own the font, so it is freed here.
    if (!dc) {
      if (font) DeleteObject(font);
      return nullptr;
    }
    return std::make_shared<GdiFont>(dc, font);
  }
};

}  // namespace

GlyphSource& system_glyph_source() {
  static GdiSource source;
  return source;
}

}  // namespace ach
