// The moving highlight that sweeps over a rounded rectangle (a selected tile, a fresh unlock).
#pragma once

#include "gfx/canvas.h"

namespace ach {

// A white band, leaning 0.3 pixels across per pixel down, inside the rounded rectangle. Only the
// fractional part of `phase` counts: the band enters at the left edge at 0 and leaves past the right
// edge at 1. On a canvas whose pixels are shared (a cached backdrop or picture) the changed pixels
// go to its patches instead of copying the whole array.
void draw_shine(Canvas& canvas, float x, float y, float w, float h, float radius, float phase, float strength);

}  // namespace ach
