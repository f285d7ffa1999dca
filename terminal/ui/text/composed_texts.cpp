#include "terminal/ui/text/composed_texts.h"

#include "terminal/ui/text/bidi_marks.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/text/register_texts.h"

namespace revodivi::ui {

namespace {

const QString kSeparator = QStringLiteral(" · ");
constexpr QChar kMinus{0x2212};

QString signedFigure(QChar sign, std::int64_t value) {
    return sign + asciiNumber(value);
}

/// A figure and the word it counts, figure first.
QString figureAndWord(Locale locale, const QString& figure, TextKey word) {
    return localeLine(locale, leftToRight(locale, figure) + u' ' + text(locale, word));
}

} // namespace

QString pointsAward(Locale locale, std::int64_t points) {
    return figureAndWord(locale, signedFigure(u'+', points), TextKey::points);
}

QString pointsBadge(Locale locale, std::int64_t points) {
    return leftToRight(locale, signedFigure(u'+', points));
}

QString historyPoints(Locale locale, std::int64_t awarded, std::int64_t redeemed) {
    const QString figure =
        signedFigure(u'+', awarded) + QStringLiteral(" / ") + signedFigure(kMinus, redeemed);
    return figureAndWord(locale, figure, TextKey::points);
}

QString pendingCount(Locale locale, std::int64_t count) {
    return figureAndWord(locale, asciiNumber(count), TextKey::pending);
}

QString recoveryButtonText(Locale locale, std::int64_t count) {
    return text(locale, TextKey::recovery) + QStringLiteral(" (") +
           leftToRight(locale, asciiNumber(count)) + u')';
}

QString offerSaving(Locale locale, const QString& amount) {
    if (amount == kMoneyDash)
        return amount;
    return localeLine(locale, kMinus + amount);
}

QString redemptionSummary(Locale locale, const QString& points, const QString& amount) {
    return localeLine(locale, fill(text(locale, TextKey::redemptionDeduction),
                                   {{u"{points}", points}, {u"{amount}", amount}}));
}

QString redemptionRange(Locale locale, const QString& minimum, const QString& maximum) {
    return localeLine(locale, fill(text(locale, TextKey::redemptionRange),
                                   {{u"{min}", minimum}, {u"{max}", maximum}}));
}

QString percentText(Locale locale, const QString& number) {
    return leftToRight(locale, number + u'%');
}

QString idFirstLine(Locale locale, const QString& id, const QString& rest) {
    return localeLine(locale, leftToRight(locale, id) + kSeparator + rest);
}

QString idLastLine(Locale locale, const QString& rest, const QString& id) {
    return localeLine(locale, rest + kSeparator + leftToRight(locale, id));
}

} // namespace revodivi::ui
