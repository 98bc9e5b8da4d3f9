// The unlock toast in its three themes, settled, over a dark game-like background.
#include <algorithm>

#include "gfx/frame.h"
#include "scene.h"
#include "ui/toast.h"

namespace ach::preview {
namespace {

// Lays a finished picture (transform, patches and all) over the canvas at (x, y), source-over.
void place(Canvas& target, const Canvas& picture, uint32_t x, uint32_t y) {
  std::vector<Pixel> shown;
  compose_pixels(picture, shown);
  Pixel* out = target.write();
  for (uint32_t j = 0; j < picture.height && y + j < target.height; ++j) {
    for (uint32_t i = 0; i < picture.width && x + i < target.width; ++i) {
      const Pixel& s = shown[i + static_cast<size_t>(j) * picture.width];
      Pixel& d = out[x + i + static_cast<size_t>(y + j) * target.width];
      const float inv = 1.0f - s.a;
      d = Pixel{s.r + inv * d.r, s.g + inv * d.g, s.b + inv * d.b, s.a + inv * d.a};
    }
  }
}

struct Sample {
  ThemeId theme;
  uint8_t language;
  uint32_t id;
  const char* name;
};

}  // namespace

ACH_PREVIEW_SCENE(toast_scene, "toast", "The unlock toast in the own, xbox and playstation themes, settled") {
  const Sample samples[] = {
      {ThemeId::own, 0, 7, "Master of the Open Road"},
      {ThemeId::xbox, 1, 12, "\xD0\x9F\xD0\xBE\xD0\xBA\xD0\xBE\xD1\x80\xD0\xB8\xD1\x82\xD0\xB5\xD0\xBB\xD1\x8C "
                             "\xD0\xB4\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB3"},
      {ThemeId::playstation, 10, 30, "\xE4\xB8\x80\xE4\xB8\xAA\xE9\x9D\x9E\xE5\xB8\xB8\xE9\x95\xBF\xE7\x9A\x84"
                                     "\xE6\x88\x90\xE5\xB0\xB1\xE5\x90\x8D\xE7\xA7\xB0"},
  };
  std::vector<ToastFrame> frames;
  uint32_t width = 0, height = 0;
  for (const Sample& s : samples) {
    ToastInput in;
    in.theme = s.theme;
    in.language = s.language;
    in.number = s.id;
    in.name = s.name;
    in.icon = &ctx.icon(s.id);
    in.unlocked = 12;
    in.total = 54;
    in.scale = ctx.scale;
    // Two seconds in: past every theme's motion, burst included (a fixed phase would leave the
    // playstation burst still fading, its enter time being the shortest).
    in.phase = 2.0f / toast_timing(s.theme).enter_seconds;
    frames.push_back(render_toast(in));
    width = std::max(width, frames.back().canvas.width);
    height += frames.back().canvas.height;
  }
  const uint32_t pad = static_cast<uint32_t>(24 * ctx.scale);
  Canvas c(width + 2 * pad, height + pad * static_cast<uint32_t>(frames.size() + 1), premultiply(rgb8(46, 58, 52)));
  uint32_t y = pad;
  for (const ToastFrame& f : frames) {
    place(c, f.canvas, pad, y);
    y += f.canvas.height + pad;
  }
  return c;
}

}  // namespace ach::preview
