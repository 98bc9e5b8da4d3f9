/*
 * Maps language tags to a small index and looks up names, date order and interface texts by it. A
 * configured tag or the system's preferred list goes through effective_language, and the resulting
 * index then selects a row in the tables. Text lookups fall back to language 0 for an index out of
 * range, while code and name lookups return an empty view.
 */
#include "lang/lang.h"

#include "base/ascii.h"
#include "base/utf.h"

namespace ach {
namespace lang_detail {
// A const array is local to its file by default; extern lets this refer to a definition elsewhere.
extern const TextSet kTextSets[kLanguageCount];
}

namespace {

struct LanguageRow {
  std::string_view code;
  std::string_view display_name;
  DateOrder date_order;
};

// A row's position is the language index. language_from_tag returns these positions as plain
// numbers, so reordering rows means changing it too.
constexpr LanguageRow kLanguages[kLanguageCount] = {
    {"en", "English", DateOrder::YearMonthDayDash},
    {"ru", "Русский", DateOrder::DayMonthYearDot},
    {"uk", "Українська", DateOrder::DayMonthYearDot},
    {"de", "Deutsch", DateOrder::DayMonthYearDot},
    {"fr", "Français", DateOrder::DayMonthYearSlash},
    {"es", "Español", DateOrder::DayMonthYearSlash},
    {"it", "Italiano", DateOrder::DayMonthYearSlash},
    {"pl", "Polski", DateOrder::DayMonthYearDot},
    {"pt-BR", "Português (Brasil)", DateOrder::DayMonthYearSlash},
    {"tr", "Türkçe", DateOrder::DayMonthYearDot},
    {"zh-CN", "简体中文", DateOrder::YearMonthDayDash},
    {"zh-TW", "繁體中文", DateOrder::YearMonthDayDash},
};

// Names follow the order of the key list, and catalogue_key_name indexes them by the key's numeric
// value.
constexpr std::string_view kKeyNames[] = {
#define ACH_TEXT_NAME(k) #k,
    ACH_TEXT_KEYS(ACH_TEXT_NAME)
#undef ACH_TEXT_NAME
};
static_assert(std::size(kKeyNames) == kCatalogueKeyCount);


// Continues the search after each hit in the original string, so inserted text is not searched
// again. `what` must not be empty, or the position would never advance.
void replace_all(std::string& s, std::string_view what, std::string_view with) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = s.find(what, pos);
    if (hit == std::string::npos) break;
    out.append(s, pos, hit - pos);
    out.append(with);
    pos = hit + what.size();
  }
  // No hit was found, so the string stays as it is.
  if (pos == 0) return;
  out.append(s, pos, std::string::npos);
  s = std::move(out);
}

}  // namespace

// Case and the choice of "_" or "-" don't matter: "PT_pt" becomes "pt-pt", its prefix "pt" gives
// 8. A prefix that isn't two characters long, as in "eng", gives kNoLanguage.
std::uint8_t language_from_tag(std::string_view tag) {
  std::string t(trim_unicode_space(tag));
  if (t.empty()) return kNoLanguage;
  for (char& c : t) {
    if (c == '_') c = '-';
    c = ascii_lower(c);
  }
  std::string_view prefix(t);
  prefix = prefix.substr(0, prefix.find('-'));
  if (prefix.size() != 2) return kNoLanguage;
  if (prefix == "zh") {
    // Script or region marks select Traditional Chinese: "zh_Hant_HK" gives 11, while "zh-CN" or
    // plain "zh" gives 10.
    for (std::string_view mark : {"hant", "-tw", "-hk", "-mo"}) {
      if (t.find(mark) != std::string::npos) return 11;
    }
    return 10;
  }
  struct Prefix {
    std::string_view text;
    std::uint8_t index;
  };
  static constexpr Prefix kPrefixes[] = {{"en", 0}, {"ru", 1}, {"uk", 2}, {"ua", 2}, {"de", 3},
                                         {"fr", 4}, {"es", 5}, {"it", 6}, {"pl", 7}, {"pt", 8},
                                         {"tr", 9}};
  for (const Prefix& p : kPrefixes) {
    if (prefix == p.text) return p.index;
  }
  return kNoLanguage;
}

std::uint8_t effective_language(const std::optional<std::string>& configured,
                                const std::vector<std::string>& preferred) {
  if (configured) {
    std::string_view v = trim_unicode_space(*configured);
    if (!v.empty() && !equal_ascii_nocase(v, "system") && !equal_ascii_nocase(v, "auto")) {
      std::uint8_t l = language_from_tag(v);
      // An unrecognised setting falls through to the preferred list, just like "system" or "auto".
      if (l != kNoLanguage) return l;
    }
  }
  for (const std::string& name : preferred) {
    std::uint8_t l = language_from_tag(name);
    if (l != kNoLanguage) return l;
  }
  return 0;
}

std::string_view language_code(std::uint8_t language) {
  return language < kLanguageCount ? kLanguages[language].code : std::string_view();
}

std::string_view language_display_name(std::uint8_t language) {
  return language < kLanguageCount ? kLanguages[language].display_name : std::string_view();
}

DateOrder language_date_order(std::uint8_t language) {
  return language < kLanguageCount ? kLanguages[language].date_order : DateOrder::YearMonthDayDash;
}

std::string fill_placeholders(std::string_view tmpl, std::string_view n, std::string_view m) {
  std::string s(tmpl);
  // {n} is filled first, so a "{m}" inside the value of n would be replaced as well.
  replace_all(s, "{n}", n);
  replace_all(s, "{m}", m);
  return s;
}

// Each key returns the member of the same name; a value outside the list matches no case and gives
// an empty view.
std::string_view TextSet::operator[](CatalogueKey key) const {
  switch (key) {
#define ACH_TEXT_CASE(k) \
  case CatalogueKey::k:       \
    return k;
    ACH_TEXT_KEYS(ACH_TEXT_CASE)
#undef ACH_TEXT_CASE
  }
  return {};
}

const TextSet& texts(std::uint8_t language) {
  return lang_detail::kTextSets[language < kLanguageCount ? language : 0];
}

std::string_view catalogue_text(std::uint8_t language, CatalogueKey key) { return texts(language)[key]; }

std::string_view catalogue_key_name(CatalogueKey key) {
  auto i = static_cast<std::size_t>(key);
  return i < kCatalogueKeyCount ? kKeyNames[i] : std::string_view();
}

}  // namespace ach
