#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace revodivi::ui::look {

/// The busy spinner: an arc that turns once every 0.8 s while the widget
/// is visible, and stands still under reduced motion. Assistive technology
/// sees a busy indicator named by `setAccessibleName`.
class Spinner : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTurnMs = 800;

    explicit Spinner(QWidget* parent = nullptr, int diameter = 16);

    void setColor(QColor color);
    [[nodiscard]] QColor color() const { return m_color; }

    /// True while the arc is turning; never while hidden.
    [[nodiscard]] bool isAnimating() const;

    [[nodiscard]] QSize sizeHint() const override;

    /// Makes the accessibility layer describe spinners as busy indicators.
    /// The constructor calls it; only the first call does anything.
    static void installAccessibility();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    QColor m_color;
    qreal m_angle = 0;
    QVariantAnimation* m_turn;
};

} // namespace revodivi::ui::look
