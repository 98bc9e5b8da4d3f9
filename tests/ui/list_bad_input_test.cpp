// What players' files and odd windows can hand the list: thousands of entries, very long and
// non-Latin names, missing and damaged pictures, progress for ids no pack lists, tiny scales and
// broken clocks. Each draws something sensible and stays on its canvas (ASan watches the writes).
#include <cmath>

#include "gfx/frame.h"
#include "list_test_fixture.h"
#include "ui/list_frame.h"
#include "ui/own_page.h"

namespace ach {
namespace {

using namespace list_test;

std::string repeated(std::string_view piece, size_t chars_wanted, size_t chars_per_piece) {
  std::string out;
  for (size_t n = 0; n < chars_wanted; n += chars_per_piece) out += piece;
  return out;
}

class ListBadInputTest : public ListPageTest {
 protected:
  // 4096 ids with 500-character names in Latin, Cyrillic and Chinese, some hidden; progress for
  // every id, some far outside the pack.
  Pack pack;
  ProgressMap progress;
  RecordingIcons icons;

  void SetUp() override {
    ListPageTest::SetUp();
    const std::string latin = repeated("Long name ", 500, 10);
    const std::string cyrillic = repeated("\u0414\u043B\u0438\u043D\u043D\u043E\u0435 ", 500, 8);
    const std::string cjk = repeated("\u6210\u5C31\u540D\u79F0", 500, 4);
    for (uint32_t id = 1; id <= 4000; ++id) {
      pack.ids.push_back(id);
      const std::string& n = id % 3 == 0 ? latin : id % 3 == 1 ? cyrillic : cjk;
      pack.names[id] = PackEntryText{n, n};
      if (id % 7 == 0) pack.hidden.insert(id);
      progress[id] = {static_cast<uint8_t>(id % 101), id % 5 == 0 ? uint64_t{1700000000} + id : 0};
    }
    for (uint32_t id = 4001; id <= 4096; ++id) progress[id] = {100, id};  // no pack lists these
    Image damaged;  // its sides promise pixels it does not have
    damaged.width = damaged.height = 4096;
    icons.images[1] = damaged;
    Image empty;
    icons.images[2] = empty;
    icons.images[3] = solid_image(10, 200, 30, 1);  // a one-pixel picture
  }
};

bool all_finite(const Canvas& c) {
  std::vector<Pixel> px;
  compose_pixels(c, px);
  for (const Pixel& p : px) {
    if (!std::isfinite(p.r) || !std::isfinite(p.g) || !std::isfinite(p.b) || !std::isfinite(p.a)) return false;
  }
  return true;
}

TEST_F(ListBadInputTest, HugeCataloguesLongNamesAndDamagedPicturesDrawEveryTab) {
  for (Tab tab : {Tab::All, Tab::Unlocked, Tab::Locked, Tab::Hundred, Tab::Settings}) {
    for (uint32_t page : {0u, 3u, 255u, 0xFFFFFFFFu}) {
      ListView v = settled_view(tab, page);
      v.list_key_text = repeated("Ctrl+", 300, 5);
      v.play_time = UINT64_MAX;
      icons.asked.clear();
      const ListFrame f = render_list_view(ThemeId::own, 0, 0.5f, pack, progress, icons, v);
      EXPECT_EQ(f.canvas.width, 567u);
      EXPECT_EQ(f.canvas.height, 467u);
      EXPECT_LE(icons.asked.size(), 16u + 3u) << "only what is drawn is asked for";
      if (page == 0 && tab == Tab::All) {
        EXPECT_TRUE(all_finite(f.canvas));
      }
    }
  }
  // The last page of All ends with the ids no pack lists.
  PageParts parts;
  RecordingIcons last;
  draw_own_page(0, 0.25f, pack, progress, last, settled_view(Tab::All, 1000), parts);
  EXPECT_EQ(parts.shown_page, (4096u + 2u - 1u) / 16u);
  ASSERT_FALSE(last.asked.empty());
  EXPECT_EQ(last.asked.back(), 4096u);
}

TEST_F(ListBadInputTest, TinyScalesAndBrokenClocksStillGiveAPicture) {
  struct Case {
    float scale;
    float shown_for;
    float changed_at;
  };
  const Case cases[] = {
      {0.08f, 5.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, {-3.0f, 1.0f, 0.5f}, {NAN, NAN, NAN},
      {1e9f, 0.1f, 0.0f},  {0.5f, INFINITY, -INFINITY}, {0.5f, -2.0f, 7.0f},
  };
  for (const Case& c : cases) {
    forget_kept_page();
    ListView v = settled_view(Tab::All);
    v.shown_for = c.shown_for;
    v.changed_at = c.changed_at;
    v.tab_changed_at = c.changed_at;
    v.previous_tab = 2;
    const ListFrame f = render_list_view(ThemeId::own, 0, c.scale, pack, progress, icons, v);
    EXPECT_GE(f.canvas.width, 1u) << c.scale;
    EXPECT_LE(f.canvas.width, 2268u) << c.scale;  // never beyond the largest list scale
    EXPECT_EQ(f.canvas.pixels.size(), f.canvas.pixel_count());
    std::vector<uint32_t> out;
    compose_frame_into(f.canvas, out);
    EXPECT_EQ(out.size(), f.canvas.pixel_count());
  }
}

TEST_F(ListBadInputTest, BarsOnCanvasesTooSmallForThemStayInside) {
  const ThemePalette pal = theme_palette(ThemeId::own);
  ListView v = settled_view(Tab::Settings);
  v.hint = Hint::PlayStation;
  v.previous_tab = 0;
  v.tab_changed_at = 9.9f;
  for (uint8_t language = 0; language < 12; ++language) {
    Canvas c(40, 12);
    draw_tab_bar(c, pal, language, ListCounts{4096, 17}, v, -30, -10, 1050, tab_style(ThemeId::own), 1.0f);
    draw_hint_bar(c, pal, language, ThemeId::xbox, v, 35, 5, 1.0f);
    EXPECT_EQ(c.pixels.size(), 480u);
  }
}

}  // namespace
}  // namespace ach
