#pragma once

#include <QPushButton>

class QLabel;

namespace revodivi::ui {

/// A push button whose text wraps onto a second line instead of being cut,
/// for buttons the look keeps narrow (the connection strip's action).
class WrappingButton : public QPushButton {
    Q_OBJECT

public:
    explicit WrappingButton(QWidget* parent = nullptr);

    /// The visible text, which is also the accessible name.
    void setLabel(const QString& text);
    [[nodiscard]] QString label() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

private:
    QLabel* m_label;
};

} // namespace revodivi::ui
