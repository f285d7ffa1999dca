#include "terminal/ui/views/offer_view_support.h"

#include "terminal/ui/text/locale_format.h"

#include <QDateTime>
#include <QLabel>

#include <chrono>

namespace revodivi::ui {

QString isoLocalTime(Locale locale, const std::string& iso) {
    const QDateTime moment = QDateTime::fromString(QString::fromStdString(iso), Qt::ISODateWithMs);
    if (!moment.isValid())
        return QString::fromStdString(iso);
    return formatDateTime(locale, std::chrono::system_clock::time_point(
                                      std::chrono::milliseconds(moment.toMSecsSinceEpoch())));
}

void setDirectionFromContent(QLabel* label) {
    label->setLayoutDirection(label->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
}

} // namespace revodivi::ui
