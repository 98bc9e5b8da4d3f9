// Turning a canvas (pixels, patches, reveal, transform) into the premultiplied B, G, R, A bytes a
// layered window takes, and the layer operations that produce patches.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/canvas.h"

namespace ach {

// Sets the reveal when any progress value is below 0.999; otherwise leaves the canvas as it was.
void set_reveal(Canvas& canvas, std::vector<float> progress, size_t columns, float x0, float y0, float cell_w,
                float cell_h, float row_pitch, float column_gap);

// A new w × h canvas copied from `previous` when the source has one, else from its pixels (patches
// not included). Parts of the region outside the source come out transparent.
Canvas capture_region(const Canvas& source, int x, int y, uint32_t w, uint32_t h);

// Appends the layer's finished pixels to the target's patches, replacing what is under them.
void stamp_layer(Canvas& target, const Canvas& layer, int x, int y);
// Appends the layer's pixels blended over the target's own pixels (only where the layer's alpha > 0).
void blend_layer(Canvas& target, const Canvas& layer, int x, int y);

// A float channel to its byte: trunc(clamp(v, 0, 1) × 255 + 0.5); NaN gives 0.
inline uint8_t channel_byte(float v) {
  float c = v > 0.0f ? v : 0.0f;
  c = c < 1.0f ? c : 1.0f;
  return static_cast<uint8_t>(static_cast<int>(c * 255.0f + 0.5f));
}
// One pixel as the 32-bit unit 0xAARRGGBB (bytes B, G, R, A in memory).
inline uint32_t pixel_unit(const Pixel& p) {
  return static_cast<uint32_t>(channel_byte(p.b)) | static_cast<uint32_t>(channel_byte(p.g)) << 8 |
         static_cast<uint32_t>(channel_byte(p.r)) << 16 | static_cast<uint32_t>(channel_byte(p.a)) << 24;
}

// The frame: width × height units, rows from the top.
std::vector<uint32_t> compose_frame(const Canvas& canvas);
// The same into a caller's buffer (resized), so a steady frame rate allocates nothing.
void compose_frame_into(const Canvas& canvas, std::vector<uint32_t>& out);

// The frame's units in columns [x0, x1) of rows [y0, y1) only, into out (row r at out + (r − y0) ×
// stride), exactly as compose_frame gives them there: a frame known to change only inside a box is
// converted there alone. False (nothing written) for a canvas with a transform, or a reveal without
// its previous picture: those take compose_frame.
bool compose_frame_region(const Canvas& canvas, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t* out,
                          size_t stride);

// The composed float picture (T of the canvas), as the layer operations see it.
void compose_pixels(const Canvas& canvas, std::vector<Pixel>& out);

// Lets go of this thread's composing scratch (it grows to the largest frame composed); the next
// frame that needs it allocates it again.
void release_frame_scratch();
// Lets go of what this thread read of the pictures of a reveal (kept while the reveal runs).
void release_reveal_pictures();

namespace frame_detail {
// The three equivalent ways, open for tests and benchmarks. Each returns false (output untouched)
// when it does not apply to the canvas.
bool compose_plain(const Canvas& canvas, std::vector<uint32_t>& out);      // no reveal, no transform
bool compose_rows(const Canvas& canvas, std::vector<uint32_t>& out);       // whole-row shifts
void compose_parallel(const Canvas& canvas, std::vector<uint32_t>& out, unsigned threads);  // anything
// The worker count the parallel way uses: processors available, at most 8, at least 1.
unsigned worker_count();
// At most n of the pool's workers take part in the next frames (−1: all), to show that the chunks
// of a worker that is not there are computed anyway (tests).
void set_worker_limit(int n);
// Worker threads started so far: the pool starts them once, with the first parallel frame.
unsigned workers_started();
}  // namespace frame_detail

}  // namespace ach
