// Drawing and frame output at 1440 × 810 (/1) and 2880 × 1620 (/2). Each of our figures BM_<Op>/<s>
// has a reference doing the same work in the same binary: BM_Cairo<Op>/<s> draws the same shapes
// with cairo on its 8-bit surface, BM_Memcpy/<s> copies the float canvas once. Every drawing, ours
// and cairo's, starts from a fresh copy of the page's backdrop, made untimed. Times are the
// thread's processor time. Run with repetitions interleaved at random, so a busy machine slows
// every figure alike, and compare ratios of medians within the run; bench/ratios.py prints them
// (its header shows the command).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

void BM_ComposeRowsFading(benchmark::State& st) {
  Canvas c = page_canvas(st.range(0));
  c.transform = Transform{0.6f, 0, 14, 1};
  std::vector<uint32_t> out;
  compose_frame_into(c, out);  // untimed: the first touch of every array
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
  compose_frame_into(c, out);  // untimed: the first touch of every array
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
  compose_frame_into(c, out);  // untimed: the first touch of every array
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
  compose_frame_into(c, out);  // untimed: the first touch of every array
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
  compose_frame_into(c, out);  // untimed: the first touch of every array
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

#endif

// ---- timing ----

// The thread's own processor time: a time slice given to another process on a shared machine
// does not count.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs `prepare` untimed and `run` timed, once per iteration, after one untimed round: the figure
// is the steady redraw, not the first touch of fresh memory.
void timed(benchmark::State& st, const std::function<void()>& prepare, const std::function<void()>& run) {
  if (prepare) prepare();
  run();
  for (auto _ : st) {
    if (prepare) prepare();
    const double t0 = thread_seconds();
    run();
    benchmark::ClobberMemory();
    st.SetIterationTime(thread_seconds() - t0);
  }
}

// `iterations` fixes the count where each run needs a costly untimed preparation.
void add(const std::string& name, std::function<void(benchmark::State&, int64_t)> body, int iterations = 0) {
  for (int64_t s : {1, 2}) {
    auto* b = benchmark::RegisterBenchmark((name + "/" + std::to_string(s)).c_str(),
                                           [body, s](benchmark::State& st) { body(st, s); });
    b->UseManualTime()->Unit(benchmark::kMicrosecond);
    if (iterations) b->Iterations(iterations);
  }
}

// ---- ours ----

// What a page starts from: a copy of its backdrop picture (a flat one here), made again before
// each timed drawing, untimed, as a real frame gets one; a canvas drawn over and over instead
// would keep the pixels the first round wrote out.
struct FreshPage {
  Canvas backdrop, c;
  explicit FreshPage(int64_t s, Pixel fill = premultiply(kBack))
      : backdrop(width_at(s), height_at(s), fill), c(width_at(s), height_at(s), fill) {}
  void renew() { c.pixels.assign(backdrop.pixels); }
};

void drawing(benchmark::State& st, int64_t s, void (*draw)(Canvas&, float)) {
  FreshPage page(s);
  timed(st, [&] { page.renew(); }, [&] { draw(page.c, static_cast<float>(s)); });
}

void memcpy_of_canvas(benchmark::State& st, int64_t s) {
  const size_t n = float_bytes(s) / sizeof(Pixel);
  std::vector<Pixel> from(n, Pixel{0.1f, 0.2f, 0.3f, 0.5f}), to(n);
  timed(st, nullptr, [&] { std::memcpy(static_cast<void*>(to.data()), from.data(), n * sizeof(Pixel)); });
}

void composing(benchmark::State& st, int64_t s, Canvas (*make)(int64_t)) {
  const Canvas c = make(s);
  std::vector<uint32_t> out;
  timed(st, nullptr, [&] { compose_frame_into(c, out); });
}

// Clip on a fresh copy of an opaque page each time (clipping twice changes nothing more).
void clipping(benchmark::State& st, int64_t s) {
  Canvas page(width_at(s), height_at(s), premultiply(kBack));
  (void)page.write();
  Canvas c;
  timed(
      st,
      [&] {
        c = page;
        (void)c.write();
      },
      [&] { draw_clip(c, static_cast<float>(s)); });
}

void pictures(benchmark::State& st, int64_t s) {
  FreshPage page(s);
  const Image im = test_picture();
  timed(st, [&] { page.renew(); }, [&] { draw_pictures(page.c, static_cast<float>(s), im); });
}

// The page drawn on a fresh canvas and turned into its frame: the whole work of a redraw.
void page_frame(benchmark::State& st, int64_t s) {
  FreshPage page(s, Pixel{0, 0, 0, 0});
  std::vector<uint32_t> out;
  timed(st, [&] { page.renew(); }, [&] {
    draw_page(page.c, static_cast<float>(s));
    compose_frame_into(page.c, out);
  });
}

#if defined(ACH_HAVE_CAIRO)
// ---- cairo ----

struct CairoPage {
  cairo_surface_t* surf;
  cairo_t* cr;
  explicit CairoPage(int64_t s) : surf(page_surface(s)), cr(cairo_create(surf)) {}
  ~CairoPage() {
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
  }
  CairoPage(const CairoPage&) = delete;
  CairoPage& operator=(const CairoPage&) = delete;
};

// The same fresh start as ours: the backdrop surface copied in, untimed, before each drawing.
struct CairoFreshPage {
  CairoPage backdrop, p;
  size_t bytes;
  explicit CairoFreshPage(int64_t s)
      : backdrop(s), p(s), bytes(static_cast<size_t>(cairo_image_surface_get_stride(p.surf)) * height_at(s)) {}
  void renew() {
    std::memcpy(cairo_image_surface_get_data(p.surf), cairo_image_surface_get_data(backdrop.surf), bytes);
    cairo_surface_mark_dirty(p.surf);
  }
};

void cairo_drawing(benchmark::State& st, int64_t s, void (*draw)(cairo_t*, float)) {
  CairoFreshPage page(s);
  timed(st, [&] { page.renew(); }, [&] {
    draw(page.p.cr, static_cast<float>(s));
    cairo_surface_flush(page.p.surf);
  });
}

// Clip: keep a fresh copy of the page only inside the rounded rectangle. Only the four corners lie
// outside it, and ours touches only them; so does the reference: DEST_OUT of the four corner
// pieces (the square less its quarter disc), where DEST_IN of the rounded rectangle would clear
// the whole canvas. The two give the same picture, to within 1 of 255 on a few edge pixels
// (checked before timing).
void cairo_clip_to(cairo_surface_t* surf, int64_t s, bool corners_only) {
  const double w = width_at(s), h = height_at(s), r = 22.0 * static_cast<double>(s);
  cairo_t* cr = cairo_create(surf);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  if (corners_only) {
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    struct Corner {
      double x, y, ex, ey, cx, cy, a0;
    };
    const Corner corners[] = {{0, 0, r, 0, r, r, -M_PI / 2},        {w, 0, w, r, w - r, r, 0},
                              {w, h, w - r, h, w - r, h - r, M_PI / 2}, {0, h, 0, h - r, r, h - r, M_PI}};
    for (const Corner& k : corners) {
      cairo_move_to(cr, k.x, k.y);
      cairo_line_to(cr, k.ex, k.ey);
      cairo_arc_negative(cr, k.cx, k.cy, r, k.a0, k.a0 - M_PI / 2);
      cairo_close_path(cr);
    }
  } else {
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    cairo_round_rect(cr, 0, 0, w, h, r);
  }
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surf);
}

void cairo_clipping(benchmark::State& st, int64_t s) {
  CairoFreshPage page(s), whole(s);
  page.renew();
  whole.renew();
  cairo_clip_to(page.p.surf, s, true);
  cairo_clip_to(whole.p.surf, s, false);
  const unsigned char *a = cairo_image_surface_get_data(page.p.surf), *b = cairo_image_surface_get_data(whole.p.surf);
  size_t differ = 0;
  for (size_t i = 0; i < page.bytes; ++i) {
    const int d = std::abs(a[i] - b[i]);
    if (d > 1) {
      st.SkipWithError("the corners' clip gives another picture than the whole canvas's");
      return;
    }
    differ += d != 0;
  }
  st.counters["bytes_off_by_1"] = static_cast<double>(differ);
  timed(st, [&] { page.renew(); }, [&] { cairo_clip_to(page.p.surf, s, true); });
}

// Pictures: the 128 × 128 picture scaled into the rounded square with cairo's GOOD filter (a box
// filter when shrinking, as ours).
void cairo_pictures(benchmark::State& st, int64_t s) {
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
  CairoFreshPage page(s);
  CairoPage& p = page.p;
  const double k = static_cast<double>(s);
  timed(st, [&] { page.renew(); }, [&] {
    for (int n = 0; n < 54; ++n) {
      const double x = (40.0 + (n % 18) * 76.0) * k, y = (60.0 + (n / 18) * 200.0) * k, size = 64.0 * k;
      cairo_save(p.cr);
      cairo_round_rect(p.cr, x, y, size, size, 10 * k);
      cairo_clip(p.cr);
      cairo_translate(p.cr, x, y);
      cairo_scale(p.cr, size / 128.0, size / 128.0);
      cairo_set_source_surface(p.cr, pic, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(p.cr), CAIRO_FILTER_GOOD);
      cairo_paint(p.cr);
      cairo_restore(p.cr);
    }
    cairo_surface_flush(p.surf);
  });
  cairo_surface_destroy(pic);
}
#endif

void register_all() {
  struct Shape {
    const char* name;
    void (*ours)(Canvas&, float);
#if defined(ACH_HAVE_CAIRO)
    void (*ref)(cairo_t*, float);
#endif
  };
#if defined(ACH_HAVE_CAIRO)
#define ACH_SHAPE(n, o, r) {n, o, r}
#else
#define ACH_SHAPE(n, o, r) {n, o}
#endif
  const Shape shapes[] = {ACH_SHAPE("FullRoundRect", draw_full, cairo_full), ACH_SHAPE("Tiles", draw_tiles, cairo_tiles),
                          ACH_SHAPE("Discs", draw_discs, cairo_discs),       ACH_SHAPE("Page", draw_page, cairo_page),
                          ACH_SHAPE("Strokes", draw_strokes, cairo_strokes), ACH_SHAPE("Rings", draw_rings, cairo_rings),
                          ACH_SHAPE("Lines", draw_lines, cairo_lines),       ACH_SHAPE("Diamonds", draw_diamonds, cairo_diamonds),
                          ACH_SHAPE("Stars", draw_stars, cairo_stars)};
#undef ACH_SHAPE
  for (const Shape& sh : shapes) {
    add(std::string("BM_") + sh.name, [sh](benchmark::State& st, int64_t s) { drawing(st, s, sh.ours); });
#if defined(ACH_HAVE_CAIRO)
    add(std::string("BM_Cairo") + sh.name, [sh](benchmark::State& st, int64_t s) { cairo_drawing(st, s, sh.ref); });
#endif
  }
  add("BM_Clip", clipping, 40);
  add("BM_Pictures", pictures);
  add("BM_PageFrame", page_frame);
#if defined(ACH_HAVE_CAIRO)
  add("BM_CairoClip", cairo_clipping, 40);
  add("BM_CairoPictures", cairo_pictures);
#endif
  add("BM_Memcpy", memcpy_of_canvas);
  add("BM_ComposeFlatPage", [](benchmark::State& st, int64_t s) { composing(st, s, page_canvas); });
  add("BM_ComposeBusy", [](benchmark::State& st, int64_t s) { composing(st, s, busy_canvas); });
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
