#pragma once

#include <QLabel>

namespace revodivi::ui {

/// A one-line label that cuts its text with an ellipsis at the end (the
/// start in right-to-left text) instead of growing or wrapping. The full
/// text stays its accessible name and tooltip.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace revodivi::ui
