// A canvas made by its constructor keeps flat row segments as one colour; drawing, copying and
// output must give exactly what a plain pixel array drawn alike gives.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/row_spans.h"
#include "gfx/frame.h"
#include "gfx/image.h"
#include "gfx/shine.h"

namespace ach {
namespace {

// The same picture with every pixel in the array from the start.
Canvas plain_canvas(uint32_t w, uint32_t h, Pixel fill) {
  Canvas c(w, h);
  c.pixels = PixelArray(static_cast<size_t>(w) * h, fill);
  return c;
}

// The first pixel where two frames differ, or "none".
std::string first_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, uint32_t width) {
  if (a.size() != b.size()) return "sizes differ";
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return "pixel " + std::to_string(i % width) + "," + std::to_string(i / width);
  return "none";
}

bool same_bytes(const Canvas& a, const Canvas& b) {
  return a.pixel_count() == b.pixel_count() &&
         std::memcmp(a.data(), b.data(), a.pixel_count() * sizeof(Pixel)) == 0;
}

Image stripes() {
  Image im;
  im.width = 40;
  im.height = 30;
  for (uint32_t y = 0; y < im.height; ++y)
    for (uint32_t x = 0; x < im.width; ++x)
      im.pixels.push_back(rgba_unit(static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 8), 200,
                                    static_cast<uint8_t>((x + y) % 5 ? 255 : 0)));
  return im;
}

// One random drawing operation, the same on both canvases.
int draw_one(std::mt19937& rng, Canvas& a, Canvas& b) {
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const float W = static_cast<float>(a.width), H = static_cast<float>(a.height);
  const float x = u(rng) * W * 1.2f - 0.1f * W, y = u(rng) * H * 1.2f - 0.1f * H;
  const float w = u(rng) * W, h = u(rng) * H, r = u(rng) * 30 - 2;
  const Rgba opaque{u(rng), u(rng), u(rng), 1}, clear{u(rng), u(rng), u(rng), u(rng)};
  const Rgba either = u(rng) < 0.5f ? opaque : clear;
  const float phase = u(rng);
  static const Image im = stripes();
  const int op = static_cast<int>(rng() % 15);
  // Everything random is drawn before: both canvases get the very same operation.
  auto both = [&](auto&& f) {
    f(a);
    f(b);
  };
  switch (op) {
    case 0: both([&](Canvas& c) { fill_round_rect(c, x, y, w, h, r, opaque); }); break;
    case 1: both([&](Canvas& c) { fill_round_rect(c, -3, y, W + 6, h, r, opaque); }); break;  // whole rows
    case 2: both([&](Canvas& c) { fill_round_rect(c, x, y, w, h, r, clear); }); break;
    case 3: both([&](Canvas& c) { fill_round_rect(c, x, y, w, h, r, Paint::linear(x, y, x, y + h, opaque, clear)); }); break;
    case 4: both([&](Canvas& c) { fill_round_rect(c, x, y, w, h, r, Paint::linear(x, y, x + w, y + h, opaque, clear)); }); break;
    case 5: both([&](Canvas& c) { fill_circle(c, x, y, r + 20, either); }); break;
    case 6:
      both([&](Canvas& c) {
        stroke_round_rect(c, x, y, w, h, r, 3, clear);
        draw_shadow(c, x, y, w, h, r, 9, clear);
      });
      break;
    case 7:
      both([&](Canvas& c) {
        draw_ring(c, x, y, 25, 5, 0.6f, opaque);
        draw_line(c, x, y, x + w, y + h, 2.5f, clear);
        fill_diamond(c, x, y, 9, opaque);
        fill_sparkle(c, x + 10, y, 8, clear);
        const Point tri[] = {{x, y}, {x + w, y + 5}, {x + 7, y + h}};
        fill_polygon(c, tri, x, y, x + w, y + h, opaque);
      });
      break;
    case 8: both([&](Canvas& c) { clip_round_rect(c, x, y, w, h, r); }); break;
    case 9:
      both([&](Canvas& c) {
        draw_image(c, im, x, y, 30 + w / 4, r, false);
        draw_shine(c, x, y, w, h, r, phase, 0.7f);
      });
      break;
    case 10: {  // a pixel written straight into the array
      const size_t i = rng() % a.pixel_count();
      const Pixel v{u(rng) * 0.5f, u(rng) * 0.5f, u(rng) * 0.5f, 0.5f};
      a.write()[i] = v;
      b.write()[i] = v;
      break;
    }
    case 11: {  // a rectangle written through write_region
      const int x0 = static_cast<int>(rng() % a.width), y0 = static_cast<int>(rng() % a.height);
      const int x1 = x0 + 1 + static_cast<int>(rng() % 40), y1 = y0 + 1 + static_cast<int>(rng() % 5);
      const Pixel v{0.25f, 0.5f, 0.125f, 0.75f};
      for (Canvas* c : {&a, &b}) {
        Pixel* p = c->write_region(x0, y0, x1, y1);
        for (int j = y0; j < std::min<int>(y1, static_cast<int>(c->height)); ++j)
          for (int i = x0; i < std::min<int>(x1, static_cast<int>(c->width)); ++i) p[i + j * c->width] = v;
      }
      break;
    }
    case 12: {  // a rectangle read as it is held, then the same rectangle cut out and blended back
      const uint32_t x0 = rng() % a.width, y0 = rng() % a.height;
      const uint32_t x1 = std::min(a.width, x0 + 1 + static_cast<uint32_t>(rng() % 60));
      const uint32_t y1 = std::min(a.height, y0 + 1 + static_cast<uint32_t>(rng() % 9));
      const size_t n = (x1 - x0) * (y1 - y0);
      std::vector<Pixel> ra(n + 1, Pixel{9, 9, 9, 9}), rb(n + 1, Pixel{9, 9, 9, 9});
      a.read_region(x0, y0, x1, y1, ra.data(), x1 - x0);
      b.read_region(x0, y0, x1, y1, rb.data(), x1 - x0);
      EXPECT_EQ(std::memcmp(ra.data(), rb.data(), ra.size() * sizeof(Pixel)), 0);  // nothing past the end
      const Canvas ca = capture_region(a, static_cast<int>(x0) - 3, static_cast<int>(y0) - 2, x1 - x0 + 6, y1 - y0 + 4);
      const Canvas cb = capture_region(b, static_cast<int>(x0) - 3, static_cast<int>(y0) - 2, x1 - x0 + 6, y1 - y0 + 4);
      EXPECT_TRUE(same_bytes(ca, cb));
      blend_layer(a, ca, static_cast<int>(x0) + 5, static_cast<int>(y0) + 1);
      blend_layer(b, cb, static_cast<int>(x0) + 5, static_cast<int>(y0) + 1);
      EXPECT_EQ(a.patches.size(), b.patches.size());
      break;
    }
    case 13:  // patches are output-only: drop them, as the next drawing step of a list frame starts clean
      a.patches.clear();
      b.patches.clear();
      break;
    default:  // opacity changes what follows
      a.opacity = b.opacity = u(rng) < 0.5f ? 1.0f : 0.6f;
      break;
  }
  return op;
}

// A picture different in every pixel, as a backdrop is.
PixelArray noise_pixels(uint32_t w, uint32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  PixelArray a(static_cast<size_t>(w) * h);
  Pixel* p = a.discard();
  for (size_t i = 0; i < a.size(); ++i) {
    const float al = u(rng);
    p[i] = Pixel{u(rng) * al, u(rng) * al, u(rng) * al, al};
  }
  return a;
}

// Rounds 0 to 11 start from one colour, rounds 12 to 17 from segments backed by a picture (the
// page over its backdrop), the plain array from a copy of that picture.
TEST(HeldRows, DrawingAndFramesEqualAPlainArray) {
  std::mt19937 rng(21);
  for (int round = 0; round < 18; ++round) {
    SCOPED_TRACE(round);
    // A width that leaves a short last segment, and one of exactly whole segments.
    const uint32_t W = round % 2 ? 203 : 160, H = 47;
    const Pixel fill = round % 3 ? Pixel{0.1f, 0.2f, 0.3f, 1} : Pixel{};
    Canvas held(W, H, fill), plain = plain_canvas(W, H, fill);
    if (round >= 12) {
      auto backing = std::make_shared<const ArrayBacking>(W, H, noise_pixels(W, H, static_cast<uint32_t>(round)));
      held.pixels.back_with(W, H, backing);
      std::memcpy(static_cast<void*>(plain.pixels.discard()), backing->pixels.raw(), plain.pixel_count() * sizeof(Pixel));
      ASSERT_EQ(first_difference(compose_frame(held), compose_frame(plain), W), "none");
    }
    Canvas kept, kept_plain;  // a copy sharing the array while the next step draws
    for (int step = 0; step < 40; ++step) {
      SCOPED_TRACE(step);
      if (step % 3 == 0) kept = held, kept_plain = plain;
      const int op = draw_one(rng, held, plain);
      SCOPED_TRACE(op);
      // Output reads what the segments hold without writing them out.
      ASSERT_EQ(first_difference(compose_frame(held), compose_frame(plain), W), "none");
      {
        // A box of the frame converted alone is that box of the whole frame, with a reveal too.
        Canvas shown = held;
        if (step % 4 == 1) {
          shown.previous = kept_plain.pixels.size() == shown.pixel_count() ? kept_plain.pixels : plain.pixels;
          // Progress below 0 and above 1 as an eased start gives: shifts beyond 12 rows.
          set_reveal(shown, {0.3f, -2.1f, 0.0f, 1.4f}, 2, 10.5f, 6.0f, 60.0f, 15.0f, 19.0f, 4.0f);
        }
        const std::vector<uint32_t> whole = compose_frame(shown);
        const uint32_t x0 = rng() % W, y0 = rng() % H;
        const uint32_t x1 = std::min(W, x0 + 1 + static_cast<uint32_t>(rng() % 90)), y1 = std::min(H, y0 + 1 + static_cast<uint32_t>(rng() % 30));
        std::vector<uint32_t> box((x1 - x0) * (y1 - y0), 0xDEADBEEFu);
        ASSERT_TRUE(compose_frame_region(shown, x0, y0, x1, y1, box.data(), x1 - x0));
        for (uint32_t j = y0; j < y1; ++j)
          for (uint32_t i = x0; i < x1; ++i)
            ASSERT_EQ(box[(j - y0) * (x1 - x0) + (i - x0)], whole[j * W + i]) << i << "," << j;
      }
      if (step % 8 == 7) {
        Canvas fading = held, fading_plain = plain;
        fading.transform = fading_plain.transform = Transform{0.7f, 0, 3, 1};
        ASSERT_EQ(first_difference(compose_frame(fading), compose_frame(fading_plain), W), "none");
        fading.transform = fading_plain.transform = Transform{0.7f, 1.5f, 0, 0.9f};
        ASSERT_EQ(first_difference(compose_frame(fading), compose_frame(fading_plain), W), "none");
      }
      if (step % 3 == 0) {
        ASSERT_TRUE(same_bytes(kept, kept_plain));  // drawing on the other holder left it alone
      }
      if (step % 10 == 9) {
        ASSERT_TRUE(same_bytes(held, plain));
      }
    }
    ASSERT_TRUE(same_bytes(held, plain));
  }
}

// A box converted alone under a reveal whose cells rise from far below (an eased start goes
// below 0) and a patched canvas: the rows the cells take their content from count too, whether
// patches lie everywhere or in a few rows that the box's rows reach only through a cell's shift
// (rows 53 and 55 feed rows 60 and 62 of the cell shifted by 7).
TEST(HeldRows, ABoxOfARisingRevealIsThatBoxOfTheFrame) {
  const uint32_t W = 120, H = 90;
  for (const bool sparse : {false, true}) {
    SCOPED_TRACE(sparse);
    Canvas c(W, H);
    c.pixels = noise_pixels(W, H, 5);
    Canvas before(W, H);
    before.pixels = noise_pixels(W, H, 6);
    if (sparse) {
      for (const uint32_t row : {3u, 53u, 55u, 86u})
        for (uint32_t i = 0; i < W; i += 5) c.patches.push_back(Patch{row * W + i, Pixel{0.5f, 0.25f, 0.125f, 0.75f}});
    } else {
      for (size_t i = 0; i < c.pixel_count(); i += 37) c.patches.push_back(Patch{i, Pixel{0.5f, 0.25f, 0.125f, 0.75f}});
    }
    c.previous = before.pixels;
    set_reveal(c, {-2.1f, 0.4f}, 1, 4.0f, 10.0f, 100.0f, 30.0f, 34.0f, 0.0f);
    // The whole frame the way that puts the patched picture together whole.
    std::vector<uint32_t> whole;
    frame_detail::compose_parallel(c, whole, 1);
    for (const uint32_t y0 : {40u, 60u, 10u}) {
      const uint32_t y1 = y0 + 8, x0 = 3, x1 = 110;
      std::vector<uint32_t> box((x1 - x0) * (y1 - y0));
      release_frame_scratch();
      ASSERT_TRUE(compose_frame_region(c, x0, y0, x1, y1, box.data(), x1 - x0));
      size_t wrong = 0;
      for (uint32_t j = y0; j < y1; ++j)
        for (uint32_t i = x0; i < x1; ++i) wrong += box[(j - y0) * (x1 - x0) + (i - x0)] != whole[j * W + i];
      EXPECT_EQ(wrong, 0u) << "rows " << y0 << " to " << y1;
    }
  }
}

// A change's frames: the new page rising out of the old one, both over a backdrop, with patches
// that move from frame to frame and a drawing step between frames. Every frame and box equals the
// same reveal over fully written copies, and neither page is written out by being shown.
TEST(HeldRows, ARevealShowsItsPagesWithoutWritingThemOut) {
  const uint32_t W = 203, H = 80;
  auto backing = std::make_shared<const ArrayBacking>(W, H, noise_pixels(W, H, 9));
  Canvas page, before;
  for (Canvas* c : {&page, &before}) {
    c->width = W;
    c->height = H;
    c->pixels.back_with(W, H, backing);
  }
  fill_round_rect(page, 20, 12, 150, 30, 6, rgb8(30, 60, 200, 0.4f));
  fill_round_rect(page, 10, 50, 180, 8, 0, rgb8(250, 250, 250));
  fill_circle(before, 60, 40, 14, rgb8(200, 40, 40, 0.7f));
  auto written = [&](const Canvas& c) {
    Canvas w(W, H);
    w.pixels = PixelArray(c.pixel_count());
    c.read_region(0, 0, W, H, w.pixels.discard(), W);
    return w;
  };
  const Canvas before_plain = written(before);
  const size_t before_held = before.pixels.spans()->held.load();
  ASSERT_GT(before_held, 0u);
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE(frame);
    if (frame == 5) fill_circle(page, 120, 30, 9, rgb8(20, 220, 20, 0.5f));  // the page drawn on meanwhile
    const Canvas page_plain = written(page);
    const size_t page_held = page.pixels.spans()->held.load();
    ASSERT_GT(page_held, 0u);
    Canvas shown = page, plain = page_plain;
    for (size_t i = static_cast<size_t>(frame) * 7; i < shown.pixel_count(); i += 53 + frame) {
      shown.patches.push_back(Patch{i, Pixel{0.5f, 0.25f, 0.125f, 0.75f}});
      plain.patches.push_back(Patch{i, Pixel{0.5f, 0.25f, 0.125f, 0.75f}});
    }
    shown.previous = before.pixels;
    plain.previous = before_plain.pixels;
    const float w = -1.5f + 0.4f * static_cast<float>(frame);  // from far below to past the end
    for (Canvas* c : {&shown, &plain}) set_reveal(*c, {w, 0.5f * w, 1.0f}, 3, 4.0f, 8.0f, 60.0f, 30.0f, 36.0f, 6.0f);
    if (frame % 3 == 2)
      for (Canvas* c : {&shown, &plain}) c->transform = Transform{0.6f, 0, 4, 1};
    const std::vector<uint32_t> whole = compose_frame(plain);
    ASSERT_EQ(first_difference(compose_frame(shown), whole, W), "none");
    if (!shown.transform) {
      const uint32_t x0 = 3 + frame * 5, y0 = 2 + frame * 3, x1 = 190, y1 = 70;
      std::vector<uint32_t> box((x1 - x0) * (y1 - y0));
      ASSERT_TRUE(compose_frame_region(shown, x0, y0, x1, y1, box.data(), x1 - x0));
      size_t wrong = 0;
      for (uint32_t j = y0; j < y1; ++j)
        for (uint32_t i = x0; i < x1; ++i) wrong += box[(j - y0) * (x1 - x0) + (i - x0)] != whole[j * W + i];
      EXPECT_EQ(wrong, 0u);
    }
    EXPECT_EQ(page.pixels.spans()->held.load(), page_held);
    EXPECT_EQ(before.pixels.spans()->held.load(), before_held);
  }
}

// A large page over a backdrop holds memory only for the segments drawn on pixel by pixel: not
// for its backdrop or its one-colour parts, not for being shown (with a reveal too), and not, once
// trimmed, for what an earlier picture in the same storage needed. Written out whole, it holds all.
TEST(HeldRows, ALargePageStoresOnlyTheSegmentsDrawnOn) {
  const uint32_t W = 1024, H = 512;
  const size_t page = 4096, whole = static_cast<size_t>(W) * H * sizeof(Pixel);
  auto backing = std::make_shared<const ArrayBacking>(W, H, noise_pixels(W, H, 3));
  Canvas c;
  c.width = W;
  c.height = H;
  c.pixels.back_with(W, H, backing);
  EXPECT_EQ(c.pixels.stored_bytes(), 0u);
  fill_round_rect(c, 0, 300, W, 100, 0, rgb8(20, 20, 20));      // opaque rows: one colour each
  fill_circle(c, 100.5f, 100.5f, 20, rgb8(200, 40, 40, 0.6f));  // 42 rows, each within two pages
  const size_t circle = c.pixels.stored_bytes();
  EXPECT_GT(circle, 0u);
  EXPECT_LE(circle, 42 * 2 * page);
  Canvas shown = c;
  shown.previous = c.pixels;
  set_reveal(shown, {0.4f}, 1, 50, 50, 200, 200, 200, 0);
  (void)compose_frame(shown);
  std::vector<uint32_t> box(100 * 100);
  ASSERT_TRUE(compose_frame_region(shown, 40, 40, 140, 140, box.data(), 100));
  EXPECT_EQ(c.pixels.stored_bytes(), circle);
  shown = Canvas();
  // The same storage for another picture: the old circle's pages stay until trimmed.
  c.pixels.back_with(W, H, backing);
  fill_circle(c, 900.5f, 450.5f, 20, rgb8(40, 200, 40, 0.6f));
  EXPECT_GT(c.pixels.stored_bytes(), circle);
  c.pixels.trim();
  EXPECT_LE(c.pixels.stored_bytes(), 42 * 2 * page);
  // The picture is whole after the trim, and a copy drawn on stores what it holds.
  Canvas copy = c;
  fill_circle(copy, 500.5f, 200.5f, 10, rgb8(40, 40, 200, 0.6f));
  EXPECT_LE(copy.pixels.stored_bytes(), (42 + 22) * 2 * page);
  std::vector<Pixel> px(4);
  c.read_region(898, 450, 902, 451, px.data(), 4);
  Canvas plain = plain_canvas(W, H, Pixel{});
  std::memcpy(static_cast<void*>(plain.pixels.discard()), backing->pixels.raw(), whole);
  fill_circle(plain, 900.5f, 450.5f, 20, rgb8(40, 200, 40, 0.6f));
  EXPECT_EQ(std::memcmp(px.data(), plain.data() + 450 * W + 898, 4 * sizeof(Pixel)), 0);
  (void)c.data();
  EXPECT_EQ(c.pixels.stored_bytes(), whole);
}

// Reading a part of a page (a band kept for redraws, the pixels under a blended layer) must not
// write the page's held segments out: the page would then convert pixel by pixel on every frame.
TEST(HeldRows, ReadingARegionLeavesEverySegmentHeld) {
  const Pixel fill{0.1f, 0.2f, 0.3f, 1};
  Canvas page(200, 30, fill);
  fill_round_rect(page, -2, 10, 204, 6, 0, rgb8(10, 200, 10));  // whole rows held in another colour
  fill_circle(page, 100, 20, 6, rgb8(200, 10, 10, 0.5f));        // a few segments written out
  const size_t held = page.pixels.spans()->held.load();
  ASSERT_GT(held, 0u);
  std::vector<Pixel> band(40 * 12);
  page.read_region(70, 8, 110, 20, band.data(), 40);
  EXPECT_EQ(std::memcmp(&band[0], &fill, sizeof fill), 0);  // (70, 8)
  const Pixel green = premultiply(rgb8(10, 200, 10));
  EXPECT_EQ(std::memcmp(&band[2 * 40 + 39], &green, sizeof green), 0);  // (109, 10)
  const Canvas cut = capture_region(page, 60, 5, 80, 20);
  blend_layer(page, cut, 10, 2);
  Canvas frame = page;  // a frame sharing the kept page's array
  blend_layer(frame, cut, 90, 0);
  EXPECT_EQ(page.pixels.spans()->held.load(), held);
  EXPECT_FALSE(frame.patches.empty());
}

// Copies share the segments' colours with the array; drawing on one copy changes only that copy,
// also when it copies from a holder whose segments were written out meanwhile.
TEST(HeldRows, CopiesKeepTheirOwnPicture) {
  Canvas a(100, 20, Pixel{0, 0, 0, 1});
  fill_round_rect(a, -2, 5, 104, 8, 0, rgb8(200, 10, 10));
  Canvas b = a;
  fill_round_rect(b, 10, -2, 50, 30, 0, rgb8(10, 200, 10));
  Canvas d = a;
  (void)d.data();  // writes a's shared segments out in place
  fill_circle(d, 50, 10, 6, rgb8(10, 10, 200));

  Canvas pa = plain_canvas(100, 20, Pixel{0, 0, 0, 1});
  fill_round_rect(pa, -2, 5, 104, 8, 0, rgb8(200, 10, 10));
  Canvas pb = pa, pd = pa;
  fill_round_rect(pb, 10, -2, 50, 30, 0, rgb8(10, 200, 10));
  fill_circle(pd, 50, 10, 6, rgb8(10, 10, 200));
  EXPECT_TRUE(same_bytes(a, pa));
  EXPECT_TRUE(same_bytes(b, pb));
  EXPECT_TRUE(same_bytes(d, pd));
  EXPECT_EQ(a.at(70, 8), premultiply(rgb8(200, 10, 10)));
  EXPECT_EQ(b.at(30, 8), premultiply(rgb8(10, 200, 10)));

  // assign copies the picture into storage of its own: one of the same shape with segments of
  // its own, one of another shape, and a plain array.
  Canvas pic(100, 20, Pixel{0, 0, 0, 1});
  fill_round_rect(pic, 7, 3, 60, 12, 4, rgb8(90, 90, 200, 0.5f));
  for (Canvas into : {Canvas(100, 20), Canvas(20, 100), plain_canvas(100, 20, Pixel{})}) {
    into.width = 100, into.height = 20;
    into.pixels.assign(pic.pixels);
    EXPECT_FALSE(into.pixels.same_as(pic.pixels));
    EXPECT_TRUE(same_bytes(into, pic));
    fill_circle(into, 30, 10, 8, rgb8(250, 250, 0));
    EXPECT_FALSE(same_bytes(into, pic));
  }
  Canvas plain_pic = plain_canvas(100, 20, Pixel{0, 0, 0, 1});
  fill_round_rect(plain_pic, 7, 3, 60, 12, 4, rgb8(90, 90, 200, 0.5f));
  EXPECT_TRUE(same_bytes(pic, plain_pic));
}

// Readers on several threads at once (frame workers, a shared cached picture) all see the whole
// picture while the segments are written out under them.
TEST(HeldRows, ConcurrentReadersSeeTheWholePicture) {
  for (int round = 0; round < 20; ++round) {
    Canvas c(300, 40, Pixel{0.5f, 0, 0, 1});
    fill_round_rect(c, 20, 5, 200, 30, 6, rgb8(0, 128, 255));
    const Canvas shared = c;
    std::vector<std::vector<uint32_t>> frames(4);
    std::vector<std::thread> readers;
    for (size_t k = 0; k < frames.size(); ++k) {
      readers.emplace_back([&, k] {
        if (k % 2) (void)shared.data();
        frames[k] = compose_frame(shared);
      });
    }
    for (auto& t : readers) t.join();
    for (auto& f : frames) ASSERT_EQ(f, frames[0]);
    ASSERT_EQ(frames[0][40 + 20 * 300], pixel_unit(premultiply(rgb8(0, 128, 255))));
  }
}

}  // namespace
}  // namespace ach
