// The toast's per-frame cost while it animates: render_toast for each theme at scale 1 and 2,
// stepping through its first 1.15 s at 16 ms a frame (the frames the runtime redraws), with a
// picture and the rare effects (12 particles), and the same plus the conversion to window bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "gfx/frame.h"
#include "gfx/image.h"
#include "skin/theme.h"
#include "ui/toast.h"

namespace {

using namespace ach;

Image bench_icon() {
  Image im;
  im.width = im.height = 128;
  im.pixels.resize(128 * 128);
  for (uint32_t y = 0; y < 128; ++y)
    for (uint32_t x = 0; x < 128; ++x)
      im.pixels[x + y * 128] = rgba_unit(static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 2), 160, 255);
  return im;
}

void run(benchmark::State& state, bool compose) {
  static const Image icon = bench_icon();
  const auto theme = static_cast<ThemeId>(state.range(0));
  const float scale = static_cast<float>(state.range(1));
  const float enter = toast_timing(theme).enter_seconds;
  ToastInput in;
  in.theme = theme;
  in.number = 13;  // rare: the most effects
  in.name = "Kingpin of Vice City";
  in.icon = &icon;
  in.unlocked = 12;
  in.total = 54;
  in.scale = scale;
  std::vector<uint32_t> out;
  int frame = 0;
  for (auto _ : state) {
    float t = 0.016f * static_cast<float>(frame % 72);  // 0 .. 1.136 s
    in.phase = t / enter;
    ToastFrame f = render_toast(in);
    if (compose) compose_frame_into(f.canvas, out);
    benchmark::DoNotOptimize(f.canvas.data());
    ++frame;
  }
  state.SetLabel(theme_setting_text(theme).data());
}

void BM_RenderToast(benchmark::State& state) { run(state, false); }
void BM_RenderAndComposeToast(benchmark::State& state) { run(state, true); }

void toast_args(benchmark::internal::Benchmark* b) {
  for (int theme = 0; theme < 3; ++theme)
    for (int scale : {1, 2}) b->Args({theme, scale});
  b->ArgNames({"theme", "scale"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_RenderToast)->Apply(toast_args);
BENCHMARK(BM_RenderAndComposeToast)->Apply(toast_args);

}  // namespace

BENCHMARK_MAIN();
