// The own theme's full-screen list, settled, over a dim game-like background: every tab, an empty
// tab, a hidden entry, and names in Chinese and Russian.
#include <algorithm>
#include <string>

#include "gfx/frame.h"
#include "pack/pack.h"
#include "progress/progress_store.h"
#include "scene.h"
#include "settings/settings.h"
#include "ui/list_view.h"
#include "ui/settings_view.h"

namespace ach::preview {
namespace {

// Serves the list's pictures straight from the scene context. It keeps only a reference to the
// context and hands out pointers into it, so the context must outlive it; render() makes one as a
// local for a single frame.
class SceneIcons final : public ListIcons {
 public:
  SceneIcons(const SceneContext& ctx, bool souvenirs) : ctx_(ctx), souvenirs_(souvenirs) {}
  // Ids above 54 get nullptr rather than a lookup in the context.
  const Image* icon(uint32_t id) override { return id <= 54 ? &ctx_.icon(id) : nullptr; }
  // The two most recent unlocks (1 and 2) have a souvenir.
  const Image* souvenir(uint32_t id) override { return souvenirs_ && id <= 2 ? &scene_souvenir() : nullptr; }

 private:
  const SceneContext& ctx_;
  bool souvenirs_;
};

// Twelve unlocks over the last weeks (one at an unknown time), three more under way.
ProgressMap sample_progress() {
  ProgressMap p;
  const uint64_t base = 1797800000;  // December 2026
  const uint32_t unlocked[] = {1, 2, 3, 5, 7, 8, 12, 15, 21, 26, 33, 40};
  // Each step goes back 3 days and 1 hour (262800 s), so the array order is the order of recency:
  // id 1 is at base, id 2 at 1797537200, and id 40 (i = 11) about 33 days before base.
  for (size_t i = 0; i < std::size(unlocked); ++i) p[unlocked[i]] = {100, base - 86400 * 3 * i - 3600 * i};
  // Must follow the loop, which would otherwise overwrite it; the 100 set there stays.
  p[8].unlocked_unix = 1;
  // A zero time with a value under 100 marks an entry as started but not unlocked.
  p[4] = {40, 0};
  p[6] = {72, 0};
  p[10] = {5, 0};
  return p;
}

// What one scene varies. Scenes fill it by position, so a field added in the middle would silently
// shift their values; add new ones at the end, with a default.
struct ListScene {
  Tab tab = Tab::All;
  uint8_t language = 0;
  uint32_t page = 0;
  Hint hint = Hint::Keys;
  bool empty_progress = false;
  bool hidden = false;  // mark a few locked entries hidden in the pack
  bool souvenirs = false;
};

Canvas render(const SceneContext& ctx, const ListScene& sc) {
  Pack pack = load_pack(std::nullopt, sc.language);
  // None of these is unlocked in sample_progress(). Entry 4 is under way at 40, so the masking is
  // also drawn for an entry that has progress.
  if (sc.hidden) pack.hidden = {4, 9, 11, 13};
  const ProgressMap progress = sc.empty_progress ? ProgressMap{} : sample_progress();
  SceneIcons icons(ctx, sc.souvenirs);
  ListView view;
  view.tab = sc.tab;
  view.page = sc.page;
  view.hint = sc.hint;
  view.shown_for = 5.0f;
  view.list_key_text = "F11";
  // In milliseconds: 18 h 7 min is 65220000.
  view.play_time = uint64_t{18} * 3600000 + 7 * 60000;
  if (sc.tab == Tab::Settings) {
    // Uses default Settings, so the picture does not depend on anyone's saved choices.
    view.settings.rows = settings_rows(Settings{}, sc.language, sc.hint);
    view.settings.sel = 2;
    // Same row as sel, so the highlight has no move to show.
    view.previous_selection = 2;
  }
  const ListFrame f = render_list_view(ThemeId::own, sc.language, ctx.scale, pack, progress, icons, view);

  // Over a dim, slightly green game picture, the way the list window sits over the game.
  const uint32_t pad = static_cast<uint32_t>(30 * ctx.scale);
  Canvas out(f.canvas.width + 2 * pad, f.canvas.height + 2 * pad, premultiply(rgb8(38, 48, 44)));
  // The gradient ends in the canvas's own fill colour at 45% of the height, so no edge shows where
  // it stops.
  fill_round_rect(out, 0, 0, static_cast<float>(out.width), static_cast<float>(out.height) * 0.45f, 0,
                  Paint::linear(0, 0, 0, static_cast<float>(out.height) * 0.45f, rgb8(70, 88, 96), rgb8(38, 48, 44)));
  std::vector<Pixel> shown;
  // Blending needs the finished pixels, so the frame is composed first; the result is read row by
  // row at the frame's own width.
  compose_pixels(f.canvas, shown);
  Pixel* px = out.write();
  for (uint32_t j = 0; j < f.canvas.height; ++j) {
    for (uint32_t i = 0; i < f.canvas.width; ++i) {
      const Pixel& s = shown[i + static_cast<size_t>(j) * f.canvas.width];
      // No clipping is needed: out is larger than the frame by pad on every side.
      Pixel& d = px[pad + i + static_cast<size_t>(pad + j) * out.width];
      const float inv = 1.0f - s.a;
      // Source-over with premultiplied colours, so s is not multiplied by its alpha again. With
      // s.a = 0.25 over an opaque pixel, alpha becomes 0.25 + 0.75 * 1 = 1.
      d = Pixel{s.r + inv * d.r, s.g + inv * d.g, s.b + inv * d.b, s.a + inv * d.a};
    }
  }
  return out;
}

}  // namespace

ACH_PREVIEW_SCENE(list_all_scene, "list_all", "Own list, All tab, page 1 with the Recently unlocked strip") {
  return render(ctx, {});
}
ACH_PREVIEW_SCENE(list_all_souvenirs_scene, "list_all_souvenirs",
                  "Own list, All tab: the two latest unlocks of the strip with their souvenirs") {
  ListScene sc;
  // Set by name because souvenirs is the last field, behind six that keep their defaults.
  sc.souvenirs = true;
  return render(ctx, sc);
}
ACH_PREVIEW_SCENE(list_all_page2_scene, "list_all_page2", "Own list, All tab, page 2, pad hints") {
  // Pages count from 0, so 1 is the second page.
  return render(ctx, {Tab::All, 0, 1, Hint::Xbox});
}
ACH_PREVIEW_SCENE(list_unlocked_scene, "list_unlocked", "Own list, Unlocked tab, most recent first") {
  return render(ctx, {Tab::Unlocked});
}
ACH_PREVIEW_SCENE(list_locked_scene, "list_locked", "Own list, Locked tab with progress bars") {
  return render(ctx, {Tab::Locked, 0, 0, Hint::PlayStation});
}
ACH_PREVIEW_SCENE(list_hundred_scene, "list_hundred", "Own list, 100% tab frame") {
  return render(ctx, {Tab::Hundred});
}
ACH_PREVIEW_SCENE(list_settings_scene, "list_settings", "Own list, Settings tab") {
  return render(ctx, {Tab::Settings});
}
ACH_PREVIEW_SCENE(list_empty_scene, "list_empty", "Own list, Unlocked tab with nothing unlocked") {
  // The final true is empty_progress, which swaps the sample for an empty map.
  return render(ctx, {Tab::Unlocked, 0, 0, Hint::Keys, true});
}
ACH_PREVIEW_SCENE(list_hidden_scene, "list_hidden", "Own list, Locked tab with hidden achievements masked") {
  return render(ctx, {Tab::Locked, 0, 0, Hint::Keys, false, true});
}
ACH_PREVIEW_SCENE(list_cjk_scene, "list_cjk", "Own list in Simplified Chinese, All tab") {
  // The language index picks both the pack's texts and the list's own.
  return render(ctx, {Tab::All, 10});
}
ACH_PREVIEW_SCENE(list_cyrillic_scene, "list_cyrillic", "Own list in Russian, Locked tab") {
  return render(ctx, {Tab::Locked, 1});
}

}  // namespace ach::preview
