#include "terminal/ui/text/locale_format.h"

#include "terminal/domain/money_format.h"
#include "terminal/ui/text/bidi_marks.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace revodivi::ui {

namespace {

// "nu-arab" pins Arabic-Indic digits whatever the installed data's default.
icu::Locale icuLocale(Locale locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result =
        icu::Locale::forLanguageTag(locale == Locale::Ar ? "ar-u-nu-arab" : "en-US", status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("Locale data unavailable");
    }
    return result;
}

QString toQString(const icu::UnicodeString& text) {
    return QString::fromUtf16(text.getBuffer(), text.length());
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const icu::number::LocalizedNumberFormatter& numberFormatter(Locale locale) {
    // Formatting with a LocalizedNumberFormatter is thread-safe; building one
    // loads locale data, so each is built once.
    static const icu::number::LocalizedNumberFormatter english =
        icu::number::NumberFormatter::withLocale(icuLocale(Locale::En));
    static const icu::number::LocalizedNumberFormatter arabic =
        icu::number::NumberFormatter::withLocale(icuLocale(Locale::Ar));
    return locale == Locale::Ar ? arabic : english;
}

icu::DateFormat& dateTimeFormatter(Locale locale) {
    // A DateFormat keeps a calendar it changes while formatting, so it is not
    // shared between threads; each thread keeps its own pair.
    thread_local std::array<std::unique_ptr<icu::DateFormat>, 2> formatters;
    std::unique_ptr<icu::DateFormat>& formatter = formatters[locale == Locale::Ar ? 1 : 0];
    if (!formatter) {
        formatter.reset(icu::DateFormat::createDateTimeInstance(
            icu::DateFormat::kShort, icu::DateFormat::kShort, icuLocale(locale)));
        if (!formatter) {
            throw std::runtime_error("Date formatter unavailable");
        }
    }
    return *formatter;
}

bool isLatinLetter(QChar character) {
    return character.isLetter() && character.script() == QChar::Script_Latin;
}

bool endsSymbol(QChar character) {
    return character.isSpace() || character.isDigit() || character == kRightToLeftMark;
}

// The Arabic formatter writes a Latin currency symbol ("US$") into
// right-to-left text, where the "$" goes over to the other side of the
// letters ("$US"). Each Latin symbol is held left to right between marks,
// and the amount is closed with a right-to-left mark (it opens with one
// already), so a word, sign or dash written after it keeps its place.
QString heldTogether(const QString& amount) {
    QString held;
    held.reserve(amount.size() + 4);
    qsizetype index = 0;
    while (index < amount.size()) {
        if (!isLatinLetter(amount.at(index))) {
            held += amount.at(index++);
            continue;
        }
        qsizetype end = index;
        while (end < amount.size() && !endsSymbol(amount.at(end)))
            ++end;
        held += kLeftToRightMark + amount.sliced(index, end - index) + kLeftToRightMark;
        index = end;
    }
    if (!held.endsWith(kRightToLeftMark))
        held += kRightToLeftMark;
    return held;
}

QString inLocale(Locale locale, const QString& amount) {
    return locale == Locale::Ar ? heldTogether(amount) : amount;
}

} // namespace

QString formatNumber(Locale locale, std::int64_t value) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString formatted =
        numberFormatter(locale).formatInt(value, status).toString(status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("Number formatting failed");
    }
    return toQString(formatted);
}

QString formatDateTime(Locale locale, std::chrono::system_clock::time_point moment) {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch());
    icu::UnicodeString formatted;
    dateTimeFormatter(locale).format(static_cast<UDate>(milliseconds.count()), formatted);
    return toQString(formatted);
}

QString formatMoney(Locale locale, std::int64_t minor, std::string_view currency) {
    // Past 2^53 the conversion may round; the domain then refuses the amount
    // as unsafe rather than showing a neighbouring value.
    return inLocale(locale, fromUtf8(domain::formatMoney(static_cast<domain::JsonNumber>(minor),
                                                         currency, localeWord(locale))));
}

QString formatMoneyOrDash(Locale locale, domain::JsonNumber amount,
                          std::optional<std::string_view> currency) {
    const QString shown = fromUtf8(domain::formatMoneyOrDash(amount, currency, localeWord(locale)));
    return shown == kMoneyDash ? shown : inLocale(locale, shown);
}

QString asciiNumber(std::int64_t value) {
    return QString::number(value);
}

} // namespace revodivi::ui
