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

/// Whether the register text tells of a failure or a refusal.
[[nodiscard]] bool isFailure(TextKey key);

/// Whether the offer text tells of a failure or a refusal.
[[nodiscard]] bool isFailure(domain::OfferText key);

/// Whether `shown` is, in the locale, the text of a failure or a refusal of
/// either table: a message the register draws in its error style. Each row
/// of the tables says whether it is one, so a new failure text cannot be
/// left out of a list.
[[nodiscard]] bool isFailureText(Locale locale, const QString& shown);

/// The text with each placeholder (written in braces, "{amount}") replaced by its already
/// formatted value. One pass from left to right: a value is never searched
/// again, so a value that happens to contain a placeholder stays as it is.
/// Placeholders without a value are left in place.
[[nodiscard]] QString fill(QString text,
                           std::initializer_list<std::pair<QStringView, QString>> values);

} // namespace revodivi::ui
