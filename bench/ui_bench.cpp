// The toast's per-frame cost while it animates: render_toast for each theme at scale 1 and 2,
// stepping through its first 1.15 s at 16 ms a frame (the frames the runtime redraws), with a
// picture and the rare effects (12 particles), and the same plus the conversion to window bytes.
#include <benchmark/benchmark.h>

#include <cmath>

#include <sys/resource.h>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "gfx/backdrop.h"
#include "gfx/frame.h"
#include "gfx/image.h"
#include "gfx/row_spans.h"
#include "skin/theme.h"
#include "settings/settings.h"
#include "ui/console_page.h"
#include "ui/list_cache.h"
#include "ui/list_view.h"
#include "ui/settings_view.h"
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

// ---- console list pages and the Settings tab ----
//
// Each console page with the 54 built-in achievements drawn from scratch (a cache miss) at the list
// scale of a 1440 × 810 and a 2880 × 1620 client, beside memcpy of a canvas of the same size; and a
// Settings selection-move frame (kept rows, only the highlight blended) beside a full redraw of
// the tab.

struct BenchIcons final : ListIcons {
  const Image* icon(uint32_t) override {
    static const Image im = bench_icon();
    return &im;
  }
};

const Pack& bench_pack() {
  static const Pack p = [] {
    Pack pack;
    pack.name = "Grand Theft Auto VI";
    for (uint32_t id = 1; id <= 54; ++id) {
      pack.ids.push_back(id);
      std::string name = "Achievement name ";
      name += std::to_string(id);
      pack.names[id] = PackEntryText{name, "What it takes to earn it, in a line"};
    }
    pack.hidden = {4, 17};
    return pack;
  }();
  return p;
}

ProgressMap bench_progress() {
  ProgressMap m;
  for (uint32_t id : {1u, 2u, 5u, 6u, 9u, 13u, 21u, 30u}) m[id] = AchievementProgress{100, 1'795'000'000 + id * 3600};
  m[3] = AchievementProgress{40, 0};
  return m;
}

ListView bench_view(Tab tab) {
  ListView v;
  v.tab = tab;
  v.row = 2;
  v.shown_for = 10;
  v.changed_at = 5;
  v.hint = Hint::Xbox;
  v.list_key_text = "F11";
  v.play_time = 3'600'000ull * 41;
  v.settings.rows = settings_rows(Settings{}, 0, Hint::Xbox);
  v.settings.sel = 3;
  v.previous_selection = 2;
  return v;
}

float client_scale(int64_t client_width) {
  return list_scale(ThemeId::xbox, 1.0f, static_cast<float>(client_width), static_cast<float>(client_width) * 0.5625f);
}

Canvas console_page(ThemeId theme, float scale, const ListView& v) {
  static BenchIcons icons;
  static const ProgressMap progress = bench_progress();
  return theme == ThemeId::xbox ? draw_xbox_page(0, scale, bench_pack(), progress, icons, v)
                                : draw_playstation_page(0, scale, bench_pack(), progress, icons, v);
}

void BM_ConsolePageMiss(benchmark::State& state) {
  const auto theme = static_cast<ThemeId>(state.range(0));
  const float scale = client_scale(state.range(1));
  const ListView v = bench_view(Tab::All);
  for (auto _ : state) {
    Canvas c = console_page(theme, scale, v);
    benchmark::DoNotOptimize(c.pixels.raw());
    recycle_canvas(std::move(c));  // as the page cache hands the old page back
  }
  state.SetLabel(theme_setting_text(theme).data());
}
BENCHMARK(BM_ConsolePageMiss)
    ->Args({1, 1440})->Args({1, 2880})->Args({2, 1440})->Args({2, 2880})
    ->ArgNames({"theme", "client"})->Unit(benchmark::kMillisecond);

// The reference: streaming a canvas of the page's size once.
void BM_PageCanvasMemcpy(benchmark::State& state) {
  const float scale = client_scale(state.range(0));
  const size_t n = static_cast<size_t>(std::lround(1440 * scale)) * static_cast<size_t>(std::lround(810 * scale));
  std::vector<Pixel> a(n, Pixel{0.1f, 0.2f, 0.3f, 0.5f}), b(n);
  for (auto _ : state) {
    std::memcpy(static_cast<void*>(b.data()), a.data(), n * sizeof(Pixel));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PageCanvasMemcpy)->Arg(1440)->Arg(2880)->ArgName("client")->Unit(benchmark::kMillisecond);

// A frame of a selection move on the Settings tab, through the list's own path: the page kept
// from the first frame, the highlight blended over it at this moment of its slide.
void BM_SettingsMoveFrame(benchmark::State& state) {
  static BenchIcons icons;
  static const ProgressMap progress = bench_progress();
  const auto theme = static_cast<ThemeId>(state.range(0));
  const float s = client_scale(1440);
  ListView v = bench_view(Tab::Settings);
  int frame = 0;
  for (auto _ : state) {
    v.shown_for = v.changed_at + 0.016f * static_cast<float>(frame++ % 13);  // within the 0.22 s slide
    ListFrame f = render_list_view(theme, 0, s, bench_pack(), progress, icons, v);
    benchmark::DoNotOptimize(f.canvas.patches.data());
  }
  state.SetLabel(theme_setting_text(theme).data());
}
BENCHMARK(BM_SettingsMoveFrame)->Arg(1)->Arg(2)->ArgName("theme")->Unit(benchmark::kMillisecond);

// The same frame drawn whole: the page with the Settings tab from scratch.
void BM_SettingsFullRedraw(benchmark::State& state) {
  const auto theme = static_cast<ThemeId>(state.range(0));
  const float s = client_scale(1440);
  const ListView v = bench_view(Tab::Settings);
  for (auto _ : state) {
    Canvas c = console_page(theme, s, v);
    benchmark::DoNotOptimize(c.pixels.raw());
    recycle_canvas(std::move(c));
  }
  state.SetLabel(theme_setting_text(theme).data());
}
BENCHMARK(BM_SettingsFullRedraw)->Arg(1)->Arg(2)->ArgName("theme")->Unit(benchmark::kMillisecond);

}  // namespace

// ---- the own page and the kept page ----
//
// A kept-page hit must allocate nothing: allocations are counted (alloc_count.cpp).

namespace {

// The own page at the list scale of a 16:9 client this many pixels wide.
float own_scale(int64_t client_width) {
  return list_scale(ThemeId::own, 1.0f, static_cast<float>(client_width), static_cast<float>(client_width) * 0.5625f);
}

ListFrame own_frame(const ListView& v, const ProgressMap& progress, float scale) {
  static BenchIcons icons;
  return render_list_view(ThemeId::own, 0, scale, bench_pack(), progress, icons, v);
}

// A cache miss every frame: the progress differs from the kept page's, so the whole page is drawn
// (on the pixel array the last page handed back).
void BM_OwnPageMiss(benchmark::State& state) {
  forget_kept_page();
  const float scale = own_scale(state.range(0));
  const ListView v = bench_view(Tab::All);
  ProgressMap progress = bench_progress();
  uint32_t frame = 0;
  for (auto _ : state) {
    progress[3].percent = static_cast<uint8_t>(40 + (frame++ & 1));
    ListFrame f = own_frame(v, progress, scale);
    benchmark::DoNotOptimize(f.canvas.pixels.raw());
  }
  state.counters["pages_drawn"] = static_cast<double>(kept_page().draws);
}
BENCHMARK(BM_OwnPageMiss)->Arg(1440)->Arg(2880)->ArgName("client")->Unit(benchmark::kMillisecond);

// The completion tab drawn afresh in each theme at the list scale of a 1440 x 810 client, through
// the list's own path (the progress differs from the kept page's every frame), its share bar at rest.
void BM_CompletionTabMiss(benchmark::State& state) {
  static BenchIcons icons;
  forget_kept_page();
  const auto theme = static_cast<ThemeId>(state.range(0));
  const float scale = list_scale(theme, 1.0f, 1440.0f, 810.0f);
  const ListView v = bench_view(Tab::Hundred);
  ProgressMap progress = bench_progress();
  const uint64_t before = kept_page().draws;
  uint32_t frame = 0;
  for (auto _ : state) {
    progress[3].percent = static_cast<uint8_t>(40 + (frame++ & 1));
    ListFrame f = render_list_view(theme, 0, scale, bench_pack(), progress, icons, v);
    benchmark::DoNotOptimize(f.canvas.pixels.raw());
  }
  state.counters["pages_drawn"] =
      benchmark::Counter(static_cast<double>(kept_page().draws - before), benchmark::Counter::kAvgIterations);
  state.SetLabel(theme_setting_text(theme).data());
}
BENCHMARK(BM_CompletionTabMiss)->Arg(0)->Arg(1)->Arg(2)->ArgName("theme")->Unit(benchmark::kMillisecond);

// The reference: streaming a canvas of the own page's size once.
void BM_OwnCanvasMemcpy(benchmark::State& state) {
  const float scale = own_scale(state.range(0));
  const size_t n = static_cast<size_t>(std::ceil(1134 * scale)) * static_cast<size_t>(std::ceil(934 * scale));
  std::vector<Pixel> a(n, Pixel{0.1f, 0.2f, 0.3f, 0.5f}), b(n);
  for (auto _ : state) {
    std::memcpy(static_cast<void*>(b.data()), a.data(), n * sizeof(Pixel));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OwnCanvasMemcpy)->Arg(1440)->Arg(2880)->ArgName("client")->Unit(benchmark::kMillisecond);

// The frames after a tab switch (All to Locked): the kept page with the tab band redrawn at this
// moment of the slide and, with `reveal`, the body rising out of the page shown before; optionally
// composed into window bytes as the runtime does. The clock runs on; every 17 frames the switch
// starts again.
void BM_OwnTabSlideFrame(benchmark::State& state) {
  forget_kept_page();
  const bool compose = state.range(1) != 0;
  const bool reveal = state.range(2) != 0;
  const float scale = own_scale(state.range(0));
  const ProgressMap progress = bench_progress();
  ListView v = bench_view(Tab::All);
  v.shown_for = 4.9f;
  v.changed_at = 0.0f;
  if (reveal) own_frame(v, progress, scale);
  v.tab = Tab::Locked;
  v.previous_tab = static_cast<uint8_t>(Tab::All);
  std::vector<uint32_t> out;
  uint32_t frame = 0;
  size_t revealed = 0;
  for (auto _ : state) {
    v.changed_at = v.tab_changed_at = 5.0f + 0.272f * static_cast<float>(frame / 17);
    v.shown_for = 5.0f + 0.016f * static_cast<float>(frame);
    ++frame;
    ListFrame f = own_frame(v, progress, scale);
    revealed += f.canvas.reveal.has_value();
    if (compose) compose_frame_into(f.canvas, out);
    benchmark::DoNotOptimize(f.canvas.patches.data());
  }
  state.counters["pages_drawn"] = static_cast<double>(kept_page().draws);
  state.counters["revealed"] = benchmark::Counter(static_cast<double>(revealed), benchmark::Counter::kAvgIterations);
  // The process's high-water mark: the list's canvases at their largest (run this one alone).
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_OwnTabSlideFrame)
    ->Args({1440, 0, 1})->Args({1440, 1, 0})->Args({1440, 1, 1})->Args({2880, 1, 1})
    ->ArgNames({"client", "compose", "reveal"})->Unit(benchmark::kMillisecond);

// The frames after a page change (page 1 to 2 of All): the new page drawn once, then each frame the
// kept page rising out of the one shown before, composed into window bytes.
void BM_OwnPageChangeFrame(benchmark::State& state) {
  forget_kept_page();
  const float scale = own_scale(state.range(0));
  const ProgressMap progress = bench_progress();
  ListView v = bench_view(Tab::All);
  v.shown_for = 4.9f;
  v.changed_at = 0.0f;
  own_frame(v, progress, scale);
  v.page = 1;
  std::vector<uint32_t> out;
  uint32_t frame = 0;
  size_t revealed = 0;
  for (auto _ : state) {
    v.changed_at = 5.0f + 0.272f * static_cast<float>(frame / 17);
    v.shown_for = 5.0f + 0.016f * static_cast<float>(frame);
    ++frame;
    ListFrame f = own_frame(v, progress, scale);
    revealed += f.canvas.reveal.has_value();
    compose_frame_into(f.canvas, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["pages_drawn"] = static_cast<double>(kept_page().draws);
  state.counters["revealed"] = benchmark::Counter(static_cast<double>(revealed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OwnPageChangeFrame)->Arg(1440)->ArgName("client")->Unit(benchmark::kMillisecond);

// An open list nobody touches, asked for a frame anyway: the kept page as it is, nothing drawn and
// nothing allocated (the run fails otherwise).
void BM_OwnKeptPageHit(benchmark::State& state) {
  forget_kept_page();
  const float scale = own_scale(state.range(0));
  const ProgressMap progress = bench_progress();
  const ListView v = bench_view(Tab::All);
  own_frame(v, progress, scale);
  const uint64_t drawn = kept_page().draws;
  const long long before = bench::allocations();
  for (auto _ : state) {
    ListFrame f = own_frame(v, progress, scale);
    benchmark::DoNotOptimize(f.canvas.data());
  }
  const long long allocations = bench::allocations() - before;
  state.counters["allocations_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  if (allocations != 0) state.SkipWithError("a kept-page hit allocated");
  if (kept_page().draws != drawn) state.SkipWithError("a kept-page hit drew the page");
}
BENCHMARK(BM_OwnKeptPageHit)->Arg(1440)->Arg(2880)->ArgName("client")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// ---- frames as the list window sends them ----
//
// A change and its animation frame by frame as the runtime converts them: a frame over the same
// page converts only the box where it can differ (compose_frame_region), a frame with a new page
// converts whole. Every 24 frames (0.38 s) the change comes again the other way: the own page
// switches between the All and Locked tabs, the xbox page moves its selection between rows 2 and
// 3. Beside memcpy of a canvas of the page's size (BM_PageCanvasMemcpy, BM_OwnCanvasMemcpy).

namespace {

void BM_ListChangeFrameAsSent(benchmark::State& state) {
  static BenchIcons icons;
  forget_kept_page();
  const auto theme = static_cast<ThemeId>(state.range(0));
  const float scale = list_scale(theme, 1.0f, static_cast<float>(state.range(1)), static_cast<float>(state.range(1)) * 0.5625f);
  const ProgressMap progress = bench_progress();
  ListView v = bench_view(Tab::All);
  v.shown_for = 4.9f;
  v.changed_at = 0.0f;
  (void)render_list_view(theme, 0, scale, bench_pack(), progress, icons, v);
  std::vector<uint32_t> whole, band;
  uint32_t frame = 0;
  size_t boxed = 0, units = 0;
  for (auto _ : state) {
    if (frame % 24 == 0) {
      const bool other = (frame / 24) % 2 == 0;
      if (theme == ThemeId::own) {
        v.previous_tab = static_cast<uint8_t>(v.tab);
        v.tab = other ? Tab::Locked : Tab::All;
      } else {
        v.row = other ? 3 : 2;
      }
      v.changed_at = v.tab_changed_at = 5.0f + 0.016f * static_cast<float>(frame);
    }
    v.shown_for = 5.0f + 0.016f * static_cast<float>(frame);
    ++frame;
    ListFrame f = render_list_view(theme, 0, scale, bench_pack(), progress, icons, v);
    const uint32_t W = f.canvas.width;
    if (f.changed && !f.changed->empty()) {
      const PixelBox& b = *f.changed;
      band.resize(static_cast<size_t>(b.w) * b.h);
      if (compose_frame_region(f.canvas, static_cast<uint32_t>(b.x), static_cast<uint32_t>(b.y),
                               static_cast<uint32_t>(b.x) + b.w, static_cast<uint32_t>(b.y) + b.h, band.data(), b.w)) {
        ++boxed;
        units += band.size();
        benchmark::DoNotOptimize(band.data());
        continue;
      }
    } else if (f.changed) {
      ++boxed;
      continue;
    }
    compose_frame_into(f.canvas, whole);
    units += whole.size();
    benchmark::DoNotOptimize(whole.data());
    (void)W;
  }
  state.counters["boxed"] = benchmark::Counter(static_cast<double>(boxed), benchmark::Counter::kAvgIterations);
  state.counters["units"] = benchmark::Counter(static_cast<double>(units), benchmark::Counter::kAvgIterations);
  state.SetLabel(theme_setting_text(theme).data());
}
BENCHMARK(BM_ListChangeFrameAsSent)
    ->Args({0, 1440})->Args({0, 2880})->Args({1, 1440})->Args({1, 2880})->Args({2, 2880})
    ->ArgNames({"theme", "client"})->Unit(benchmark::kMillisecond);

}  // namespace

// ---- what a page stores ----
//
// The list at rest in each theme and size, then through a change (the own page to the Locked tab,
// a console page one row down) composed frame by frame until it settles: the share of the kept
// page's row segments that are loose (their pixels stored), one colour, or the backdrop's, at rest
// and after the change, the 4 KiB pages those pixels lie in, and the memory the page's storage
// holds. One iteration is the whole sequence.

namespace {

void count_segments(const Canvas& c, benchmark::State& state, const char* when) {
  const RowSpans* sp = c.pixels.spans();
  double loose = 0, held = 0, backed = 0;
  if (sp) {
    for (uint8_t s : sp->is_held) {
      loose += s == RowSpans::kLoose;
      held += s == RowSpans::kHeld;
      backed += s == RowSpans::kBacked;
    }
  }
  const double n = sp ? static_cast<double>(sp->is_held.size()) : 1.0;
  if (sp) {
    // The 4 KiB pages of the array that hold a loose segment's pixels, and the runs they make.
    const size_t bytes = static_cast<size_t>(sp->width) * sp->height * sizeof(Pixel);
    std::vector<uint8_t> page((bytes + 4095) / 4096, 0);
    for (uint32_t j = 0; j < sp->height; ++j)
      for (uint32_t s = 0; s < sp->per_row; ++s) {
        if (sp->is_held[sp->index(j, s)] != RowSpans::kLoose) continue;
        const size_t a = (static_cast<size_t>(j) * sp->width + sp->begin_of(s)) * sizeof(Pixel);
        const size_t b = (static_cast<size_t>(j) * sp->width + sp->end_of(s)) * sizeof(Pixel);
        for (size_t q = a / 4096; q <= (b - 1) / 4096; ++q) page[q] = 1;
      }
    double pages = 0, runs = 0;
    for (size_t q = 0; q < page.size(); ++q) {
      pages += page[q];
      runs += page[q] && (q == 0 || !page[q - 1]);
    }
    state.counters[std::string(when) + "_page_mb"] = pages * 4096 / 1048576.0;
    state.counters[std::string(when) + "_runs"] = runs;
  }
  state.counters[std::string(when) + "_stored_mb"] = static_cast<double>(c.pixels.stored_bytes()) / 1048576.0;
  state.counters[std::string(when) + "_loose_pct"] = 100.0 * loose / n;
  state.counters[std::string(when) + "_held_pct"] = 100.0 * held / n;
  state.counters[std::string(when) + "_backed_pct"] = 100.0 * backed / n;
}

void BM_ListPageStorage(benchmark::State& state) {
  static BenchIcons icons;
  const auto theme = static_cast<ThemeId>(state.range(0));
  const float scale = list_scale(theme, 1.0f, static_cast<float>(state.range(1)), static_cast<float>(state.range(1)) * 0.5625f);
  const ProgressMap progress = bench_progress();
  std::vector<uint32_t> out;
  for (auto _ : state) {
    release_list_pictures();
    ListView v = bench_view(Tab::All);
    v.shown_for = 4.9f;
    v.changed_at = 0.0f;
    ListFrame f = render_list_view(theme, 0, scale, bench_pack(), progress, icons, v);
    compose_frame_into(f.canvas, out);
    state.PauseTiming();
    count_segments(kept_page().page, state, "rest");
    state.ResumeTiming();
    if (theme == ThemeId::own) {
      v.previous_tab = static_cast<uint8_t>(v.tab);
      v.tab = Tab::Locked;
    } else {
      v.row = 3;
    }
    v.changed_at = v.tab_changed_at = 5.0f;
    for (int frame = 0; frame < 40; ++frame) {
      v.shown_for = 5.0f + 0.016f * static_cast<float>(frame);
      f = render_list_view(theme, 0, scale, bench_pack(), progress, icons, v);
      compose_frame_into(f.canvas, out);
    }
    state.PauseTiming();
    count_segments(kept_page().page, state, "changed");
    state.ResumeTiming();
  }
  state.SetLabel(theme_setting_text(theme).data());
}
BENCHMARK(BM_ListPageStorage)
    ->Args({0, 1440})->Args({0, 2880})->Args({1, 1440})->Args({1, 2880})->Args({2, 1440})->Args({2, 2880})
    ->ArgNames({"theme", "client"})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
