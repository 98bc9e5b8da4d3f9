/*
 * Checks frame composition against a slow, direct evaluation of the same formulas. C_at reads a
 * pixel with its patches, R_at lays the reveal over the previous picture, and formula_frame
 * applies the transform and packs the result. The plain, row and parallel ways must match those
 * bytes exactly on fixed and random canvases; the first two return false where they don't apply.
 * Further tests cover the layer functions, which append patches and leave the target's shared
 * array alone. The worker limit and the started workers are shared between tests, so a test that
 * changes the limit has to put it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "gfx/canvas.h"
#include "noise_canvas.h"
#include "gfx/frame.h"

namespace ach {
namespace {

using frame_detail::compose_parallel;
using frame_detail::compose_plain;
using frame_detail::compose_rows;


// The frame by the formulas, pixel by pixel, to check the ways against.
Pixel C_at(const Canvas& c, int x, int y) {
  // Starts from the array and runs through the whole patch list without stopping, so the last
  // entry for an index wins and the list needs no order.
  Pixel v = c.at(x, y);
  for (const Patch& p : c.patches)
    if (p.index == static_cast<size_t>(x) + static_cast<size_t>(y) * c.width) v = p.pixel;
  return v;
}
// Gives the pixel before the transform. Outside the grid of cells the new content shows; inside
// it, the cell's progress decides between the previous and the new picture.
Pixel R_at(const Canvas& c, int x, int y) {
  if (!c.reveal || !c.previous) return C_at(c, x, y);
  const Reveal& v = *c.reveal;
  const float fx = x, fy = y;
  // The + 1 starts a cell one pixel before its corner. With x0 = 4, width 10 and gap 3, x 3 to 15
  // fall in column 0 and x 16 begins column 1.
  const float cx = std::floor((fx - v.x0 + 1) / (v.cell_w + v.column_gap));
  const float cy = std::floor((fy - v.y0 + 1) / v.row_pitch);
  if (cx < 0 || cy < 0 || fy < v.y0 - 1 || fx < v.x0 - 1 || cx >= v.columns) return C_at(c, x, y);
  const size_t n = static_cast<size_t>(cx) + v.columns * static_cast<size_t>(cy);
  const float top = cy * v.row_pitch + v.y0;
  // A last row with fewer cells than columns has no progress for the rest, so those places show
  // the new content.
  if (n >= v.progress.size() || fy >= top + v.row_pitch) return C_at(c, x, y);
  const float W = v.progress[n];
  // The cell starts 12 pixels low and rises in whole pixels: s is 12 at progress 0, 6 at 0.5 and 0
  // at 1.
  const float s = std::round((1 - W) * 12);
  const Pixel P = c.previous->data()[x + static_cast<size_t>(y) * c.width];
  const float yp = fy - s;
  // Places of the grid that the shifted cell doesn't cover keep the previous picture. In the
  // example with x0 = 4 and width 10, column 0 stops at x 15, so the gap is never blended.
  if (yp < top - 1 || yp >= top + v.cell_h + 1 || fx >= v.x0 + (v.cell_w + v.column_gap) * cx + v.cell_w + 1) return P;
  const int iy = static_cast<int>(yp);
  // A source row outside the canvas counts as transparent, so the previous picture fades there
  // instead of being blended with a row that doesn't exist.
  const Pixel q = iy >= 0 && iy < static_cast<int>(c.height) ? C_at(c, x, iy) : Pixel{};
  return Pixel{P.r + (q.r - P.r) * W, P.g + (q.g - P.g) * W, P.b + (q.b - P.b) * W, P.a + (q.a - P.a) * W};
}
std::vector<uint32_t> formula_frame(const Canvas& c) {
  std::vector<uint32_t> out(c.pixel_count());
  const float Wc = c.width, Hc = c.height;
  for (uint32_t y = 0; y < c.height; ++y)
    for (uint32_t x = 0; x < c.width; ++x) {
      Pixel t = R_at(c, x, y);
      if (c.transform) {
        const Transform& T = *c.transform;
        // Works backwards from the destination pixel to its source, scaling about the canvas
        // centre. For width 64 and scale 0.5, x = 0 maps to -32, outside the picture, while x = 32
        // maps to itself.
        const float sx = (x - T.offset_x - Wc / 2) / T.scale + Wc / 2;
        const float sy = (y - T.offset_y - Hc / 2) / T.scale + Hc / 2;
        // The range is tested before the cast to int, which cuts towards zero: -0.5 would
        // otherwise become 0 and smear the edge pixel outwards.
        if (sx >= 0 && sx < Wc && sy >= 0 && sy < Hc) {
          const Pixel v = R_at(c, static_cast<int>(sx), static_cast<int>(sy));
          t = Pixel{T.alpha * v.r, T.alpha * v.g, T.alpha * v.b, T.alpha * v.a};
        } else {
          t = Pixel{};
        }
      }
      out[x + y * c.width] = pixel_unit(t);
    }
  return out;
}

TEST(Bytes, ConversionRoundsAndOrdersBgra) {
  Canvas c(3, 1, Pixel{1, 0.5f, 0, 1});
  const std::vector<uint32_t> f = compose_frame(c);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(f.data());
  // The bytes in memory run blue, green, red, alpha. Green 0.5 is 127.5 of 255 and rounds up to
  // 128.
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 128);
  EXPECT_EQ(b[2], 255);
  EXPECT_EQ(b[3], 255);
  EXPECT_EQ(channel_byte(std::nanf("")), 0);
  EXPECT_EQ(channel_byte(-1), 0);
  EXPECT_EQ(channel_byte(7), 255);
  EXPECT_EQ(channel_byte(0.5f / 255.0f), 1);            // exactly half rounds up
  EXPECT_EQ(channel_byte(0.49f / 255.0f), 0);
  // The vector path and the scalar path agree on awkward values (17 pixels: both paths run).
  Canvas odd(17, 1);
  Pixel* p = odd.write();
  const float vals[] = {std::nanf(""), -0.0f, 1e30f, -1e30f, 0.998f, 0.00196f, 0.5f, 1.0f, 0.25f};
  // The starting value moves on by one per pixel, so over 17 pixels each of the nine values lands
  // in each of the four channels.
  for (int i = 0; i < 17; ++i) p[i] = Pixel{vals[i % 9], vals[(i + 1) % 9], vals[(i + 2) % 9], vals[(i + 3) % 9]};
  const std::vector<uint32_t> g = compose_frame(odd);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(g[i], pixel_unit(p[i])) << i;
}

TEST(Patches, LaterEntryForTheSameIndexWins) {
  Canvas c(4, 4, Pixel{0, 0, 0, 1});
  c.patches.push_back(Patch{5, Pixel{1, 0, 0, 1}});
  c.patches.push_back(Patch{5, Pixel{0, 1, 0, 1}});
  c.patches.push_back(Patch{2, Pixel{0, 0, 1, 1}});  // out of order
  std::vector<uint32_t> a, b, d;
  ASSERT_TRUE(compose_plain(c, a));
  ASSERT_TRUE(compose_rows(c, b));
  compose_parallel(c, d, 3);
  // Green from the second entry for index 5; the red of the first is gone.
  EXPECT_EQ(a[5], 0xFF00FF00u);
  EXPECT_EQ(a[2], 0xFF0000FFu);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, d);
  EXPECT_EQ(a, formula_frame(c));
}

TEST(Reveal, SetOnlyWhileACellIsBelowFull) {
  Canvas c(10, 10);
  // 0.999 already counts as full, and so does a value above 1, so no reveal is stored.
  set_reveal(c, {0.999f, 1.0f, 2.0f}, 3, 0, 0, 3, 3, 4, 1);
  EXPECT_FALSE(c.reveal.has_value());
  set_reveal(c, {1.0f, 0.5f}, 2, 0, 0, 3, 3, 4, 1);
  ASSERT_TRUE(c.reveal.has_value());
  // The full cell stays in the list, because a progress value is found by its cell's place in the
  // grid.
  EXPECT_EQ(c.reveal->progress.size(), 2u);
}

TEST(Reveal, CellsRiseAndFadeOverThePreviousPicture) {
  // Two cells of 10 × 8 at (4, 4), 3 apart, rows 16 apart; new picture white, previous black.
  const uint32_t W = 40, H = 40;
  auto make = [&](float progress) {
    Canvas c(W, H, Pixel{1, 1, 1, 1});
    c.previous = PixelArray(W * H, Pixel{0, 0, 0, 1});
    // a marker row in the new content at y 6, to see the shift
    Pixel* p = c.write();
    for (uint32_t x = 0; x < W; ++x) p[x + 6 * W] = Pixel{1, 0, 0, 1};
    set_reveal(c, {progress, 1.0f}, 2, 4, 4, 10, 8, 16, 3);
    return c;
  };
  {
    Canvas c = make(0.0f);
    const std::vector<uint32_t> f = compose_frame(c);
    EXPECT_EQ(f[6 + 6 * W], 0xFF000000u);   // cell 0: exactly the previous picture
    // Cell 1 begins at x = 4 + 10 + 3 = 17, so x 20 is inside it. With progress 1 there is no
    // shift and the marker is at its own row.
    EXPECT_EQ(f[20 + 6 * W], 0xFFFF0000u);  // cell 1 (progress 1): the new content
    EXPECT_EQ(f[15 + 6 * W], 0xFF000000u);  // the gap between cells keeps the previous picture
    EXPECT_EQ(f, formula_frame(c));
  }
  {
    Canvas c = make(0.5f);
    const std::vector<uint32_t> f = compose_frame(c);
    // Shift 6: the marker row shows at y 12, half blended over black.
    EXPECT_EQ(f[6 + 12 * W], 0xFF800000u);
    // Row 6 less the shift of 6 is source row 0, above the cell's top edge at 4 even with its
    // margin of one pixel.
    EXPECT_EQ(f[6 + 6 * W], 0xFF000000u);  // rows the shifted content has not reached: previous
    EXPECT_EQ(f, formula_frame(c));
  }
  {
    // Without previous the reveal does nothing.
    Canvas c = make(0.5f);
    c.previous.reset();
    std::vector<uint32_t> f;
    compose_parallel(c, f, 2);
    // The marker is unshifted and at full strength although the reveal is still set at 0.5.
    EXPECT_EQ(f[6 + 6 * W], 0xFFFF0000u);
  }
}

TEST(Transform, HalfScaleAndFractionalOffsetFollowTheFormula) {
  Canvas c = noise_canvas(64, 48, 3);
  c.transform = Transform{0.75f, 0, 0, 0.5f};
  const std::vector<uint32_t> f = compose_frame(c);
  // The half-size picture covers x 16 to 47 and y 12 to 35, so both corners checked here map
  // outside the source.
  EXPECT_EQ(f[0], 0u);                 // transparent around the half-size picture
  EXPECT_EQ(f[63 + 47 * 64], 0u);
  EXPECT_NE(f[32 + 24 * 64] >> 24, 0u);
  EXPECT_EQ(f, formula_frame(c));

  Canvas d = noise_canvas(64, 48, 4);
  d.transform = Transform{1.0f, 0, 30.5f, 1.0f};
  std::vector<uint32_t> rows;
  EXPECT_FALSE(compose_rows(d, rows));  // not a whole offset: the parallel way
  const std::vector<uint32_t> g = compose_frame(d);
  EXPECT_EQ(g, formula_frame(d));
  // Row 20 lies above a picture moved down by 30.5 rows.
  EXPECT_EQ(g[5 + 20 * 64], 0u);
}

// The three ways give the same bytes wherever more than one applies, and the formula's bytes always.
TEST(Ways, AgreeOnRandomCanvases) {
  // The seed is fixed, so a failing round comes back with the same canvas, and the trace names the
  // round.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int n = 0; n < 60; ++n) {
    SCOPED_TRACE(n);
    const uint32_t W = 5 + rng() % 70, H = 3 + rng() % 50;
    Canvas c = noise_canvas(W, H, n);
    const int np = rng() % 40;
    for (int k = 0; k < np; ++k)
      c.patches.push_back(Patch{rng() % (W * H + 3), Pixel{u(rng), u(rng), u(rng), u(rng)}});
    // Half the rounds have sorted patches and half keep random order. Sorting may swap entries
    // with equal indices, which is harmless because the expected frame is computed afterwards from
    // the same list.
    if (n % 2) std::sort(c.patches.begin(), c.patches.end(), [](auto& a, auto& b) { return a.index < b.index; });
    // Kind 0 has patches alone, 1 adds a whole vertical offset, 2 a reveal, 3 a reveal with that
    // offset, 4 a reveal with a fractional offset and a scale, and 5 a reveal without a previous
    // picture.
    const int kind = n % 6;
    if (kind >= 2) {
      std::vector<float> prog(rng() % 9);
      for (float& p : prog) p = u(rng) < 0.3f ? 1.0f : u(rng);
      // One cell is always at 0.3, so set_reveal never drops the reveal for being complete.
      prog.push_back(0.3f);
      set_reveal(c, prog, 1 + rng() % 4, u(rng) * 8 - 2, u(rng) * 8 - 2, 4 + u(rng) * 10, 3 + u(rng) * 8,
                 6 + u(rng) * 10, u(rng) * 4);
      if (kind != 5) c.previous = noise_canvas(W, H, 1000 + n).pixels;
    }
    if (kind == 1 || kind == 3) c.transform = Transform{u(rng), 0, static_cast<float>(rng() % 20), 1};
    if (kind == 4) c.transform = Transform{u(rng), u(rng) * 10 - 5, u(rng) * 10 - 5, 0.4f + u(rng)};
    const std::vector<uint32_t> want = formula_frame(c);
    std::vector<uint32_t> a, b, p1, p8;
    compose_parallel(c, p1, 1);
    compose_parallel(c, p8, 8);
    EXPECT_EQ(p1, want);
    EXPECT_EQ(p8, want);
    // A false return means that this way doesn't handle the canvas, so its output is compared only
    // on true.
    if (compose_plain(c, a)) {
      EXPECT_EQ(a, want);
    }
    if (compose_rows(c, b)) {
      EXPECT_EQ(b, want);
    }
    EXPECT_EQ(compose_frame(c), want);
    if (HasFailure()) return;
  }
}

TEST(Ways, ChunksOfWorkersThatAreNotThereAreComputedAnyway) {
  Canvas c = noise_canvas(50, 40, 9);
  c.transform = Transform{0.8f, 2.5f, -3.25f, 1.1f};
  const std::vector<uint32_t> want = formula_frame(c);
  // The same 8 is asked for under limits of 0, 1 and 3. Whatever part no worker takes must still
  // be filled in, or the frame would differ from the formula's.
  for (int limit : {-1, 0, 1, 3}) {
    frame_detail::set_worker_limit(limit);
    std::vector<uint32_t> got;
    compose_parallel(c, got, 8);
    EXPECT_EQ(got, want) << limit;
  }
  // The limit outlives the test, so leaving the loop's last value of 3 would carry over into later
  // ones.
  frame_detail::set_worker_limit(-1);
}

// Workers are started with the first parallel frame and kept: later frames start none.
TEST(Ways, TheWorkerPoolIsStartedOnce) {
  Canvas c = noise_canvas(64, 48, 12);
  c.transform = Transform{1.0f, 0.5f, 0, 1.0f};
  std::vector<uint32_t> out;
  compose_frame_into(c, out);
  // Read after a first frame, since earlier tests may already have started workers. What matters
  // is that the number doesn't grow over the next 50 frames.
  const unsigned started = frame_detail::workers_started();
  EXPECT_LE(started, frame_detail::worker_count() - 1);
  for (int k = 0; k < 50; ++k) compose_frame_into(c, out);
  EXPECT_EQ(frame_detail::workers_started(), started);
  EXPECT_EQ(out, formula_frame(c));
}

TEST(Layers, CaptureDrawStampKeepsTheSharedArrayAndReplaces) {
  Canvas cached = noise_canvas(30, 20, 5);
  Canvas screen = cached;  // shares the array
  Canvas part = capture_region(screen, 4, 3, 10, 6);
  EXPECT_EQ(part.at(0, 0), screen.at(4, 3));
  fill_round_rect(part, 0, 0, 10, 6, 0, Rgba{0, 0, 0, 0});  // nothing drawn: alpha 0
  part.write()[0] = Pixel{};                                 // a transparent pixel replaces too
  stamp_layer(screen, part, 4, 3);
  EXPECT_TRUE(screen.pixels.same_as(cached.pixels));
  // Stamping appends one patch for each of the 10 x 6 layer pixels, also for those that are
  // unchanged or transparent.
  EXPECT_EQ(screen.patches.size(), 60u);
  const std::vector<uint32_t> f = compose_frame(screen);
  EXPECT_EQ(f[4 + 3 * 30], 0u);
  // The layer pixel here still holds what was captured, so stamping it back changes nothing.
  EXPECT_EQ(f[5 + 3 * 30], pixel_unit(cached.at(5, 3)));

  // Capture takes `previous` when there is one.
  Canvas withprev = cached;
  withprev.previous = PixelArray(30 * 20, Pixel{0.5f, 0, 0, 0.5f});
  EXPECT_EQ(capture_region(withprev, 1, 1, 2, 2).at(0, 0), (Pixel{0.5f, 0, 0, 0.5f}));

  // Beyond the target's width or height nothing is appended; at the edge only what fits.
  Canvas t(10, 10);
  Canvas layer(4, 4, Pixel{1, 1, 1, 1});
  stamp_layer(t, layer, 10, 0);
  stamp_layer(t, layer, 0, 12);
  EXPECT_TRUE(t.patches.empty());
  stamp_layer(t, layer, 8, 9);
  // Placed at (8, 9), the 4 x 4 layer fits with columns 8 and 9 of row 9 alone, which are indices
  // 98 and 99.
  EXPECT_EQ(t.patches.size(), 2u);
  EXPECT_EQ(t.patches[1].index, 9u + 9u * 10u);
}

TEST(Ways, InconsistentSizesGiveATransparentFrame) {
  Canvas c(4, 4, Pixel{1, 1, 1, 1});
  // The canvas now claims 4 x 50 = 200 pixels over an array of 16. The frame takes the claimed
  // size but is left transparent, and stamping from such a layer appends nothing.
  c.height = 50;
  const std::vector<uint32_t> f = compose_frame(c);
  ASSERT_EQ(f.size(), 200u);
  EXPECT_EQ(f[0], 0u);
  Canvas t(8, 8);
  stamp_layer(t, c, 0, 0);
  EXPECT_TRUE(t.patches.empty());
}

TEST(Layers, BlendAppendsOnlyVisiblePixelsOverTheTargetArray) {
  Canvas t(4, 1, Pixel{0, 0, 1, 1});
  t.patches.push_back(Patch{1, Pixel{0, 1, 0, 1}});  // an earlier patch is not blended over
  Canvas layer(4, 1);
  layer.write()[1] = Pixel{0.5f, 0, 0, 0.5f};
  blend_layer(t, layer, 0, 0);
  ASSERT_EQ(t.patches.size(), 2u);
  EXPECT_EQ(t.patches[1].index, 1u);
  // Half red over the array's blue gives blue 1 x (1 - 0.5) = 0.5 and alpha 1. Blending over the
  // green patch would have left green 0.5 instead. Being later in the list, this entry replaces
  // the green one when composed.
  EXPECT_EQ(t.patches[1].pixel, (Pixel{0.5f, 0, 0.5f, 1}));
  // A layer's transform counts: at alpha 0 nothing is visible.
  Canvas faded(4, 1, Pixel{1, 1, 1, 1});
  faded.transform = Transform{0, 0, 0, 1};
  const size_t before = t.patches.size();
  blend_layer(t, faded, 0, 0);
  EXPECT_EQ(t.patches.size(), before);
}

}  // namespace
}  // namespace ach
