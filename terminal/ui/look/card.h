#pragma once

#include <QMargins>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace revodivi::ui::look {

/// The white card that is the terminal on its transparent window.
struct CardStyle {
    qreal radius = 18;
    bool shadow = true;
};

inline constexpr CardStyle kExpandedCard{.radius = 18, .shadow = true};
inline constexpr CardStyle kCompactCard{.radius = 15, .shadow = true};
/// The edge tab fills its narrow window: no room for a shadow.
inline constexpr CardStyle kEdgeTabCard{.radius = 13, .shadow = false};

/// Room the shadow takes around the card, on every side (logical pixels).
inline constexpr int kCardShadowMargin = 10;

/// The space between `outer` and the card: the shadow's room, or nothing.
[[nodiscard]] QMargins cardMargins(const CardStyle& style);

/// The card itself within `outer` (the window or widget rectangle).
[[nodiscard]] QRectF cardRect(const QRectF& outer, const CardStyle& style);

/// Paints the shadow, the white card and its 1 px border into `outer`.
/// The painter's device must be transparent around the card (a window
/// with a translucent background).
void paintCard(QPainter& painter, const QRectF& outer, const CardStyle& style);

/// A widget that is a card: it paints itself with `paintCard` and keeps
/// its children inside the card through its contents margins.
class CardFrame : public QWidget {
    Q_OBJECT

public:
    explicit CardFrame(QWidget* parent = nullptr, CardStyle style = kExpandedCard);

    void setCardStyle(CardStyle style);
    [[nodiscard]] CardStyle cardStyle() const { return m_style; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CardStyle m_style;
};

} // namespace revodivi::ui::look
