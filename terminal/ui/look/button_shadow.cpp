#include "terminal/ui/look/button_shadow.h"

#include "terminal/ui/look/palette.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsDropShadowEffect>

namespace revodivi::ui::look {

namespace {

/// The brand red, faint.
constexpr QColor kShadowColour{0xe2, 0x1f, 0x4f, 0x47};
constexpr qreal kShadowBlur = 14;
constexpr qreal kShadowOffsetY = 4;

/// Follows the button's enabled state: a disabled button is flat.
class EnabledShadow final : public QGraphicsDropShadowEffect {
public:
    explicit EnabledShadow(QAbstractButton* button)
        : QGraphicsDropShadowEffect(nullptr) {
        setColor(kShadowColour);
        setBlurRadius(kShadowBlur);
        setOffset(0, kShadowOffsetY);
        setEnabled(button->isEnabled());
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange)
            setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        return QGraphicsDropShadowEffect::eventFilter(watched, event);
    }
};

} // namespace

void addPrimaryButtonShadow(QAbstractButton* button) {
    button->setGraphicsEffect(new EnabledShadow(button));
}

} // namespace revodivi::ui::look
