// Drawing and frame output on a 1440 × 810 canvas, beside memset, memcpy and cairo in the same run.
// Compare ratios within one run only: the machines are shared and memory-bound figures move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/frame.h"

#if defined(ACH_HAVE_CAIRO)
#include <cairo.h>
#endif

namespace {

using namespace ach;

constexpr uint32_t kW = 1440, kH = 810;
constexpr size_t kFloatBytes = size_t{kW} * kH * sizeof(Pixel);

const Rgba kBack = rgb8(30, 32, 40);
const Rgba kTop = rgb8(70, 80, 120, 0.97f), kBottom = rgb8(30, 34, 60, 0.97f);
const Rgba kDisc = rgb8(244, 194, 91);

void tile_pos(int n, float& x, float& y) {
  x = 100.0f + static_cast<float>(n % 2) * 580.0f;
  y = 8.0f + static_cast<float>(n / 2) * 80.0f;
}
void disc_pos(int n, float& x, float& y) {
  x = 130.3f + static_cast<float>(n % 10) * 128.0f;
  y = 60.7f + static_cast<float>(n / 10) * 76.0f;
}

void draw_full(Canvas& c) { fill_round_rect(c, 0, 0, kW, kH, 22, kBack); }
void draw_tiles(Canvas& c) {
  for (int n = 0; n < 20; ++n) {
    float x, y;
    tile_pos(n, x, y);
    fill_round_rect(c, x, y, 520, 74, 14, Paint::linear(x, y, x, y + 74, kTop, kBottom));
  }
}
void draw_discs(Canvas& c) {
  for (int n = 0; n < 100; ++n) {
    float x, y;
    disc_pos(n, x, y);
    fill_circle(c, x, y, 12, kDisc);
  }
}

// ---- references ----

void BM_Memset(benchmark::State& s) {
  std::vector<Pixel> buf(size_t{kW} * kH);
  for (auto _ : s) {
    std::memset(static_cast<void*>(buf.data()), 0x3c, kFloatBytes);
    benchmark::ClobberMemory();
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * kFloatBytes));
}
BENCHMARK(BM_Memset)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& s) {
  std::vector<Pixel> a(size_t{kW} * kH, Pixel{0.1f, 0.2f, 0.3f, 0.5f}), b(size_t{kW} * kH);
  for (auto _ : s) {
    std::memcpy(static_cast<void*>(b.data()), a.data(), kFloatBytes);
    benchmark::ClobberMemory();
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * kFloatBytes));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// ---- our canvas ----

void BM_FullRoundRect(benchmark::State& s) {
  Canvas c(kW, kH);
  for (auto _ : s) {
    draw_full(c);
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FullRoundRect)->Unit(benchmark::kMillisecond);

void BM_Tiles(benchmark::State& s) {
  Canvas c(kW, kH, premultiply(kBack));
  for (auto _ : s) {
    draw_tiles(c);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Tiles)->Unit(benchmark::kMillisecond);

void BM_Discs(benchmark::State& s) {
  Canvas c(kW, kH, premultiply(kBack));
  for (auto _ : s) {
    draw_discs(c);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Discs)->Unit(benchmark::kMicrosecond);

void BM_Page(benchmark::State& s) {
  Canvas c(kW, kH);
  for (auto _ : s) {
    draw_full(c);
    draw_tiles(c);
    draw_discs(c);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Page)->Unit(benchmark::kMillisecond);

Canvas page_canvas() {
  Canvas c(kW, kH);
  draw_full(c);
  draw_tiles(c);
  draw_discs(c);
  return c;
}

void BM_ComposePlain(benchmark::State& s) {
  const Canvas c = page_canvas();
  std::vector<uint32_t> out;
  for (auto _ : s) {
    compose_frame_into(c, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * kFloatBytes));
}
BENCHMARK(BM_ComposePlain)->Unit(benchmark::kMillisecond);

void BM_ComposeRowsFading(benchmark::State& s) {
  Canvas c = page_canvas();
  c.transform = Transform{0.6f, 0, 14, 1};
  std::vector<uint32_t> out;
  for (auto _ : s) {
    compose_frame_into(c, out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComposeRowsFading)->Unit(benchmark::kMillisecond);

// A fractional offset takes the parallel way (up to 8 workers), the argument is the worker count.
void BM_ComposeFractional(benchmark::State& s) {
  Canvas c = page_canvas();
  c.transform = Transform{0.9f, 0, 30.5f, 1};
  std::vector<uint32_t> out;
  const unsigned threads = s.range(0) ? static_cast<unsigned>(s.range(0)) : frame_detail::worker_count();
  for (auto _ : s) {
    frame_detail::compose_parallel(c, out, threads);
    benchmark::ClobberMemory();
  }
  s.SetLabel(std::to_string(threads) + " workers");
}
BENCHMARK(BM_ComposeFractional)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The list's cell reveal over the previous picture, no transform: the row way.
void BM_ComposeRowsReveal(benchmark::State& s) {
  Canvas c = page_canvas();
  c.previous = Canvas(kW, kH, premultiply(kBack)).pixels;
  set_reveal(c, std::vector<float>(20, 0.4f), 2, 100, 8, 520, 74, 80, 60);
  std::vector<uint32_t> out;
  for (auto _ : s) {
    compose_frame_into(c, out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComposeRowsReveal)->Unit(benchmark::kMillisecond);

void BM_ComposeScaledRevealPatched(benchmark::State& s) {
  Canvas c = page_canvas();
  c.transform = Transform{0.9f, 3.5f, 0, 0.97f};
  c.previous = Canvas(kW, kH, premultiply(kBack)).pixels;
  set_reveal(c, std::vector<float>(20, 0.4f), 2, 100, 8, 520, 74, 80, 60);
  for (size_t i = 0; i < 20000; ++i) c.patches.push_back(Patch{i * 37, Pixel{0.5f, 0.5f, 0.5f, 1}});
  std::vector<uint32_t> out;
  for (auto _ : s) {
    compose_frame_into(c, out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComposeScaledRevealPatched)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- cairo, the same drawing on its 8-bit surface ----

#if defined(ACH_HAVE_CAIRO)
void cairo_round_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}
void cairo_full(cairo_t* cr) {
  cairo_set_source_rgba(cr, kBack.r, kBack.g, kBack.b, 1);
  cairo_round_rect(cr, 0, 0, kW, kH, 22);
  cairo_fill(cr);
}
void cairo_tiles(cairo_t* cr) {
  for (int n = 0; n < 20; ++n) {
    float x, y;
    tile_pos(n, x, y);
    cairo_pattern_t* p = cairo_pattern_create_linear(x, y, x, y + 74);
    cairo_pattern_add_color_stop_rgba(p, 0, kTop.r, kTop.g, kTop.b, kTop.a);
    cairo_pattern_add_color_stop_rgba(p, 1, kBottom.r, kBottom.g, kBottom.b, kBottom.a);
    cairo_set_source(cr, p);
    cairo_round_rect(cr, x, y, 520, 74, 14);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
}
void cairo_discs(cairo_t* cr) {
  cairo_set_source_rgba(cr, kDisc.r, kDisc.g, kDisc.b, 1);
  for (int n = 0; n < 100; ++n) {
    float x, y;
    disc_pos(n, x, y);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, 12, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

template <void (*Draw)(cairo_t*)>
void BM_Cairo(benchmark::State& s) {
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
  cairo_t* cr = cairo_create(surf);
  cairo_set_source_rgba(cr, kBack.r, kBack.g, kBack.b, 1);
  cairo_paint(cr);
  for (auto _ : s) {
    Draw(cr);
    cairo_surface_flush(surf);
    benchmark::ClobberMemory();
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surf);
}
void cairo_page(cairo_t* cr) {
  cairo_full(cr);
  cairo_tiles(cr);
  cairo_discs(cr);
}
BENCHMARK(BM_Cairo<cairo_full>)->Name("BM_CairoFullRoundRect")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cairo<cairo_tiles>)->Name("BM_CairoTiles")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cairo<cairo_discs>)->Name("BM_CairoDiscs")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cairo<cairo_page>)->Name("BM_CairoPage")->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
