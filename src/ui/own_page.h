#pragma once
// The own theme's full-screen list: a dark panel with the star emblem, title, counts and share ring,
// the tab bar, a grid of 16 tiles (2 columns × 8 rows) with the "Recently unlocked" strip on the first
// page of All, and the hint bar with the page text. The Hundred and Settings tabs fill the body box.
#include <cstdint>
#include <optional>
#include <string>

#include "gfx/canvas.h"
#include "list/list_content.h"
#include "pack/pack.h"
#include "progress/progress_store.h"
#include "ui/list_cache.h"
#include "ui/list_view.h"

namespace ach {

// Design size of the page; the canvas is ceil(size × scale).
inline constexpr float kOwnPageWidth = 1134.0f;
inline constexpr float kOwnPageHeight = 934.0f;
inline constexpr uint32_t kOwnSlots = 16;  // 2 columns × 8 rows
// The body box of the Hundred and Settings tabs, design units.
inline constexpr float kOwnBodyX = 42.0f, kOwnBodyY = 174.0f, kOwnBodyW = 1050.0f, kOwnBodyH = 672.0f;

// Paging of a list tab with n ids: the strip takes the first row of page 0 of All once anything is
// unlocked. Slot k of the shown page holds the id at position page × 16 + k − strip_slots.
struct OwnPaging {
  uint32_t strip_slots = 0;
  uint32_t pages = 1;
  uint32_t page = 0;  // the request clamped to the last page
};
OwnPaging own_paging(size_t n, Tab tab, uint32_t unlocked, uint32_t requested_page);

// "12 of 54  ·  GTA VI  ·  Time played: 5 h 07 min": the counts, the pack name (or the missing-names
// hint when the pack has neither a name nor a folder) and the play time when known.
std::string own_subtitle(uint8_t language, const Pack& pack, const ListCounts& counts,
                         const std::optional<uint64_t>& play_time_ms);

// Lets go of the panel kept under every own page on this thread.
void release_own_panel();

// The whole page for the view; reports its tab bar and body box in `parts`. Asks `icons` only for
// the tiles and strip entries it draws.
Canvas draw_own_page(uint8_t language, float scale, const Pack& pack, const ProgressMap& progress, ListIcons& icons,
                     const ListView& view, PageParts& parts);

}  // namespace ach
