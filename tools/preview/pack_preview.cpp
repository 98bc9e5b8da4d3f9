// preview pack: a user pack as a player would see it, without the game. Loads the pack from its
// folder, as the overlay does, with its own pictures, and writes its list pages (every page of All,
// the first of Unlocked and Locked), its Settings tab and a toast of its first achievement with a
// picture of its own (else its first).
//
//   preview pack <pack-folder> <out-folder> [--theme own|xbox|playstation] [--language <code>]
//                [--scale S]
//
// A third of the pack's achievements (the first ones, in its order) count as unlocked, the next one
// as half done, so that both kinds of rows, the recent strip and a progress bar show.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "gfx/frame.h"
#include "gfx/png_write.h"
#include "lang/lang.h"
#include "list/list_content.h"
#include "pack/icon.h"
#include "pack/pack.h"
#include "scene.h"
#include "settings/settings.h"
#include "skin/theme_id.h"
#include "ui/list_view.h"
#include "ui/own_page.h"
#include "ui/settings_view.h"
#include "ui/toast.h"

namespace ach::preview {
namespace {

// More pages than this of one tab are left out: a pack of thousands would write hundreds of files.
constexpr uint32_t kMostPages = 12;

class PackIcons final : public ListIcons {
 public:
  PackIcons(IconCache& cache, const Pack& pack) : cache_(cache), pack_(pack) {}
  const Image* icon(uint32_t id) override { return icon_for(cache_, pack_, id); }

 private:
  IconCache& cache_;
  const Pack& pack_;
};

// A third unlocked, a day apart, the newest first in the pack's order; the next one half done.
ProgressMap sample_progress(const Pack& pack) {
  ProgressMap p;
  const size_t unlocked = (pack.ids.size() + 2) / 3;
  const uint64_t newest = 1798000000;  // December 2026
  for (size_t i = 0; i < pack.ids.size() && i <= unlocked; ++i) {
    if (i < unlocked) {
      p[pack.ids[i]] = {100, newest - 86400 * i};
    } else {
      p[pack.ids[i]] = {50, 0};
    }
  }
  return p;
}

int usage() {
  std::fprintf(stderr,
               "usage: preview pack <pack-folder> <out-folder> [--theme own|xbox|playstation] [--language <code>]\n"
               "                    [--scale S]\n");
  return 2;
}

uint32_t tab_pages(ThemeId theme, const Pack& pack, const ProgressMap& progress, Tab tab) {
  const size_t n = tab_ids(list_ids(pack, progress), progress, tab).size();
  if (theme == ThemeId::own) return own_paging(n, tab, static_cast<uint32_t>(count_unlocked(progress)), 0).pages;
  return page_count(n, 10, 0);
}

}  // namespace

int run_pack_preview(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::filesystem::path folder = argv[2], out = argv[3];
  ThemeId theme = ThemeId::own;
  std::string language_code_text = "en";
  float scale = 1.0f;
  for (int i = 4; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--theme") && i + 1 < argc) {
      const auto t = theme_from_setting_text(argv[++i]);
      if (!t) return usage();
      theme = *t;
    } else if (!std::strcmp(argv[i], "--language") && i + 1 < argc) {
      language_code_text = argv[++i];
    } else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) {
      scale = std::strtof(argv[++i], nullptr);
      if (!(scale > 0.05f && scale < 8.0f)) return usage();
    } else {
      return usage();
    }
  }
  const uint8_t language = language_from_tag(language_code_text);
  if (language == kNoLanguage) {
    std::fprintf(stderr, "preview pack: no language \"%s\" (en, ru, uk, de, fr, es, it, pl, pt-BR, tr, zh-CN, zh-TW)\n",
                 language_code_text.c_str());
    return 2;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(folder / "list.tsv", ec)) {
    std::fprintf(stderr, "preview pack: %s has no list.tsv, so it is no pack\n", folder.string().c_str());
    return 2;
  }
  std::filesystem::create_directories(out, ec);

  const Pack pack = load_pack(folder, language);
  std::printf("pack %s\n", pack_description(pack).c_str());
  for (const std::string& line : pack_faults(folder)) std::printf("%s\n", line.c_str());
  const ProgressMap progress = sample_progress(pack);
  IconCache cache{std::filesystem::path()};
  PackIcons icons(cache, pack);
  Settings settings;
  settings.theme = theme;
  settings.language = std::string(language_code(language));

  const std::string stem = std::string(theme_setting_text(theme)) + "-" + std::string(language_code(language));
  int failures = 0;
  auto write = [&](const Canvas& c, const std::string& name) {
    const std::filesystem::path path = out / (stem + "-" + name + ".png");
    const bool ok = write_canvas_png(path, flatten(c));
    std::printf("%s %s (%ux%u)\n", ok ? "wrote" : "FAILED", path.string().c_str(), c.width, c.height);
    failures += !ok;
  };
  auto list_view = [&](Tab tab, uint32_t page) {
    ListView v;
    v.tab = tab;
    v.page = page;
    v.shown_for = 10.0f;
    v.hint = theme == ThemeId::playstation ? Hint::PlayStation : theme == ThemeId::xbox ? Hint::Xbox : Hint::Keys;
    v.list_key_text = format_key_chord(settings.key);
    if (tab == Tab::Settings) v.settings.rows = settings_rows(settings, language, v.hint);
    return v;
  };

  const struct {
    Tab tab;
    const char* name;
    bool every_page;
  } tabs[] = {{Tab::All, "all", true}, {Tab::Unlocked, "unlocked", false}, {Tab::Locked, "locked", false}};
  for (const auto& t : tabs) {
    const uint32_t pages = t.every_page ? tab_pages(theme, pack, progress, t.tab) : 1;
    for (uint32_t page = 0; page < std::min(pages, kMostPages); ++page) {
      const ListFrame f = render_list_view(theme, language, scale, pack, progress, icons, list_view(t.tab, page));
      write(f.canvas, std::string(t.name) + "-" + std::to_string(page + 1));
    }
    if (pages > kMostPages) std::printf("(%u more pages of %s left out)\n", pages - kMostPages, t.name);
  }
  write(render_list_view(theme, language, scale, pack, progress, icons, list_view(Tab::Settings, 0)).canvas,
        "settings");

  if (!pack.ids.empty()) {
    // The first achievement with a picture of the pack's own, else the first.
    uint32_t id = pack.ids.front();
    for (uint32_t candidate : pack.ids) {
      bool own = false;
      for (const char* ext : {".png", ".jpg", ".jpeg", ".webp", ".bmp"})
        own = own || std::filesystem::is_regular_file(folder / "icons" / (std::to_string(candidate) + ext), ec);
      if (own) {
        id = candidate;
        break;
      }
    }
    const EntryText text = entry_text(language, pack, progress, id, true);
    ToastInput in;
    in.theme = theme;
    in.language = language;
    in.number = id;
    in.hidden = pack.hidden.count(id) != 0;
    in.name = text.name;
    in.icon = icons.icon(id);
    in.unlocked = static_cast<uint32_t>(count_unlocked(progress));
    in.total = static_cast<uint32_t>(pack.ids.size());
    in.scale = scale;
    in.phase = 2.0f / toast_timing(theme).enter_seconds;  // settled, past every theme's motion
    write(render_toast(in).canvas, "toast");
  }
  return failures ? 1 : 0;
}

}  // namespace ach::preview
