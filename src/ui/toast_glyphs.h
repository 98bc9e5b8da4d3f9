#pragma once
// Small emblems built from plain shapes: the trophy, the open padlock of hidden achievements and the
// star emblem that stands in for a missing picture. The list screens use them too.
#include "gfx/canvas.h"

namespace ach {

// A trophy of `size` pixels centred at (cx, cy): cup, handles, stem and foot in `paint`, with a
// faint highlight in `detail` when it is large enough to show one.
void draw_trophy_glyph(Canvas& c, float cx, float cy, float size, const Paint& paint, Rgba detail);

// An open padlock of `size` pixels in `colour`; the gaps are painted in `disc`, the colour of the
// badge it sits on.
void draw_padlock_glyph(Canvas& c, float cx, float cy, float size, Rgba colour, Rgba disc);

// The gold-ringed star disc of radius r; the locked style is grey.
void draw_star_emblem(Canvas& c, float cx, float cy, float r, bool unlocked);

}  // namespace ach
