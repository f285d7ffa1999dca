#pragma once

#include "terminal/domain/offer_text.h"
#include "terminal/ui/text/locale.h"
#include "terminal/ui/text/text_key.h"

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <utility>

namespace revodivi::ui {

/// The register table's text of the key in the locale.
[[nodiscard]] QString text(Locale locale, TextKey key);

/// The offer table's text of the key in the locale.
[[nodiscard]] QString text(Locale locale, domain::OfferText key);

/// The text with each placeholder (written in braces, "{amount}") replaced by its already
/// formatted value. One pass from left to right: a value is never searched
/// again, so a value that happens to contain a placeholder stays as it is.
/// Placeholders without a value are left in place.
[[nodiscard]] QString fill(QString text,
                           std::initializer_list<std::pair<QStringView, QString>> values);

} // namespace revodivi::ui
