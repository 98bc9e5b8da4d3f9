// Souvenir encoding at 1920 × 1080 (/1) and 3840 × 2160 (/2): BM_SouvenirPng is our encoder (row
// filters and our own deflate), BM_LibpngReference is Debian's libpng doing the same work on the
// same picture in the same run (8-bit RGB, its adaptive filters, zlib level 6, its default), so
// the ratio of medians is the figure. The file sizes are reported as counters ("bytes").
//
// The picture stands in for a game's frame: a sky, a ground of layered value noise, boxes with a
// textured face and a fine grain over all, so that it neither compresses to nothing nor is noise.
#include <benchmark/benchmark.h>

#include <png.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "capture/png_encode.h"

namespace {

using namespace ach;

uint32_t side_w(int64_t s) { return 1920u * static_cast<uint32_t>(s); }
uint32_t side_h(int64_t s) { return 1080u * static_cast<uint32_t>(s); }

// Hashes a grid point to a repeatable value from 0 to 1 inclusive: unsigned arithmetic wraps, so
// negative coordinates are fine too, and the low 16 bits are divided by 65535. Neighbouring cells
// get the same value for a corner they share, which keeps value_noise continuous.
float lattice(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Blends the four lattice corners around the point. The weights are smoothstep, flat at both ends
// so that cell borders don't show: fx = 0.25 gives 0.0625 * 2.5 = 0.156. floor rather than a plain
// cast keeps fx and fy from going negative left of or above zero.
float value_noise(float x, float y, uint32_t seed) {
  const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = lattice(xi, yi, seed), b = lattice(xi + 1, yi, seed);
  const float c = lattice(xi, yi + 1, seed), d = lattice(xi + 1, yi + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

ScreenPicture game_picture(int64_t s) {
  ScreenPicture p;
  p.width = side_w(s);
  p.height = side_h(s);
  p.pixels.resize(size_t(p.width) * p.height);
  std::mt19937 rng(42);
  // Coordinates are divided by the scale, so /2 shows the same scene as /1 with finer sampling;
  // only the grain, drawn once per pixel, differs.
  const float k = 1.0f / static_cast<float>(s);
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) {
      const float fx = static_cast<float>(x) * k, fy = static_cast<float>(y) * k;
      float r, g, b;
      const float horizon = 560 + 60 * value_noise(fx / 300, 0, 7);
      if (fy < horizon) {
        const float t = fy / horizon;
        const float cloud = value_noise(fx / 180, fy / 60, 3) * value_noise(fx / 50, fy / 25, 4);
        r = 60 + 150 * t + 80 * cloud;
        g = 90 + 90 * t + 80 * cloud;
        b = 170 - 40 * t + 70 * cloud;
      } else {
        float n = 0, amp = 1, f = 1.0f / 120;
        // Five octaves, each half as strong and twice as fine: the amplitudes sum to 1.9375, so
        // red on the ground stays below 50 + 70 * 1.9375 = 186.
        for (int o = 0; o < 5; ++o, amp *= 0.5f, f *= 2) n += amp * value_noise(fx * f, fy * f, 11 + o);
        r = 50 + 70 * n;
        g = 70 + 60 * n;
        b = 40 + 30 * n;
      }
      // Buildings: flat-shaded faces with window rows.
      const int bx = static_cast<int>(fx) / 140;
      // One lattice value per 140-unit column gives each building a level roof between 300 and
      // 550. Columns 0, 3, 6 and so on stay open.
      const float top = 300 + 250 * lattice(bx, 0, 9);
      if (bx % 3 != 0 && fy > top && fy < 800) {
        const bool window = (static_cast<int>(fx) % 140) % 20 < 10 && static_cast<int>(fy) % 24 < 12;
        const float shade = 0.6f + 0.4f * lattice(bx, 1, 9);
        r = window ? 230 : 110 * shade;
        g = window ? 200 : 105 * shade;
        b = window ? 120 : 100 * shade;
      }
      const float grain = static_cast<float>(rng() % 7) - 3;
      // Clamped before the cast: red in the sky can reach 60 + 150 + 80 = 290, which would
      // otherwise spill past its eight bits when the channels are packed.
      auto byte = [](float v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      p.pixels[size_t(y) * p.width + x] = byte(r + grain) << 16 | byte(g + grain) << 8 | byte(b + grain);
    }
  }
  return p;
}

// Builds each picture on first use and keeps it, so both encoders read the same pixels. The
// argument is the index as well as the scale and must stay below 3.
const ScreenPicture& picture_at(int64_t s) {
  static ScreenPicture pics[3];
  if (pics[s].pixels.empty()) pics[s] = game_picture(s);
  return pics[s];
}

void write_to_vector(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// The vector needs no flushing, but a null here would make libpng use its default flush, which
// treats the io pointer as a FILE*.
void no_flush(png_structp) {}

std::vector<uint8_t> libpng_encode(const ScreenPicture& pic) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, write_to_vector, no_flush);
  png_set_IHDR(png, info, pic.width, pic.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  // One packed row, reused: png_write_row is done with the bytes when it returns. The unused top
  // byte of each pixel is dropped.
  std::vector<uint8_t> row(size_t(pic.width) * 3);
  for (uint32_t y = 0; y < pic.height; ++y) {
    const uint32_t* src = pic.pixels.data() + size_t(y) * pic.width;
    for (uint32_t x = 0; x < pic.width; ++x) {
      row[3 * x] = static_cast<uint8_t>(src[x] >> 16);
      row[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void BM_SouvenirPng(benchmark::State& state) {
  // Fetched before the loop, so painting the picture is never timed.
  const ScreenPicture& pic = picture_at(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> file = encode_png_rgb(pic);
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_LibpngReference(benchmark::State& state) {
  const ScreenPicture& pic = picture_at(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    // Includes libpng's set-up and the repacking to RGB bytes. A libpng error returns an empty
    // vector and would show as bytes = 0.
    std::vector<uint8_t> file = libpng_encode(pic);
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// Wall-clock time, so that work done on other threads would count as well.
BENCHMARK(BM_SouvenirPng)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibpngReference)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
