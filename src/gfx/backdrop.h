// The full-view backdrops of the list screens, computed once per size and kept, and the spare pixel
// array a finished canvas hands back so the next frame's copy of the backdrop allocates nothing.
// Both live in the drawing thread's own slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx/canvas.h"

namespace ach {

inline constexpr int kBackdropGrey = 1;  // near-black grey, darker downwards
inline constexpr int kBackdropBlue = 2;  // dark blue with a diagonal glow

// A width × height canvas holding the backdrop (any kind but 2 draws kind 1), its pixel array shared
// with this thread's cache. The cache keeps the last backdrop made.
Canvas render_backdrop(int kind, uint32_t width, uint32_t height, float scale);

// The backdrop for a 1440 × 810 design view at this scale, in a pixel array of its own (the spare
// array when it fits) whose segments are backed by the cached backdrop: nothing is copied until
// drawn on, and then only the segments drawn on.
Canvas backdrop_canvas(int kind, float scale);

// Keeps the canvas's pixel array as this thread's spare when no one else holds it.
void recycle_canvas(Canvas&& canvas);

// A copy of the picture to draw over, on this thread's spare array when that has exactly as many
// pixels (else sharing the picture's array, copied on the first write): a page that starts from a
// kept picture of its own reuses its last array as backdrop_canvas does.
Canvas spare_copy(const Canvas& picture);

// Lets go of this thread's spare array.
void drop_spare_canvas();
// The spare array's pixel count (0 when there is none), for tests.
size_t spare_pixel_count();
// Drops this thread's cached backdrop and spare array.
void clear_backdrop_cache();

}  // namespace ach
