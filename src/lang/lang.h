#pragma once
// The twelve interface languages: their order, codes and names, how the display language is
// chosen, and the compiled-in text catalogue.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ach {

// Index into the language table; the order is fixed (stored settings and pack file names rely on it).
inline constexpr std::uint8_t kLanguageCount = 12;
inline constexpr std::uint8_t kNoLanguage = 255;

// Maps one language tag ("de", "de-DE", "zh-Hant-TW", "pt_BR", "ua") to an index, or kNoLanguage.
std::uint8_t language_from_tag(std::string_view tag);

// The configured `language` value wins unless it is missing, blank, "system" or "auto" or unknown;
// then the first preferred Windows display language that maps; then English. Never kNoLanguage.
std::uint8_t effective_language(const std::optional<std::string>& configured,
                                const std::vector<std::string>& preferred);

// The Windows user's preferred display languages in order ("de-DE", ...); empty on any failure
// and always empty outside Windows.
std::vector<std::string> preferred_ui_languages();

// "en", "ru", ..., "zh-TW"; empty text for an index out of range.
std::string_view language_code(std::uint8_t language);
// "English", "Русский", ...; empty text for an index out of range.
std::string_view language_display_name(std::uint8_t language);

// How an unlock date is written in each language.
enum class DateOrder : std::uint8_t {
  YearMonthDayDash,  // 2026-12-20
  DayMonthYearDot,   // 20.12.2026
  DayMonthYearSlash  // 20/12/2026
};
DateOrder language_date_order(std::uint8_t language);

// Replaces every "{n}" by n, then every "{m}" by m; plain text replacement.
std::string fill_placeholders(std::string_view tmpl, std::string_view n, std::string_view m = {});

// Catalogue keys, grouped by the screen that uses them.
#define ACH_TEXT_KEYS(X)                                                                      \
  /* settings view */                                                                         \
  X(settings_title) X(hint_choose) X(hint_change) X(hint_do) X(row_theme) X(theme_own_name)   \
  X(row_language) X(language_auto) X(row_place) X(place_auto) X(place_top_left) X(place_top)  \
  X(place_top_right) X(place_bottom_left) X(place_bottom) X(place_bottom_right) X(row_time)   \
  X(seconds_value) X(row_size) X(row_sound) X(value_on) X(value_off) X(row_volume)            \
  X(row_hidden) X(row_key) X(key_capture_prompt) X(key_taken) X(row_pad)                      \
  X(pad_capture_prompt) X(pad_rejected) X(row_screenshots) X(row_test) X(action_show) X(row_reset) \
  X(action_reset) X(reset_confirm) X(reset_done) X(row_restore) X(action_restore)             \
  X(restore_none) X(restore_done) X(reset_empty) X(reset_unsaved) X(restore_unsaved)        \
  /* list and toast */                                                                        \
  X(list_title) X(list_title_trophies) X(toast_trophy) X(toast_unlocked) X(count_of)          \
  X(tab_all) X(recent_unlocked) X(tab_unlocked) X(tab_locked) X(hidden_name)                  \
  X(hidden_description) X(unnamed) X(empty_list) X(hint_close) X(hint_pages) X(hint_filter)   \
  X(page_of) X(no_names) X(empty_pack)                                                        \
  /* completion view */                                                                       \
  X(completion_title) X(save_line) X(no_save) X(completion_note) X(now_in_game)               \
  X(time_played) X(time_total) X(time_jason) X(time_lucia) X(time_together) X(unit_hours)     \
  X(unit_minutes)

enum class CatalogueKey : std::uint16_t {
#define ACH_TEXT_ENUM(k) k,
  ACH_TEXT_KEYS(ACH_TEXT_ENUM)
#undef ACH_TEXT_ENUM
};
#define ACH_TEXT_COUNT(k) +1
inline constexpr std::size_t kCatalogueKeyCount = 0 ACH_TEXT_KEYS(ACH_TEXT_COUNT);
#undef ACH_TEXT_COUNT

// The catalogue of one language: one UTF-8 text per key, none empty. Read a text by its member
// (`texts(lang).toast_unlocked`) or by key (`catalogue_text(lang, CatalogueKey::toast_unlocked)`).
struct TextSet {
#define ACH_TEXT_MEMBER(k) std::string_view k;
  ACH_TEXT_KEYS(ACH_TEXT_MEMBER)
#undef ACH_TEXT_MEMBER
  std::string_view operator[](CatalogueKey key) const;
};

// The catalogue for a language index; English for an index out of range.
const TextSet& texts(std::uint8_t language);
std::string_view catalogue_text(std::uint8_t language, CatalogueKey key);
// The key's name as the code spells it ("toast_unlocked").
std::string_view catalogue_key_name(CatalogueKey key);

}  // namespace ach
