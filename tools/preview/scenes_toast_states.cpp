// Toast states: every theme's toast with and without a picture, hidden, rare, with very long Latin
// and Chinese names and without a total, and its entrance frame by frame.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gfx/frame.h"
#include "scene.h"
#include "skin/theme.h"
#include "ui/toast.h"

namespace ach::preview {
namespace {

// Draws sheets of sample toasts, one theme per sheet. Each scene at the end picks a theme and one
// of two builders: one varies the content of toasts that have finished entering, the other keeps
// the content and varies the moment of the entrance. Both fill a list of inputs and pass it to
// toast_sheet, which renders them, sizes one canvas to hold them all and blends them from top to
// bottom in list order.
constexpr const char* kLongLatin = "A very long achievement name that keeps going on and on beyond any reasonable length";
// "This is a very, very long achievement name to test line breaks and the ellipsis" in Chinese.
constexpr const char* kLongChinese =
    "\xE8\xBF\x99\xE6\x98\xAF\xE4\xB8\x80\xE4\xB8\xAA\xE9\x9D\x9E\xE5\xB8\xB8\xE9\x9D\x9E\xE5\xB8\xB8\xE9\x95\xBF"
    "\xE7\x9A\x84\xE6\x88\x90\xE5\xB0\xB1\xE5\x90\x8D\xE7\xA7\xB0\xE7\x94\xA8\xE4\xBA\x8E\xE6\xB5\x8B\xE8\xAF\x95"
    "\xE6\x8D\xA2\xE8\xA1\x8C\xE5\x92\x8C\xE7\x9C\x81\xE7\x95\xA5\xE5\x8F\xB7\xE7\x9A\x84\xE6\x95\x88\xE6\x9E\x9C";

// Toasts stacked on a game-like dusk gradient, each as the window would show it (content transform
// applied, premultiplied over the backdrop).
Canvas toast_sheet(const std::vector<ToastInput>& inputs, float s) {
  std::vector<ToastFrame> frames;
  // Starts with the margins alone; the canvas can only be allocated once every toast has been
  // rendered and measured. At scale 1, two toasts 100 pixels high give 20 + 108 + 108 = 236 rows,
  // with tops at 10 and 118.
  uint32_t w = static_cast<uint32_t>(40 * s), h = static_cast<uint32_t>(20 * s);
  for (const ToastInput& in : inputs) {
    frames.push_back(render_toast(in));
    w = std::max(w, frames.back().canvas.width + static_cast<uint32_t>(40 * s));
    h += frames.back().canvas.height + static_cast<uint32_t>(8 * s);
  }
  Canvas c(w, h);
  Pixel* px = c.write();
  for (uint32_t y = 0; y < h; ++y) {
    // Runs from 0 at the top row to just under 1 at the bottom, so the colour moves from (40, 60,
    // 110) towards (100, 110, 70).
    float f = static_cast<float>(y) / static_cast<float>(h);
    Pixel row = premultiply(Rgba{(40 + 60 * f) / 255.0f, (60 + 50 * f) / 255.0f, (110 - 40 * f) / 255.0f, 1.0f});
    std::fill(px + static_cast<size_t>(y) * w, px + static_cast<size_t>(y + 1) * w, row);
  }
  uint32_t top = static_cast<uint32_t>(10 * s);
  std::vector<Pixel> shown;
  for (const ToastFrame& f : frames) {
    compose_pixels(f.canvas, shown);
    const uint32_t left = static_cast<uint32_t>(20 * s);
    // The second condition in each loop clips at the canvas edge, which keeps the writes through
    // px in bounds.
    for (uint32_t y = 0; y < f.canvas.height && top + y < h; ++y) {
      for (uint32_t x = 0; x < f.canvas.width && left + x < w; ++x) {
        const Pixel& s0 = shown[x + static_cast<size_t>(y) * f.canvas.width];
        Pixel& d = px[left + x + static_cast<size_t>(top + y) * w];
        // The toast's colour already carries its alpha, so only the backdrop is scaled. Red 0.25
        // at alpha 0.25 over 0.4 gives 0.25 + 0.75 * 0.4 = 0.55, and alpha stays 1 over the opaque
        // gradient.
        const float k = 1.0f - s0.a;
        d = Pixel{s0.r + k * d.r, s0.g + k * d.g, s0.b + k * d.b, s0.a + k * d.a};
      }
    }
    top += f.canvas.height + static_cast<uint32_t>(8 * s);
  }
  return c;
}

Canvas toast_states(ThemeId theme, const SceneContext& ctx) {
  const float s = ctx.scale;
  auto base = [&](uint32_t n, const char* name) {
    ToastInput in;
    in.theme = theme;
    in.number = n;
    in.name = name;
    in.unlocked = 12;
    in.total = 54;
    in.scale = s;
    // Phase counts in entrance lengths, so an entrance of 0.5 s gives 4 here, well past its end at
    // 1.
    in.phase = 2.0f / toast_timing(theme).enter_seconds;  // settled
    return in;
  };
  std::vector<ToastInput> v;
  ToastInput a = base(1, "Welcome to Leonida");
  // Only the address is stored and copied into the list, so the picture must stay alive until
  // toast_sheet has rendered it.
  a.icon = &ctx.icon(1);
  v.push_back(a);
  v.push_back(base(2, "Welcome to Leonida"));  // no picture: star emblem / trophy / disc glyph
  ToastInput hidden = base(7, "Hidden Secret");
  hidden.hidden = true;
  hidden.icon = &ctx.icon(7);
  v.push_back(hidden);
  // No field marks a toast as rare: apart from name and picture, only the number 13 sets this one
  // apart from the first.
  ToastInput rare = base(13, "Kingpin of Vice City");
  rare.icon = &ctx.icon(13);
  v.push_back(rare);
  v.push_back(base(13, "Kingpin of Vice City"));  // rare without a picture
  v.push_back(base(60, kLongLatin));
  ToastInput zh = base(20, kLongChinese);
  zh.language = 10;  // zh-CN headline
  v.push_back(zh);
  ToastInput none = base(3, "No Total Here");
  none.total = 0;
  none.unlocked = 0;
  v.push_back(none);
  return toast_sheet(v, s);
}

Canvas toast_entrance(ThemeId theme, const SceneContext& ctx) {
  std::vector<ToastInput> v;
  // Seconds, closer together at the start. Dividing by the theme's own entrance length keeps the
  // sheets of different themes comparable in real time: with 0.5 s, the 0.1 frame has phase 0.2
  // and the last one phase 2.
  for (float t : {0.03f, 0.1f, 0.2f, 0.35f, 0.5f, 0.7f, 1.0f}) {
    ToastInput in;
    in.theme = theme;
    in.number = 13;
    in.name = "Kingpin of Vice City";
    in.icon = &ctx.icon(13);
    in.unlocked = 12;
    in.total = 54;
    in.scale = ctx.scale;
    in.phase = t / toast_timing(theme).enter_seconds;
    v.push_back(in);
  }
  return toast_sheet(v, ctx.scale);
}

}  // namespace

ACH_PREVIEW_SCENE(toast_own_states, "toast-own", "own toast: picture, star emblem, hidden, rare, long Latin and Chinese names, no total") {
  return toast_states(ThemeId::own, ctx);
}
ACH_PREVIEW_SCENE(toast_xbox_states, "toast-xbox", "xbox toast: picture, disc glyph, hidden, rare, long Latin and Chinese names") {
  return toast_states(ThemeId::xbox, ctx);
}
ACH_PREVIEW_SCENE(toast_playstation_states, "toast-playstation",
                  "playstation toast: picture, grade trophies, hidden, rare (gold), long Latin and Chinese names") {
  return toast_states(ThemeId::playstation, ctx);
}
ACH_PREVIEW_SCENE(toast_own_enter, "toast-own-enter", "own toast entering: frames at 0.03 to 1 s") {
  return toast_entrance(ThemeId::own, ctx);
}
ACH_PREVIEW_SCENE(toast_xbox_enter, "toast-xbox-enter", "xbox toast entering: disc pop, slide and pill, 0.03 to 1 s") {
  return toast_entrance(ThemeId::xbox, ctx);
}
ACH_PREVIEW_SCENE(toast_playstation_enter, "toast-playstation-enter", "playstation toast entering: 0.03 to 1 s") {
  return toast_entrance(ThemeId::playstation, ctx);
}

}  // namespace ach::preview
