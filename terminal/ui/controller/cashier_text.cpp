#include "terminal/ui/controller/cashier_text.h"

#include <QList>

namespace revodivi::ui {

namespace {

bool isDirectionControl(char32_t codePoint) {
    return (codePoint >= 0x202A && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
}

bool isHidden(char32_t codePoint) {
    return QChar::category(codePoint) == QChar::Other_Control || isDirectionControl(codePoint);
}

} // namespace

QString cleanCashierText(const QString& typed) {
    QString kept;
    kept.reserve(typed.size());
    for (const char32_t codePoint : typed.toUcs4())
        if (!isHidden(codePoint))
            kept += QString::fromUcs4(&codePoint, 1);
    return kept;
}

QString capUtf16(const QString& text, std::size_t limit) {
    if (static_cast<std::size_t>(text.size()) <= limit)
        return text;
    auto end = static_cast<qsizetype>(limit);
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

QString normalisePairCode(const QString& typed, std::size_t limit) {
    QString code;
    for (const char32_t codePoint : cleanCashierText(typed).toUcs4())
        if (!QChar::isSpace(codePoint) && QChar::category(codePoint) != QChar::Other_Format)
            code += QString::fromUcs4(&codePoint, 1);
    return capUtf16(code.toUpper(), limit);
}

} // namespace revodivi::ui
