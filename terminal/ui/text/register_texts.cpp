#include "terminal/ui/text/register_texts.h"

#include "terminal/ui/text/register_text_table.h"

#include <algorithm>

namespace revodivi::ui {

QString text(Locale locale, TextKey key) {
    const RegisterTextRow& row = registerTextTable()[static_cast<std::size_t>(key)];
    const std::string_view utf8 = locale == Locale::Ar ? row.arabic : row.english;
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString fill(QString text, std::initializer_list<std::pair<QStringView, QString>> values) {
    const QStringView source(text);
    QString filled;
    filled.reserve(source.size());
    qsizetype position = 0;
    while (position < source.size()) {
        const qsizetype brace = source.indexOf(u'{', position);
        if (brace < 0) {
            filled += source.sliced(position);
            break;
        }
        filled += source.sliced(position, brace - position);
        const QStringView rest = source.sliced(brace);
        const auto* value = std::find_if(values.begin(), values.end(), [&](const auto& entry) {
            return !entry.first.isEmpty() && rest.startsWith(entry.first);
        });
        if (value != values.end()) {
            filled += value->second;
            position = brace + value->first.size();
        } else {
            filled += u'{';
            position = brace + 1;
        }
    }
    return filled;
}

QString text(Locale locale, domain::OfferText key) {
    const std::string_view found = domain::offerText(key, localeWord(locale));
    return QString::fromUtf8(found.data(), static_cast<qsizetype>(found.size()));
}

bool isFailure(TextKey key) {
    return registerTextTable()[static_cast<std::size_t>(key)].failure;
}

bool isFailure(domain::OfferText key) {
    return domain::offerTextTable()[static_cast<std::size_t>(key)].failure;
}

bool isFailureText(Locale locale, const QString& shown) {
    const bool registerFailure = std::ranges::any_of(registerTextTable(), [&](const auto& row) {
        return row.failure && text(locale, row.key) == shown;
    });
    return registerFailure || std::ranges::any_of(domain::offerTextTable(), [&](const auto& entry) {
               return entry.failure && text(locale, entry.id) == shown;
           });
}

} // namespace revodivi::ui
