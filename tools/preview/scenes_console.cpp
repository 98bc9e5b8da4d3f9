// The xbox and playstation list pages, one scene per tab, over the built-in pack with a few
// unlocks, an achievement under way and a hidden one.
#include <string>

#include "pack/pack.h"
#include "scene.h"
#include "settings/settings.h"
#include "ui/console_page.h"
#include "ui/settings_view.h"

namespace ach::preview {
namespace {

// Draws the two console looks of the list page from fixed sample data, so a scene shows the same
// state on each run. A scene body only picks theme, tab, page and row, and where needed language,
// settings row or souvenirs. console_scene turns these into a pack, settings rows and a ListView,
// and passes them to the theme's draw function, which asks SceneIcons for pictures. The language 0
// pack and the souvenir are built on first use and shared by later scenes.
struct SceneIcons final : ListIcons {
  const SceneContext& ctx;
  bool souvenirs = false;
  explicit SceneIcons(const SceneContext& c, bool souvenirs = false) : ctx(c), souvenirs(souvenirs) {}
  // Never null: SceneContext::icon falls back to a synthetic picture.
  const Image* icon(uint32_t id) override { return &ctx.icon(id); }
  const Image* souvenir(uint32_t id) override {
    return souvenirs ? &scene_souvenir() : nullptr;
  }
};

Image make_souvenir() {
  Image img;
  img.width = 640;
  img.height = 360;
  img.pixels.resize(640 * 360);
  for (uint32_t y = 0; y < 360; ++y) {
    for (uint32_t x = 0; x < 640; ++x) {
      // t runs from 0 to 254 down the picture, so red climbs from 40 to 167 and blue falls from
      // 120 to 57, all within a byte.
      const uint32_t t = y * 255 / 360;
      uint8_t r = static_cast<uint8_t>(40 + t / 2), g = static_cast<uint8_t>(60 + t / 4), b = static_cast<uint8_t>(120 - t / 4);
      // Buildings are 48 pixels wide with roofs at rows 150 to 269; block 4 gives 148 % 120 = 28,
      // so its roof is at 178.
      const uint32_t block = x / 48, top = 150 + (block * 37) % 120;
      // Blocks 1, 5, 9 and 13 stay sky, as gaps in the skyline.
      if (y > top && block % 4 != 1) {
        // Windows are 5 by 7 pixels in a 12 by 16 grid, and every third one along a row or column
        // stays dark.
        const bool lit = (x % 48) % 12 < 5 && y % 16 < 7 && (x / 12 + y / 16) % 3 != 0;
        r = lit ? 250 : 28;
        g = lit ? 210 : 30;
        b = lit ? 120 : 44;
      }
      img.pixels[y * 640 + x] = rgba_unit(r, g, b, 255);
    }
  }
  return img;
}

ProgressMap sample_progress() {
  ProgressMap m;
  const uint32_t unlocked[] = {1, 2, 5, 6, 9, 13, 21, 30};
  uint64_t when = 1'795'000'000;
  // The step is added before the time is stored, so id 1 gets 1795259200 and id 30, three days
  // after id 21, is the newest.
  for (uint32_t id : unlocked) m[id] = AchievementProgress{100, when += 86'400 * 3};
  m[12] = AchievementProgress{100, 1};  // unlocked at an unknown time
  m[3] = AchievementProgress{40, 0};
  m[16] = AchievementProgress{75, 0};
  return m;
}

// Page and row count from 0.
Canvas console_scene(const SceneContext& ctx, ThemeId theme, Tab tab, uint32_t page, uint32_t row,
                     uint8_t language = 0, uint32_t settings_row = 1, bool souvenirs = false) {
  static const Pack pack = [] {
    Pack p = load_pack(std::nullopt, 0);
    p.name = "Grand Theft Auto VI";
    return p;
  }();
  // A copy, because the hidden set is changed below while the shared pack stays const.
  Pack shown = language == 0 ? pack : load_pack(std::nullopt, language);
  shown.name = pack.name;
  // Neither id has an entry in sample_progress, so both are hidden and still locked.
  shown.hidden = {4, 17};
  SceneIcons icons(ctx, souvenirs);
  ListView v;
  v.tab = tab;
  v.page = page;
  v.row = row;
  v.shown_for = 10;
  v.changed_at = 5;
  v.hint = theme == ThemeId::playstation ? Hint::PlayStation : Hint::Xbox;
  v.list_key_text = "F11";
  // 41 hours and 7 minutes in milliseconds: 148,020,000.
  v.play_time = 3'600'000ull * 41 + 60'000 * 7;
  Settings st;
  st.theme = theme;
  st.key = *parse_key_chord("Ctrl+Shift+A");
  v.settings.rows = settings_rows(st, language, v.hint);
  v.settings.sel = settings_row;
  // Same as the current selection, so the view describes no move between rows.
  v.previous_selection = settings_row;
  // Any theme other than xbox ends up on the playstation page.
  return theme == ThemeId::xbox ? draw_xbox_page(language, ctx.scale, shown, sample_progress(), icons, v)
                                : draw_playstation_page(language, ctx.scale, shown, sample_progress(), icons, v);
}

}  // namespace

const Image& scene_souvenir() {
  static const Image picture = make_souvenir();
  return picture;
}

// The macro registers the scene during static initialisation, before main sorts the list, and
// supplies the ctx parameter used in the body.
ACH_PREVIEW_SCENE(xbox_all, "console_xbox_all", "xbox list page, All tab: strip, summary, rows, selected details") {
  return console_scene(ctx, ThemeId::xbox, Tab::All, 0, 2);
}
ACH_PREVIEW_SCENE(xbox_unlocked, "console_xbox_unlocked", "xbox list page, Unlocked tab") {
  return console_scene(ctx, ThemeId::xbox, Tab::Unlocked, 0, 0);
}
ACH_PREVIEW_SCENE(xbox_locked, "console_xbox_locked", "xbox list page, Locked tab, a hidden one selected") {
  return console_scene(ctx, ThemeId::xbox, Tab::Locked, 0, 1);
}
ACH_PREVIEW_SCENE(xbox_locked_ru, "console_xbox_locked_ru", "xbox list page, Locked tab, page 2, Russian") {
  return console_scene(ctx, ThemeId::xbox, Tab::Locked, 1, 4, 1);
}
ACH_PREVIEW_SCENE(xbox_hundred, "console_xbox_hundred", "xbox list page, 100% tab (frame)") {
  return console_scene(ctx, ThemeId::xbox, Tab::Hundred, 0, 0);
}
ACH_PREVIEW_SCENE(xbox_settings, "console_xbox_settings", "xbox list page, Settings tab") {
  return console_scene(ctx, ThemeId::xbox, Tab::Settings, 0, 0);
}
// Taken from the row count, so it still selects the last row when settings are added.
ACH_PREVIEW_SCENE(xbox_settings_last, "console_xbox_settings_last",
                  "xbox list page, Settings tab, the last row selected: the rows move up to show it") {
  return console_scene(ctx, ThemeId::xbox, Tab::Settings, 0, 0, 0, kSettingsRowCount - 1);
}
ACH_PREVIEW_SCENE(xbox_souvenir, "console_xbox_souvenir",
                  "xbox list page, Unlocked tab: the selected one's souvenir in the details") {
  return console_scene(ctx, ThemeId::xbox, Tab::Unlocked, 0, 0, 0, 1, true);
}
ACH_PREVIEW_SCENE(ps_souvenir, "console_playstation_souvenir",
                  "playstation list page, Unlocked tab: the selected one's souvenir under the panel") {
  return console_scene(ctx, ThemeId::playstation, Tab::Unlocked, 0, 0, 0, 1, true);
}
ACH_PREVIEW_SCENE(ps_all, "console_playstation_all", "playstation list page, All tab") {
  return console_scene(ctx, ThemeId::playstation, Tab::All, 0, 2);
}
ACH_PREVIEW_SCENE(ps_unlocked, "console_playstation_unlocked", "playstation list page, Unlocked tab") {
  return console_scene(ctx, ThemeId::playstation, Tab::Unlocked, 0, 0);
}
ACH_PREVIEW_SCENE(ps_locked, "console_playstation_locked", "playstation list page, Locked tab, a hidden one selected") {
  return console_scene(ctx, ThemeId::playstation, Tab::Locked, 0, 1);
}
ACH_PREVIEW_SCENE(ps_all_zh, "console_playstation_all_zh", "playstation list page, All tab, page 3, Chinese") {
  return console_scene(ctx, ThemeId::playstation, Tab::All, 2, 5, 10);
}
ACH_PREVIEW_SCENE(ps_hundred, "console_playstation_hundred", "playstation list page, 100% tab (frame)") {
  return console_scene(ctx, ThemeId::playstation, Tab::Hundred, 0, 0);
}
ACH_PREVIEW_SCENE(ps_settings, "console_playstation_settings", "playstation list page, Settings tab") {
  return console_scene(ctx, ThemeId::playstation, Tab::Settings, 0, 0);
}

}  // namespace ach::preview
