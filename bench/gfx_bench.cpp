// Drawing and frame output at 1440 × 810 (argument 1) and 2880 × 1620 (argument 2), each figure
// beside a reference doing the same work in the same run: cairo drawing the same shapes on its 8-bit
// surface, memset and memcpy over the float canvas. Compare ratios within one run only: the machines
// are shared and memory-bound figures move between runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/frame.h"
#include "gfx/image.h"

#if defined(ACH_HAVE_CAIRO)
#include <cairo.h>
#endif

namespace {

using namespace ach;

constexpr uint32_t kW = 1440, kH = 810;

uint32_t width_at(int64_t s) { return kW * static_cast<uint32_t>(s); }
uint32_t height_at(int64_t s) { return kH * static_cast<uint32_t>(s); }
size_t float_bytes(int64_t s) { return size_t{width_at(s)} * height_at(s) * sizeof(Pixel); }

const Rgba kBack = rgb8(30, 32, 40);
const Rgba kTop = rgb8(70, 80, 120, 0.97f), kBottom = rgb8(30, 34, 60, 0.97f);
const Rgba kDisc = rgb8(244, 194, 91);
const Rgba kLine = rgb8(200, 210, 230, 0.8f);

// ---- the shapes, in design units of the 1440 × 810 page, multiplied by the scale ----

struct Tile {
  float x, y, w, h, r;
};
Tile tile_at(int n, float s) {
  return Tile{(100.0f + static_cast<float>(n % 2) * 580.0f) * s, (8.0f + static_cast<float>(n / 2) * 80.0f) * s,
              520.0f * s, 74.0f * s, 14.0f * s};
}
void disc_at(int n, float s, float& x, float& y) {
  x = (130.3f + static_cast<float>(n % 10) * 128.0f) * s;
  y = (60.7f + static_cast<float>(n / 10) * 76.0f) * s;
}
struct Segment {
  float x0, y0, x1, y1;
};
Segment line_at(int n, float s) {
  const float a = static_cast<float>(n) * 0.37f;
  const float cx = (120.0f + static_cast<float>(n % 10) * 130.0f) * s, cy = (80.0f + static_cast<float>(n / 10) * 150.0f) * s;
  return Segment{cx - 50.0f * s * std::cos(a), cy - 50.0f * s * std::sin(a), cx + 50.0f * s * std::cos(a),
                 cy + 50.0f * s * std::sin(a)};
}
std::vector<Point> star_at(int n, float s) {
  std::vector<Point> p;
  const float cx = (150.0f + static_cast<float>(n % 5) * 280.0f) * s, cy = (120.0f + static_cast<float>(n / 5) * 190.0f) * s;
  for (int k = 0; k < 5; ++k) {
    const float a = (static_cast<float>(k) * 144.0f - 90.0f) * 3.14159265f / 180.0f;
    p.push_back(Point{cx + 70.0f * s * std::cos(a), cy + 70.0f * s * std::sin(a)});
  }
  return p;
}

void draw_full(Canvas& c, float s) {
  fill_round_rect(c, 0, 0, static_cast<float>(c.width), static_cast<float>(c.height), 22 * s, kBack);
}
void draw_tiles(Canvas& c, float s) {
  for (int n = 0; n < 20; ++n) {
    const Tile t = tile_at(n, s);
    fill_round_rect(c, t.x, t.y, t.w, t.h, t.r, Paint::linear(t.x, t.y, t.x, t.y + t.h, kTop, kBottom));
  }
}
void draw_discs(Canvas& c, float s) {
  for (int n = 0; n < 100; ++n) {
    float x, y;
    disc_at(n, s, x, y);
    fill_circle(c, x, y, 12 * s, kDisc);
  }
}
void draw_page(Canvas& c, float s) {
  draw_full(c, s);
  draw_tiles(c, s);
  draw_discs(c, s);
}
void draw_strokes(Canvas& c, float s) {
  for (int n = 0; n < 20; ++n) {
    const Tile t = tile_at(n, s);
    stroke_round_rect(c, t.x, t.y, t.w, t.h, t.r, 2 * s, kLine);
  }
}
void draw_rings(Canvas& c, float s) {
  for (int n = 0; n < 100; ++n) {
    float x, y;
    disc_at(n, s, x, y);
    draw_ring(c, x, y, 30 * s, 6 * s, 0.7f, kDisc);
  }
}
void draw_lines(Canvas& c, float s) {
  for (int n = 0; n < 50; ++n) {
    const Segment l = line_at(n, s);
    draw_line(c, l.x0, l.y0, l.x1, l.y1, 3 * s, kLine);
  }
}
void draw_diamonds(Canvas& c, float s) {
  for (int n = 0; n < 100; ++n) {
    float x, y;
    disc_at(n, s, x, y);
    fill_diamond(c, x, y, 10 * s, kDisc);
  }
}
void draw_stars(Canvas& c, float s) {
  for (int n = 0; n < 20; ++n) {
    const std::vector<Point> p = star_at(n, s);
    fill_polygon(c, p, p[0].x - 70 * s, p[0].y, p[0].x + 70 * s, p[0].y + 140 * s, kDisc);
  }
}
void draw_clip(Canvas& c, float s) {
  clip_round_rect(c, 0, 0, static_cast<float>(c.width), static_cast<float>(c.height), 22 * s);
}

Image test_picture() {
  Image im;
  im.width = im.height = 128;
  im.pixels.resize(128 * 128);
  for (uint32_t y = 0; y < 128; ++y)
    for (uint32_t x = 0; x < 128; ++x)
      im.pixels[x + y * 128] = rgba_unit(static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 2), 90, 255);
  return im;
}
// 54 pictures at 64 design units, the list's grid of achievement icons.
void draw_pictures(Canvas& c, float s, const Image& im) {
  for (int n = 0; n < 54; ++n) {
    const float x = (40.0f + static_cast<float>(n % 18) * 76.0f) * s, y = (60.0f + static_cast<float>(n / 18) * 200.0f) * s;
    draw_image(c, im, x, y, 64 * s, 10 * s, n % 3 == 0);
  }
}

// ---- references ----

void BM_Memset(benchmark::State& st) {
  const size_t bytes = float_bytes(st.range(0));
  std::vector<Pixel> buf(bytes / sizeof(Pixel));
  for (auto _ : st) {
    std::memset(static_cast<void*>(buf.data()), 0x3c, bytes);
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes));
}
BENCHMARK(BM_Memset)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& st) {
  const size_t bytes = float_bytes(st.range(0));
  std::vector<Pixel> a(bytes / sizeof(Pixel), Pixel{0.1f, 0.2f, 0.3f, 0.5f}), b(bytes / sizeof(Pixel));
  for (auto _ : st) {
    std::memcpy(static_cast<void*>(b.data()), a.data(), bytes);
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes));
}
BENCHMARK(BM_Memcpy)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---- our canvas: each drawing repeated over the same canvas, as a screen redraws its page ----

template <void (*Draw)(Canvas&, float)>
void BM_Draw(benchmark::State& st) {
  const float s = static_cast<float>(st.range(0));
  Canvas c(width_at(st.range(0)), height_at(st.range(0)), premultiply(kBack));
  for (auto _ : st) {
    Draw(c, s);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Draw<draw_full>)->Name("BM_FullRoundRect")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw<draw_tiles>)->Name("BM_Tiles")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw<draw_discs>)->Name("BM_Discs")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw<draw_page>)->Name("BM_Page")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw<draw_strokes>)->Name("BM_Strokes")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw<draw_rings>)->Name("BM_Rings")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw<draw_lines>)->Name("BM_Lines")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw<draw_diamonds>)->Name("BM_Diamonds")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw<draw_stars>)->Name("BM_Stars")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The clip is drawn on a fresh copy of an opaque page each time (clipping twice changes nothing
// more), and so is cairo's; the copy is timed out.
void BM_Clip(benchmark::State& st) {
  const float s = static_cast<float>(st.range(0));
  const Canvas page(width_at(st.range(0)), height_at(st.range(0)), premultiply(kBack));
  for (auto _ : st) {
    st.PauseTiming();
    Canvas c = page;
    c.write();
    st.ResumeTiming();
    draw_clip(c, s);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Clip)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_Pictures(benchmark::State& st) {
  const float s = static_cast<float>(st.range(0));
  const Image im = test_picture();
  Canvas c(width_at(st.range(0)), height_at(st.range(0)), premultiply(kBack));
  for (auto _ : st) {
    draw_pictures(c, s, im);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Pictures)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// ---- frames ----

Canvas page_canvas(int64_t s) {
  Canvas c(width_at(s), height_at(s));
  draw_page(c, static_cast<float>(s));
  return c;
}
// Every pixel different: nothing to gain from knowing what the canvas holds.
Canvas busy_canvas(int64_t s) {
  Canvas c(width_at(s), height_at(s));
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  Pixel* p = c.write();
  for (size_t i = 0; i < c.pixel_count(); ++i) {
    const float a = u(rng);
    p[i] = Pixel{u(rng) * a, u(rng) * a, u(rng) * a, a};
  }
  return c;
}

template <Canvas (*Make)(int64_t)>
void BM_Compose(benchmark::State& st) {
  const Canvas c = Make(st.range(0));
  std::vector<uint32_t> out;
  for (auto _ : st) {
    compose_frame_into(c, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * float_bytes(st.range(0))));
}
BENCHMARK(BM_Compose<page_canvas>)->Name("BM_ComposeFlatPage")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose<busy_canvas>)->Name("BM_ComposeBusy")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The page drawn and turned into its frame: the whole work of a redraw, against cairo's page whose
// surface already is the frame.
void BM_PageFrame(benchmark::State& st) {
  const float s = static_cast<float>(st.range(0));
  Canvas c(width_at(st.range(0)), height_at(st.range(0)));
  std::vector<uint32_t> out;
  for (auto _ : st) {
    draw_page(c, s);
    compose_frame_into(c, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PageFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ComposeRowsFading(benchmark::State& st) {
  Canvas c = page_canvas(st.range(0));
  c.transform = Transform{0.6f, 0, 14, 1};
  std::vector<uint32_t> out;
  for (auto _ : st) {
    compose_frame_into(c, out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComposeRowsFading)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A fractional offset: the frame the toast's slide and the list's zoom take, through compose_frame
// as the runtime calls it (workers and all). Real time: the workers' time counts.
void BM_FrameFractional(benchmark::State& st) {
  Canvas c = busy_canvas(st.range(0));
  c.transform = Transform{0.9f, 0, 30.5f, 1};
  std::vector<uint32_t> out;
  for (auto _ : st) {
    compose_frame_into(c, out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameFractional)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same by worker count (second argument; 0 = as many as the frame uses).
void BM_ComposeFractional(benchmark::State& st) {
  Canvas c = busy_canvas(st.range(0));
  c.transform = Transform{0.9f, 0, 30.5f, 1};
  std::vector<uint32_t> out;
  const unsigned threads = st.range(1) ? static_cast<unsigned>(st.range(1)) : frame_detail::worker_count();
  for (auto _ : st) {
    frame_detail::compose_parallel(c, out, threads);
    benchmark::ClobberMemory();
  }
  st.SetLabel(std::to_string(threads) + " workers");
}
BENCHMARK(BM_ComposeFractional)
    ->ArgsProduct({{1, 2}, {0, 1, 2, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The list's cell reveal over the previous picture, no transform: the row way.
void BM_ComposeRowsReveal(benchmark::State& st) {
  const float s = static_cast<float>(st.range(0));
  Canvas c = page_canvas(st.range(0));
  c.previous = Canvas(c.width, c.height, premultiply(kBack)).pixels;
  set_reveal(c, std::vector<float>(20, 0.4f), 2, 100 * s, 8 * s, 520 * s, 74 * s, 80 * s, 60 * s);
  std::vector<uint32_t> out;
  for (auto _ : st) {
    compose_frame_into(c, out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComposeRowsReveal)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ComposeScaledRevealPatched(benchmark::State& st) {
  const float s = static_cast<float>(st.range(0));
  Canvas c = page_canvas(st.range(0));
  c.transform = Transform{0.9f, 3.5f, 0, 0.97f};
  c.previous = Canvas(c.width, c.height, premultiply(kBack)).pixels;
  set_reveal(c, std::vector<float>(20, 0.4f), 2, 100 * s, 8 * s, 520 * s, 74 * s, 80 * s, 60 * s);
  for (size_t i = 0; i < 20000; ++i) c.patches.push_back(Patch{i * 37, Pixel{0.5f, 0.5f, 0.5f, 1}});
  std::vector<uint32_t> out;
  for (auto _ : st) {
    compose_frame_into(c, out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComposeScaledRevealPatched)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- cairo, the same shapes on its 8-bit surface ----

#if defined(ACH_HAVE_CAIRO)
void cairo_round_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}
void set_colour(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void cairo_full(cairo_t* cr, float s) {
  set_colour(cr, kBack);
  cairo_round_rect(cr, 0, 0, width_at(static_cast<int64_t>(s)), height_at(static_cast<int64_t>(s)), 22 * s);
  cairo_fill(cr);
}
void cairo_tiles(cairo_t* cr, float s) {
  for (int n = 0; n < 20; ++n) {
    const Tile t = tile_at(n, s);
    cairo_pattern_t* p = cairo_pattern_create_linear(t.x, t.y, t.x, t.y + t.h);
    cairo_pattern_add_color_stop_rgba(p, 0, kTop.r, kTop.g, kTop.b, kTop.a);
    cairo_pattern_add_color_stop_rgba(p, 1, kBottom.r, kBottom.g, kBottom.b, kBottom.a);
    cairo_set_source(cr, p);
    cairo_round_rect(cr, t.x, t.y, t.w, t.h, t.r);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
}
void cairo_discs(cairo_t* cr, float s) {
  set_colour(cr, kDisc);
  for (int n = 0; n < 100; ++n) {
    float x, y;
    disc_at(n, s, x, y);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, 12 * s, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}
void cairo_page(cairo_t* cr, float s) {
  cairo_full(cr, s);
  cairo_tiles(cr, s);
  cairo_discs(cr, s);
}
// The band lies inside the rectangle's edge: the path runs along the band's middle.
void cairo_strokes(cairo_t* cr, float s) {
  set_colour(cr, kLine);
  cairo_set_line_width(cr, 2 * s);
  for (int n = 0; n < 20; ++n) {
    const Tile t = tile_at(n, s);
    const double in = s;
    cairo_round_rect(cr, t.x + in, t.y + in, t.w - 2 * in, t.h - 2 * in, t.r - in);
    cairo_stroke(cr);
  }
}
void cairo_rings(cairo_t* cr, float s) {
  set_colour(cr, kDisc);
  cairo_set_line_width(cr, 6 * s);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int n = 0; n < 100; ++n) {
    float x, y;
    disc_at(n, s, x, y);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, 27 * s, -M_PI / 2, -M_PI / 2 + 0.7 * 2 * M_PI);
    cairo_stroke(cr);
  }
}
void cairo_lines(cairo_t* cr, float s) {
  set_colour(cr, kLine);
  cairo_set_line_width(cr, 3 * s);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int n = 0; n < 50; ++n) {
    const Segment l = line_at(n, s);
    cairo_move_to(cr, l.x0, l.y0);
    cairo_line_to(cr, l.x1, l.y1);
    cairo_stroke(cr);
  }
}
void cairo_diamonds(cairo_t* cr, float s) {
  set_colour(cr, kDisc);
  for (int n = 0; n < 100; ++n) {
    float x, y;
    disc_at(n, s, x, y);
    const double d = 10 * s;
    cairo_move_to(cr, x, y - d);
    cairo_line_to(cr, x + d, y);
    cairo_line_to(cr, x, y + d);
    cairo_line_to(cr, x - d, y);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}
void cairo_stars(cairo_t* cr, float s) {
  set_colour(cr, kDisc);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (int n = 0; n < 20; ++n) {
    const std::vector<Point> p = star_at(n, s);
    cairo_move_to(cr, p[0].x, p[0].y);
    for (size_t k = 1; k < p.size(); ++k) cairo_line_to(cr, p[k].x, p[k].y);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

cairo_surface_t* page_surface(int64_t s) {
  cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width_at(s)),
                                                     static_cast<int>(height_at(s)));
  cairo_t* cr = cairo_create(surf);
  set_colour(cr, kBack);
  cairo_paint(cr);
  cairo_destroy(cr);
  return surf;
}

template <void (*Draw)(cairo_t*, float)>
void BM_Cairo(benchmark::State& st) {
  cairo_surface_t* surf = page_surface(st.range(0));
  cairo_t* cr = cairo_create(surf);
  for (auto _ : st) {
    Draw(cr, static_cast<float>(st.range(0)));
    cairo_surface_flush(surf);
    benchmark::ClobberMemory();
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surf);
}
BENCHMARK(BM_Cairo<cairo_full>)->Name("BM_CairoFullRoundRect")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cairo<cairo_tiles>)->Name("BM_CairoTiles")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cairo<cairo_discs>)->Name("BM_CairoDiscs")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cairo<cairo_page>)->Name("BM_CairoPage")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cairo<cairo_strokes>)->Name("BM_CairoStrokes")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cairo<cairo_rings>)->Name("BM_CairoRings")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cairo<cairo_lines>)->Name("BM_CairoLines")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cairo<cairo_diamonds>)->Name("BM_CairoDiamonds")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cairo<cairo_stars>)->Name("BM_CairoStars")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Clip: keep the page only inside the rounded rectangle (DEST_IN also clears what lies outside).
void BM_CairoClip(benchmark::State& st) {
  const float s = static_cast<float>(st.range(0));
  cairo_surface_t* page = page_surface(st.range(0));
  cairo_surface_t* surf = page_surface(st.range(0));
  for (auto _ : st) {
    st.PauseTiming();
    std::memcpy(cairo_image_surface_get_data(surf), cairo_image_surface_get_data(page),
                static_cast<size_t>(cairo_image_surface_get_stride(surf)) * height_at(st.range(0)));
    cairo_surface_mark_dirty(surf);
    st.ResumeTiming();
    cairo_t* cr = cairo_create(surf);
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_round_rect(cr, 0, 0, width_at(st.range(0)), height_at(st.range(0)), 22 * s);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surf);
    benchmark::ClobberMemory();
  }
  cairo_surface_destroy(surf);
  cairo_surface_destroy(page);
}
BENCHMARK(BM_CairoClip)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Pictures: the 128 × 128 picture scaled into the rounded square (box filter, as ours).
void BM_CairoPictures(benchmark::State& st) {
  const float s = static_cast<float>(st.range(0));
  const Image im = test_picture();
  cairo_surface_t* pic = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 128, 128);
  unsigned char* d = cairo_image_surface_get_data(pic);
  const int stride = cairo_image_surface_get_stride(pic);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      uint8_t b[4];
      std::memcpy(b, &im.pixels[static_cast<size_t>(x + y * 128)], 4);
      const uint32_t u = uint32_t{b[3]} << 24 | uint32_t{b[0]} << 16 | uint32_t{b[1]} << 8 | b[2];
      std::memcpy(d + y * stride + x * 4, &u, 4);
    }
  cairo_surface_mark_dirty(pic);
  cairo_surface_t* surf = page_surface(st.range(0));
  cairo_t* cr = cairo_create(surf);
  for (auto _ : st) {
    for (int n = 0; n < 54; ++n) {
      const double x = (40.0 + (n % 18) * 76.0) * s, y = (60.0 + (n / 18) * 200.0) * s, size = 64.0 * s;
      cairo_save(cr);
      cairo_round_rect(cr, x, y, size, size, 10 * s);
      cairo_clip(cr);
      cairo_translate(cr, x, y);
      cairo_scale(cr, size / 128.0, size / 128.0);
      cairo_set_source_surface(cr, pic, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      cairo_restore(cr);
    }
    cairo_surface_flush(surf);
    benchmark::ClobberMemory();
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surf);
  cairo_surface_destroy(pic);
}
BENCHMARK(BM_CairoPictures)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
