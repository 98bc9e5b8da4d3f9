#pragma once
// One frame of the unlock toast in each theme, and its timeline (enter, hold, leave).
#include <cstdint>
#include <string_view>

#include "gfx/canvas.h"
#include "skin/theme_id.h"

namespace ach {

struct Image;

// Everything one toast frame shows; borrowed for the call.
struct ToastInput {
  ThemeId theme = ThemeId::own;
  uint8_t language = 0;
  uint32_t number = 0;   // achievement id; 1..54 select the built-in score and grade
  bool hidden = false;   // in the pack's hidden set
  std::string_view name;
  const Image* icon = nullptr;
  uint32_t unlocked = 0;
  uint32_t total = 0;    // 0: the own theme shows no ring
  float scale = 1.0f;    // toast_scale
  float phase = 0.0f;    // seconds since start / the theme's enter time, not clamped
};

struct ToastFrame {
  Canvas canvas;
  // The content transform, also attached to canvas.transform when present: opacity and a whole
  // pixel offset that settle as the toast enters.
  bool has_transform = false;
  float opacity = 1.0f;
  int32_t dx = 0;
  int32_t dy = 0;
};

ToastFrame render_toast(const ToastInput& input);

// Set by every render_toast of this thread: whether its content still moves (t < 1.15 s).
bool toast_animating();

// The window's opacity 0..1 at time t (seconds) of a toast held for `toast_seconds`.
float toast_window_alpha(ThemeId theme, float phase, float t, float toast_seconds);
// trunc(255 × clamp(opacity, 0, 1)).
uint8_t toast_alpha_byte(float opacity);
// Whether the toast is still on screen at time t.
bool toast_visible(ThemeId theme, float t, float toast_seconds);

// Built-in tables for ids 1..54 (anything else: score 0, not rare, bronze).
uint32_t toast_score(uint32_t number);  // 0 when outside the table
bool toast_rare(uint32_t number);
enum class TrophyGrade : uint8_t { bronze, silver, gold };
TrophyGrade toast_grade(uint32_t number);
Rgba grade_colour(TrophyGrade grade);

// The xbox second line: "<score> G  –  <name>" for built-in ids, else the name.
std::string xbox_second_line(uint32_t number, std::string_view name);

}  // namespace ach
