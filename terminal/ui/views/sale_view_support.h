#pragma once

#include "terminal/ui/controller/register_field.h"
#include "terminal/ui/text/locale.h"
#include "terminal/ui/text/text_key.h"

#include <QString>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace revodivi::ui {

/// The fields the sale's figures (SaleFigures) and the checkout button's
/// state are derived from.
inline constexpr RegisterFields kSaleFigureFields =
    RegisterFields(RegisterField::locale) | RegisterField::basket | RegisterField::customer |
    RegisterField::discountInput | RegisterField::useReserved | RegisterField::catalogue |
    RegisterField::online | RegisterField::actionLock | RegisterField::lookupBusy |
    RegisterField::storageLocked | RegisterField::merchantActive | RegisterField::demoMode |
    RegisterField::credentials | RegisterField::verification;

/// A field's label that names the store currency: "Amount (ILS)", or
/// "Amount (—)" while no currency is known.
[[nodiscard]] QString currencyLabel(Locale locale, TextKey key,
                                    const std::optional<std::string>& currency);

/// Shows a field as refused (the style sheet's `invalid` property).
void setFieldInvalid(QLineEdit* field, bool invalid);

/// Puts the register's value into a field only when it differs, so the
/// cashier's cursor and selection stay where they are while typing.
void syncFieldText(QLineEdit* field, const QString& value);
void syncFieldText(QLineEdit* field, const std::string& value);

/// A label's text and accessible name, skipped when unchanged so a redraw
/// that changes nothing lays nothing out again.
void setLabelTextIfChanged(QLabel* label, const QString& text);

} // namespace revodivi::ui
