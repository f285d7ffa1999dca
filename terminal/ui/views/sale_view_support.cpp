#include "terminal/ui/views/sale_view_support.h"

#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/text/register_texts.h"
#include "terminal/ui/views/view_support.h"

#include <QLabel>
#include <QLineEdit>

namespace revodivi::ui {

QString currencyLabel(Locale locale, TextKey key, const std::optional<std::string>& currency) {
    const QString code = currency ? QString::fromStdString(*currency) : QStringLiteral("—");
    return text(locale, key) + QStringLiteral(" (") + code + u')';
}

void setFieldInvalid(QLineEdit* field, bool invalid) {
    look::setStyleProperty(field, "invalid",
                           invalid ? QStringLiteral("true") : QStringLiteral("false"));
}

void syncFieldText(QLineEdit* field, const QString& value) {
    if (field->text() != value)
        field->setText(value);
}

void syncFieldText(QLineEdit* field, const std::string& value) {
    syncFieldText(field, QString::fromStdString(value));
}

void setLabelTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text)
        setLabelText(label, text);
}

} // namespace revodivi::ui
