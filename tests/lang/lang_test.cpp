#include "lang/lang.h"

#include <gtest/gtest.h>

#include <string>

namespace ach {
namespace {

TEST(LanguageFromTag, MapsTagsAndWindowsNames) {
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
    EXPECT_EQ(language_from_tag(c.tag), c.want) << "tag '" << c.tag << "'";
  }
}

TEST(EffectiveLanguage, SettingWinsUnlessAutoOrUnknown) {
  const std::vector<std::string> windows_ru{"ru-RU", "en-US"};
  EXPECT_EQ(effective_language(std::string("de"), windows_ru), 3);
  for (const char* v : {"Auto", "SYSTEM", "", "  ", "klingon"}) {
    EXPECT_EQ(effective_language(std::string(v), windows_ru), 1) << v;
  }
  EXPECT_EQ(effective_language(std::nullopt, windows_ru), 1);
  EXPECT_EQ(effective_language(std::nullopt, {"sv-SE", "fr-FR"}), 4);
  EXPECT_EQ(effective_language(std::nullopt, {"sv-SE", "nb-NO"}), 0);
  EXPECT_EQ(effective_language(std::nullopt, {}), 0);
  EXPECT_EQ(effective_language(std::string("auto"), {"zh-Hant-HK"}), 11);
}

TEST(FillPlaceholders, ReplacesEveryOccurrenceTextually) {
  EXPECT_EQ(fill_placeholders(texts(0).unnamed, "7", ""), "Achievement 7");
  EXPECT_EQ(fill_placeholders(texts(0).page_of, "2", "4"), "Page 2 / 4");
  EXPECT_EQ(fill_placeholders("{n}{n}-{m}", "a", "b"), "aa-b");
  EXPECT_EQ(fill_placeholders("no marks", "a", "b"), "no marks");
  EXPECT_EQ(fill_placeholders("{n} of {m}", "", ""), " of ");
  // A value holding "{m}" is itself replaced, since {m} is filled after {n}.
  EXPECT_EQ(fill_placeholders("{n}", "{m}", "x"), "x");
  EXPECT_EQ(fill_placeholders("{n", "a", "b"), "{n");
}

TEST(Languages, CodesNamesAndDateOrders) {
  const char* codes[] = {"en", "ru", "uk", "de", "fr", "es", "it", "pl", "pt-BR", "tr", "zh-CN", "zh-TW"};
  for (std::uint8_t i = 0; i < kLanguageCount; ++i) {
    EXPECT_EQ(language_code(i), codes[i]);
    EXPECT_FALSE(language_display_name(i).empty());
    // Every code maps back to its own index.
    EXPECT_EQ(language_from_tag(language_code(i)), i);
  }
  EXPECT_EQ(language_display_name(8), "Português (Brasil)");
  EXPECT_EQ(language_display_name(11), "繁體中文");
  EXPECT_EQ(language_code(12), "");
  EXPECT_EQ(language_code(255), "");
  EXPECT_EQ(language_date_order(0), DateOrder::YearMonthDayDash);
  EXPECT_EQ(language_date_order(3), DateOrder::DayMonthYearDot);
  EXPECT_EQ(language_date_order(8), DateOrder::DayMonthYearSlash);
  EXPECT_EQ(language_date_order(10), DateOrder::YearMonthDayDash);
}

int count_of(std::string_view s, std::string_view what) {
  int n = 0;
  for (std::size_t p = s.find(what); p != std::string_view::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

TEST(Catalogue, EveryKeyFilledAndPlaceholdersMatchEnglish) {
  for (std::uint8_t lang = 0; lang < kLanguageCount; ++lang) {
    for (std::size_t k = 0; k < kCatalogueKeyCount; ++k) {
      auto key = static_cast<CatalogueKey>(k);
      std::string_view t = catalogue_text(lang, key);
      std::string_view en = catalogue_text(0, key);
      std::string where = std::string(language_code(lang)) + " " + std::string(catalogue_key_name(key));
      EXPECT_FALSE(t.empty()) << where;
      EXPECT_EQ(t.find_first_of("\t\r\n"), std::string_view::npos) << where;
      EXPECT_EQ(count_of(t, "{n}"), count_of(en, "{n}")) << where;
      EXPECT_EQ(count_of(t, "{m}"), count_of(en, "{m}")) << where;
      // No stray braces that a translator may have mistyped.
      EXPECT_EQ(count_of(t, "{"), count_of(en, "{")) << where;
    }
  }
}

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

}  // namespace
}  // namespace ach
