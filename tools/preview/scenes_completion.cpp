// The completion tab in every theme: a full checklist (a save, the game's statistics with a live
// share and the play time) and one with no data at all.
#include <string>

#include "gfx/frame.h"
#include "list/list_content.h"
#include "pack/pack.h"
#include "scene.h"
#include "stats/goals.h"
#include "ui/console_page.h"
#include "ui/list_view.h"

namespace ach::preview {
namespace {

// Builds one checklist page per registered scene. The scene bodies only choose theme, full or
// empty data and language; scene() turns that into a pack, a progress map and a ListView, then
// hands them to the own list renderer or to a console page. The same progress map feeds both the
// goal lines and the page, so the two agree. Icon lookups give null here, so these pictures do not
// depend on the context's icons.
struct NoIcons final : ListIcons {
  const Image* icon(uint32_t) override { return nullptr; }
};

ProgressMap sample_progress() {
  ProgressMap m;
  uint64_t when = 1'795'000'000;
  // The step is added before it is stored, so id 1 gets 1,795,172,800 and id 30, the eighth,
  // 1,796,382,400. That is 17,600 seconds before the save date used in full_view.
  for (uint32_t id : {1u, 2u, 3u, 4u, 14u, 16u, 27u, 30u}) m[id] = AchievementProgress{100, when += 86'400 * 2};
  m[51] = AchievementProgress{40, 0};
  m[34] = AchievementProgress{55, 0};
  return m;
}

HundredView full_view(uint8_t language, const ProgressMap& progress) {
  std::unordered_map<uint32_t, float> values;
  const auto& table = goal_table();
  // Most statistics read; a few lines stay unknown or are filled from achievements.
  const float shares[] = {0, 62.4f, 100, 45.5f, 100, 20.6f, 38, 100, 7.25f, 0, 0, 51.2f, 40, 0, 0, 100, 13.3f, 0,
                          8, 100, 31.4f, 0, 60, 0, 100, 40, 50, 12.2f, 0, 0, 0, 100, 0, 64, 21};
  // Shares are matched to goals by position, so reordering the goal table moves them to other
  // lines. The array holds 35 values, and the table must not grow past that.
  for (size_t r = 0; r < table.size(); ++r) {
    // A skipped row gets no entry at all, which differs from a reading of zero: row 14 is stored
    // as 0, row 0 is absent. Row 18 is skipped too, so its 8 never reaches the view.
    if (r == 0 || r == 9 || r == 13 || r == 17 || r == 29 || r == 32 || r == 28) continue;
    if (r == 10 || r == 23 || r == 30) continue;
    if (r == 18 || r == 21) continue;
    values[table[r].stat_key] = shares[r];
  }
  HundredView v;
  v.goals = build_goals(table, progress, values, language);
  v.percent = 43.67f;
  v.live = true;
  v.save = "Leonida Keys";
  v.when = format_unlock_date(language, 1'796'400'000);
  // Milliseconds: 41 h 7 min is 148,020,000. The three times below add up to it: 17:42 + 19:05 +
  // 4:20 = 41:07.
  v.time.total = 3'600'000ull * 41 + 60'000 * 7;
  v.time.jason = 3'600'000ull * 17 + 60'000 * 42;
  v.time.lucia = 3'600'000ull * 19 + 60'000 * 5;
  v.time.together = 3'600'000ull * 4 + 60'000 * 20;
  return v;
}

// The goal lines are still built, from empty maps, while share, save name and times keep their
// defaults.
HundredView empty_view(uint8_t language) {
  HundredView v;
  v.goals = build_goals(goal_table(), {}, {}, language);
  return v;
}

Canvas scene(const SceneContext& ctx, ThemeId theme, bool full, uint8_t language = 0) {
  const Pack pack = load_pack(std::nullopt, language);
  const ProgressMap progress = full ? sample_progress() : ProgressMap{};
  NoIcons icons;
  ListView v;
  v.tab = Tab::Hundred;
  v.shown_for = 10;
  v.hint = theme == ThemeId::playstation ? Hint::PlayStation : theme == ThemeId::xbox ? Hint::Xbox : Hint::Keys;
  v.list_key_text = "F11";
  v.completion = full ? full_view(language, progress) : empty_view(language);
  if (full) v.play_time = v.completion.time.total;
  if (theme == ThemeId::own) {
    const ListFrame f = render_list_view(theme, language, ctx.scale, pack, progress, icons, v);
    Canvas out(f.canvas.width, f.canvas.height, premultiply(rgb8(30, 36, 34)));
    std::vector<Pixel> shown;
    compose_pixels(f.canvas, shown);
    Pixel* px = out.write();
    for (size_t i = 0; i < shown.size(); ++i) {
      const Pixel& s = shown[i];
      const float inv = 1.0f - s.a;
      // Source-over for premultiplied colour: the background is weighted by what the frame leaves
      // uncovered, so an alpha of 0.75 lets a quarter through. Both canvases have the same size,
      // so one index serves both, and alpha is set to 1 because the background is opaque.
      px[i] = Pixel{s.r + inv * px[i].r, s.g + inv * px[i].g, s.b + inv * px[i].b, 1.0f};
    }
    return out;
  }
  return theme == ThemeId::xbox ? draw_xbox_page(language, ctx.scale, pack, progress, icons, v)
                                : draw_playstation_page(language, ctx.scale, pack, progress, icons, v);
}

}  // namespace

ACH_PREVIEW_SCENE(completion_own_full, "completion_own_full",
                  "100% tab, own: live share, save, statistics and achievements filling the checklist") {
  return scene(ctx, ThemeId::own, true);
}
ACH_PREVIEW_SCENE(completion_own_empty, "completion_own_empty", "100% tab, own: no save and no statistics") {
  return scene(ctx, ThemeId::own, false);
}
ACH_PREVIEW_SCENE(completion_xbox_full, "completion_xbox_full", "100% tab, xbox: full checklist and four play times") {
  return scene(ctx, ThemeId::xbox, true);
}
ACH_PREVIEW_SCENE(completion_xbox_empty, "completion_xbox_empty", "100% tab, xbox: no save and no statistics") {
  return scene(ctx, ThemeId::xbox, false);
}
ACH_PREVIEW_SCENE(completion_playstation_full, "completion_playstation_full",
                  "100% tab, playstation: full checklist and four play times") {
  return scene(ctx, ThemeId::playstation, true);
}
ACH_PREVIEW_SCENE(completion_playstation_empty, "completion_playstation_empty",
                  "100% tab, playstation: no save and no statistics") {
  return scene(ctx, ThemeId::playstation, false);
}
ACH_PREVIEW_SCENE(completion_own_de, "completion_own_de", "100% tab, own, German: full checklist") {
  return scene(ctx, ThemeId::own, true, 3);
}
ACH_PREVIEW_SCENE(completion_xbox_zh, "completion_xbox_zh", "100% tab, xbox, Traditional Chinese: full checklist") {
  return scene(ctx, ThemeId::xbox, true, 11);
}

}  // namespace ach::preview
