#pragma once

#include "terminal/domain/offer_text.h"
#include "terminal/ui/text/locale.h"
#include "terminal/ui/text/register_texts.h"

#include <QString>

#include <string>

class QLabel;

namespace revodivi::ui {

/// An ISO 8601 time from the backend or a saved attempt as the locale's
/// date and time; the text as it came when it is not a time.
[[nodiscard]] QString isoLocalTime(Locale locale, const std::string& iso);

/// Lays a label out in the direction of its own text rather than the
/// register's (an offer title or a customer name written in either script).
void setDirectionFromContent(QLabel* label);

} // namespace revodivi::ui
