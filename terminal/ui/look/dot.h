#pragma once

#include "terminal/ui/look/palette.h"

#include <QColor>
#include <QWidget>

namespace revodivi::ui::look {

/// A filled circle (the connection and live indicators, the update dot).
/// Decorative: the text beside it says what it means.
class Dot : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDiameter = 7;

    explicit Dot(QColor color = kNeutralDot, QWidget* parent = nullptr, int diameter = kDiameter);

    void setColor(QColor color);
    [[nodiscard]] QColor color() const { return m_color; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    int m_diameter;
};

} // namespace revodivi::ui::look
