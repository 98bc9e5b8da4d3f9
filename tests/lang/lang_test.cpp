/*
 * Checks how outside text becomes a language index and what that index then gives. Tags go through
 * language_from_tag, effective_language settles one index from the stored setting and the Windows
 * list, and the index selects codes, date orders and catalogue texts. The indices are written as
 * plain numbers, from 0 for English to 11 for Traditional Chinese, so the order of the languages
 * is itself under test. The catalogue is compared in two ways: translations against English for
 * their placeholders, and chosen rows against literal wording. The tests share no state and can
 * run in any order.
 */
#include "lang/lang.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

namespace ach {
namespace {

// The first part of a tag picks the language, whatever its case and whether "-" or "_" follows it.
// That part must match whole, so "english" and "e" give 255 just as "" does, and "-en" fails
// because its first part is empty. For Chinese the later parts count as well: Hant, TW, HK or MO
// give 11, the other forms here 10.
TEST(LanguageFromTag, MapsTagsAndWindowsNames) {
  // Blanks around a tag are dropped, including the UTF-8 em space and no-break space of the last
  // row. That row's literal is split in two because "d" and "e" are hex digits and would otherwise
  // be read as part of the \x83 escape.
  struct Case {
    const char* tag;
    int want;
  } cases[] = {
      {"en", 0},          {"en-US", 0},       {" de-DE \t", 3},   {"ru", 1},
      {"uk-UA", 2},       {"ua", 2},          {"FR-ca", 4},       {"es_MX", 5},
      {"it", 6},          {"pl-PL", 7},       {"pt-BR", 8},       {"pt-PT", 8},
      {"tr", 9},          {"zh-Hant-TW", 11}, {"zh_TW", 11},      {"ZH-hk", 11},
      {"zh-mo", 11},      {"zh-Hans-CN", 10}, {"zh", 10},         {"zh-SG", 10},
      {"english", 255},   {"", 255},          {"   ", 255},       {"e", 255},
      {"sv-SE", 255},     {"-en", 255},       {"\xE2\x80\x83" "de\xC2\xA0", 3},
  };
  for (const Case& c : cases) {
    // The quotes in the message make a blank tag or outer spaces visible when a case fails.
    EXPECT_EQ(language_from_tag(c.tag), c.want) << "tag '" << c.tag << "'";
  }
}

TEST(EffectiveLanguage, SettingWinsUnlessAutoOrUnknown) {
  // Russian comes first and has index 1, so a result of 1 can come neither from the English entry
  // nor from the fallback, which are both 0.
  const std::vector<std::string> windows_ru{"ru-RU", "en-US"};
  EXPECT_EQ(effective_language(std::string("de"), windows_ru), 3);
  // The words for an automatic choice in mixed case, blank text and an unknown name are treated
  // alike: the setting is passed over and the Windows list decides.
  for (const char* v : {"Auto", "SYSTEM", "", "  ", "klingon"}) {
    EXPECT_EQ(effective_language(std::string(v), windows_ru), 1) << v;
  }
  EXPECT_EQ(effective_language(std::nullopt, windows_ru), 1);
  // The list is walked in order and unsupported names are skipped: sv-SE gives no language, so
  // fr-FR decides and the result is 4. When nothing in the list is supported, or the list is
  // empty, the result is English, 0.
  EXPECT_EQ(effective_language(std::nullopt, {"sv-SE", "fr-FR"}), 4);
  EXPECT_EQ(effective_language(std::nullopt, {"sv-SE", "nb-NO"}), 0);
  EXPECT_EQ(effective_language(std::nullopt, {}), 0);
  EXPECT_EQ(effective_language(std::string("auto"), {"zh-Hant-HK"}), 11);
}

TEST(FillPlaceholders, ReplacesEveryOccurrenceTextually) {
  // This text has no {m}, so the second value has nowhere to go and is ignored.
  EXPECT_EQ(fill_placeholders(texts(0).unnamed, "7", ""), "Achievement 7");
  EXPECT_EQ(fill_placeholders(texts(0).page_of, "2", "4"), "Page 2 / 4");
  // Both {n} marks are filled by one call, and the text between the marks stays.
  EXPECT_EQ(fill_placeholders("{n}{n}-{m}", "a", "b"), "aa-b");
  EXPECT_EQ(fill_placeholders("no marks", "a", "b"), "no marks");
  EXPECT_EQ(fill_placeholders("{n} of {m}", "", ""), " of ");
  // A value holding "{m}" is itself replaced, since {m} is filled after {n}.
  EXPECT_EQ(fill_placeholders("{n}", "{m}", "x"), "x");
  // A mark without its closing brace is ordinary text and stays as it is.
  EXPECT_EQ(fill_placeholders("{n", "a", "b"), "{n");
}

TEST(Languages, CodesNamesAndDateOrders) {
  // One code for each index, in index order. The loop reads codes[i] up to kLanguageCount, so a
  // new language needs its entry here too.
  const char* codes[] = {"en", "ru", "uk", "de", "fr", "es", "it", "pl", "pt-BR", "tr", "zh-CN", "zh-TW"};
  for (std::uint8_t i = 0; i < kLanguageCount; ++i) {
    EXPECT_EQ(language_code(i), codes[i]);
    EXPECT_FALSE(language_display_name(i).empty());
    // Every code maps back to its own index.
    EXPECT_EQ(language_from_tag(language_code(i)), i);
  }
  EXPECT_EQ(language_display_name(8), "Português (Brasil)");
  EXPECT_EQ(language_display_name(11), "繁體中文");
  // 12 is the first index past the languages and 255 is what a failed tag lookup gives, so such a
  // result can be passed on and yields an empty code.
  EXPECT_EQ(language_code(12), "");
  EXPECT_EQ(language_code(255), "");
  EXPECT_EQ(language_date_order(0), DateOrder::YearMonthDayDash);
  EXPECT_EQ(language_date_order(3), DateOrder::DayMonthYearDot);
  EXPECT_EQ(language_date_order(8), DateOrder::DayMonthYearSlash);
  EXPECT_EQ(language_date_order(10), DateOrder::YearMonthDayDash);
}

// Setting values and Windows names are outside text: any bytes give a language or none, never a
// read past the text.
TEST(LanguageFromTag, RandomBytes) {
  // With a fixed seed mt19937 gives the same texts on each run, so a failure can be repeated.
  std::mt19937 rng(5);
  // Letters of the Chinese tags, separators, blanks and pieces of the UTF-8 spaces. Drawn one byte
  // at a time, they come near a real tag or cut a multi-byte space in half far more often than
  // evenly random bytes would.
  const char alphabet[] = "zhZH-_antwkmoTWHKMO \t\xC2\xA0\xE2\x80\x83\xFF\x80";
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    // Lengths run from 0 to 11, so the empty text is drawn too.
    int len = rng() % 12;
    for (int j = 0; j < len; ++j) {
      // Odd rounds keep the low byte of the random number, so NUL and bytes above 0x7F can occur.
      // Even rounds draw from the alphabet, where the "- 1" leaves out its terminating NUL.
      s += i % 2 ? static_cast<char>(rng()) : alphabet[rng() % (sizeof alphabet - 1)];
    }
    std::uint8_t l = language_from_tag(s);
    ASSERT_TRUE(l < kLanguageCount || l == kNoLanguage) << s;
    // The same bytes serve as the setting and as the sole Windows name. Even when both fail to
    // match, the result must be a usable index and not kNoLanguage.
    ASSERT_LT(effective_language(s, {s}), kLanguageCount) << s;
  }
}

int count_of(std::string_view s, std::string_view what) {
  int n = 0;
  // The search goes on one place after each hit, so overlapping hits would count too; the marks
  // looked for here cannot overlap themselves.
  for (std::size_t p = s.find(what); p != std::string_view::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

TEST(Catalogue, EveryKeyFilledAndPlaceholdersMatchEnglish) {
  for (std::uint8_t lang = 0; lang < kLanguageCount; ++lang) {
    for (std::size_t k = 0; k < kCatalogueKeyCount; ++k) {
      // The cast relies on the keys being numbered from 0 without gaps, which the EnglishTexts
      // test checks.
      auto key = static_cast<CatalogueKey>(k);
      std::string_view t = catalogue_text(lang, key);
      std::string_view en = catalogue_text(0, key);
      std::string where = std::string(language_code(lang)) + " " + std::string(catalogue_key_name(key));
      EXPECT_FALSE(t.empty()) << where;
      EXPECT_EQ(t.find_first_of("\t\r\n"), std::string_view::npos) << where;
      // Counts are compared, not places, so a translation may move {n} and {m} to suit its word
      // order but may not drop or repeat one.
      EXPECT_EQ(count_of(t, "{n}"), count_of(en, "{n}")) << where;
      EXPECT_EQ(count_of(t, "{m}"), count_of(en, "{m}")) << where;
      // No stray braces that a translator may have mistyped.
      EXPECT_EQ(count_of(t, "{"), count_of(en, "{")) << where;
    }
  }
}

// Reads the catalogue by both ways in, as fields of texts() and by key through catalogue_text().
// The two Chinese page_of rows differ in their last character alone, so they also show that
// indices 10 and 11 are not swapped.
TEST(Catalogue, FixedRowsAndLookups) {
  EXPECT_EQ(texts(0).settings_title, "Settings");
  EXPECT_EQ(texts(0).no_names, "no names: put the pack in mods\\achievements");
  EXPECT_EQ(texts(1).toast_unlocked, "Достижение получено");
  EXPECT_EQ(texts(10).page_of, "第 {n} / {m} 页");
  EXPECT_EQ(texts(11).page_of, "第 {n} / {m} 頁");
  EXPECT_EQ(texts(9).seconds_value, "{n} sn");
  EXPECT_EQ(texts(3).time_jason, "Als Jason");
  EXPECT_EQ(catalogue_text(4, CatalogueKey::toast_trophy), "Vous avez obtenu un trophée !");
  EXPECT_EQ(catalogue_key_name(CatalogueKey::toast_unlocked), "toast_unlocked");
  // Out-of-range indices read English rather than past the table.
  EXPECT_EQ(texts(200).list_title, "Achievements");
  // Simplified and Traditional Chinese are separate tables.
  EXPECT_NE(texts(10).settings_title, texts(11).settings_title);
}

// The English catalogue as the screens must show it.
TEST(Catalogue, EnglishTexts) {
  // The rows stand in the numbering of the enum, so a new key's row goes in at that key's own
  // place.
  const std::pair<CatalogueKey, const char*> english[] = {
      {CatalogueKey::settings_title, "Settings"},
      {CatalogueKey::hint_choose, "choose"},
      {CatalogueKey::hint_change, "change"},
      {CatalogueKey::hint_do, "do"},
      {CatalogueKey::row_theme, "Theme"},
      {CatalogueKey::theme_own_name, "Rodo Dida Vavi"},
      {CatalogueKey::row_language, "Language"},
      {CatalogueKey::language_auto, "As Windows"},
      {CatalogueKey::row_place, "Toast position"},
      {CatalogueKey::place_auto, "Theme's own"},
      {CatalogueKey::place_top_left, "Top left"},
      {CatalogueKey::place_top, "Top"},
      {CatalogueKey::place_top_right, "Top right"},
      {CatalogueKey::place_bottom_left, "Bottom left"},
      {CatalogueKey::place_bottom, "Bottom"},
      {CatalogueKey::place_bottom_right, "Bottom right"},
      {CatalogueKey::row_time, "Toast time"},
      {CatalogueKey::seconds_value, "{n} s"},
      {CatalogueKey::row_size, "Size"},
      {CatalogueKey::row_sound, "Sound"},
      {CatalogueKey::value_on, "On"},
      {CatalogueKey::value_off, "Off"},
      {CatalogueKey::row_volume, "Volume"},
      {CatalogueKey::row_hidden, "Show hidden achievements"},
      {CatalogueKey::row_key, "List key"},
      {CatalogueKey::key_capture_prompt, "Press a key or up to three keys together. Esc: cancel"},
      {CatalogueKey::key_taken, "That key is taken by the list or by quon: add Ctrl, Shift or Alt"},
      {CatalogueKey::row_pad, "Pad buttons"},
      {CatalogueKey::pad_capture_prompt, "Hold 2 or 3 pad buttons together, then let go. Esc: cancel"},
      {CatalogueKey::pad_rejected, "Needs 2 or 3 buttons the game and quon do not use together (L3+R3, LB+RB+View)"},
      {CatalogueKey::row_screenshots, "Screenshot at each unlock"},
      {CatalogueKey::row_test, "Test notification"},
      {CatalogueKey::action_show, "Show"},
      {CatalogueKey::row_reset, "Reset progress"},
      {CatalogueKey::action_reset, "Reset"},
      {CatalogueKey::reset_confirm, "Press again to clear progress. A copy is kept; loading an old save brings it back quietly."},
      {CatalogueKey::reset_done, "Progress cleared. A copy is in progress.backup files."},
      {CatalogueKey::row_restore, "Bring back progress"},
      {CatalogueKey::action_restore, "Bring back"},
      {CatalogueKey::restore_none, "No copy to bring back."},
      {CatalogueKey::restore_done, "Progress is back from the last copy."},
      {CatalogueKey::reset_empty, "Nothing to clear: no progress recorded yet, so no copy was made."},
      {CatalogueKey::reset_unsaved, "Progress cleared, but not saved yet: the data folder cannot be written. Trying again."},
      {CatalogueKey::restore_unsaved,
       "Progress is back from the last copy, but not saved yet: the data folder cannot be written. Trying again."},
      {CatalogueKey::list_title, "Achievements"},
      {CatalogueKey::list_title_trophies, "Trophies"},
      {CatalogueKey::toast_trophy, "You earned a trophy!"},
      {CatalogueKey::toast_unlocked, "Achievement unlocked"},
      {CatalogueKey::count_of, "{n} of {m}"},
      {CatalogueKey::tab_all, "All"},
      {CatalogueKey::recent_unlocked, "Recently unlocked"},
      {CatalogueKey::tab_unlocked, "Unlocked"},
      {CatalogueKey::tab_locked, "Locked"},
      {CatalogueKey::hidden_name, "Hidden achievement"},
      {CatalogueKey::hidden_description, "Keep playing to reveal it"},
      {CatalogueKey::unnamed, "Achievement {n}"},
      {CatalogueKey::empty_list, "Nothing here yet"},
      {CatalogueKey::hint_close, "close"},
      {CatalogueKey::hint_pages, "pages"},
      {CatalogueKey::hint_filter, "filter"},
      {CatalogueKey::page_of, "Page {n} / {m}"},
      {CatalogueKey::no_names, "no names: put the pack in mods\\achievements"},
      {CatalogueKey::empty_pack, "this pack lists no achievements: see achievements.log"},
      {CatalogueKey::completion_title, "Game completion"},
      {CatalogueKey::save_line, "Save: {n} · {m}"},
      {CatalogueKey::no_save, "No game save found yet: the share shows after the first save."},
      {CatalogueKey::completion_note, "? means the mod cannot read it yet, + means at least that many. Lines as in the game's checklist (data: GTABase)."},
      {CatalogueKey::now_in_game, "Now in the game"},
      {CatalogueKey::time_played, "Time played:"},
      {CatalogueKey::time_total, "Total"},
      {CatalogueKey::time_jason, "Jason"},
      {CatalogueKey::time_lucia, "Lucia"},
      {CatalogueKey::time_together, "Together"},
      {CatalogueKey::unit_hours, "h"},
      {CatalogueKey::unit_minutes, "min"},
  };
  // ASSERT stops the test when a key was added without its row here, before the loop would report
  // a shifted order for the rows after it.
  ASSERT_EQ(std::size(english), kCatalogueKeyCount);
  for (std::size_t i = 0; i < std::size(english); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(english[i].first), i) << "stored order";
    EXPECT_EQ(catalogue_text(0, english[i].first), english[i].second) << catalogue_key_name(english[i].first);
  }
}

// Rows whose wording is fixed in every language; the other rows follow their style.
TEST(Catalogue, FixedRowsInEveryLanguage) {
  struct Row {
    CatalogueKey key;
    // A row must give all twelve texts: those left out would be null pointers, which the
    // comparison below would try to read as text.
    const char* text[kLanguageCount];  // en, ru, uk, de, fr, es, it, pl, pt-BR, tr, zh-CN, zh-TW
  };
  const Row rows[] = {
      {CatalogueKey::theme_own_name,
       {"Rodo Dida Vavi", "Неон Вайс-Сити", "Неон Вайс-Сіті", "Rodo Dida Vavi",
        "Néon Vice City", "Neón de Vice City", "Neon Vice City", "Neon Vice City",
        "Neon Vice City", "Rodo Dida Vavi", "罪城霓虹", "罪城霓虹"}},
      {CatalogueKey::toast_unlocked,
       {"Achievement unlocked", "Достижение получено", "Досягнення отримано", "Erfolg freigeschaltet",
        "Succès débloqué", "Logro desbloqueado", "Obiettivo sbloccato", "Odblokowano osiągnięcie",
        "Conquista desbloqueada", "Başarım açıldı", "成就已解锁", "成就已解鎖"}},
      {CatalogueKey::toast_trophy,
       {"You earned a trophy!", "Вы получили приз!", "Ви отримали трофей!", "Du hast eine Trophäe erhalten!",
        "Vous avez obtenu un trophée !", "¡Has ganado un trofeo!", "Hai ottenuto un trofeo!", "Zdobyto trofeum!",
        "Você ganhou um troféu!", "Bir kupa kazandın!", "您获得了一个奖杯！", "您獲得了一個獎盃！"}},
      {CatalogueKey::count_of,
       {"{n} of {m}", "{n} из {m}", "{n} з {m}", "{n} von {m}",
        "{n} sur {m}", "{n} de {m}", "{n} su {m}", "{n} z {m}",
        "{n} de {m}", "{n} / {m}", "{n} / {m}", "{n} / {m}"}},
      {CatalogueKey::page_of,
       {"Page {n} / {m}", "Стр. {n} / {m}", "Стор. {n} / {m}", "Seite {n} / {m}",
        "Page {n} / {m}", "Pág. {n} / {m}", "Pag. {n} / {m}", "Str. {n} / {m}",
        "Pág. {n} / {m}", "Sayfa {n} / {m}", "第 {n} / {m} 页", "第 {n} / {m} 頁"}},
      {CatalogueKey::seconds_value,
       {"{n} s", "{n} с", "{n} с", "{n} s",
        "{n} s", "{n} s", "{n} s", "{n} s",
        "{n} s", "{n} sn", "{n} 秒", "{n} 秒"}},
      {CatalogueKey::unit_hours,
       {"h", "ч", "год", "Std.",
        "h", "h", "h", "godz.",
        "h", "sa", "小时", "小時"}},
      {CatalogueKey::unit_minutes,
       {"min", "мин", "хв", "Min.",
        "min", "min", "min", "min",
        "min", "dk", "分钟", "分鐘"}},
      {CatalogueKey::time_jason,
       {"Jason", "За Джейсона", "За Джейсона", "Als Jason",
        "Avec Jason", "Con Jason", "Con Jason", "Jako Jason",
        "Com Jason", "Jason ile", "杰森", "傑森"}},
  };
  for (const Row& row : rows) {
    for (std::uint8_t lang = 0; lang < kLanguageCount; ++lang) {
      // lang picks both the catalogue's language and the column of the row, so the columns must
      // stand in index order. The message names language and key to lead to the failing cell.
      EXPECT_EQ(catalogue_text(lang, row.key), row.text[lang])
          << language_code(lang) << " " << catalogue_key_name(row.key);
    }
  }
}

}  // namespace
}  // namespace ach
