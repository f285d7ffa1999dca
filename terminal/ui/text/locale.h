#pragma once

#include <QtCore/qnamespace.h>

#include <string_view>

namespace revodivi::ui {

/// The two languages of the register. English is the default; Arabic is laid
/// out right to left.
enum class Locale { En, Ar };

/// The locale of a stored choice: exactly "ar" selects Arabic; any other value
/// (another letter case, a regional variant, another language, empty) selects
/// English, so a stray value never leaves the register without a language.
[[nodiscard]] Locale localeFromStored(std::string_view stored) noexcept;

/// The locale word that is stored and handed to the domain: "en" or "ar".
[[nodiscard]] std::string_view localeWord(Locale locale) noexcept;

[[nodiscard]] Qt::LayoutDirection layoutDirection(Locale locale) noexcept;

} // namespace revodivi::ui
