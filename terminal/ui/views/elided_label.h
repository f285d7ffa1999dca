#pragma once

#include <QLabel>
#include <QStringList>

namespace revodivi::ui {

/// A label that cuts its text with an ellipsis at the end (the start in
/// right-to-left text) instead of growing. One line unless given a line
/// limit, in which case it wraps at words up to that many lines, cuts the
/// last, and always asks for the height of all of them, so that a longer
/// text never finds the room taken. The full text stays its accessible
/// name and tooltip. Text and tooltip show as written, never as markup.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    /// At most `lines` lines (at least one).
    void setLineLimit(int lines);

    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The lines shown in `width` pixels, the last one cut if need be.
    [[nodiscard]] QStringList shownLines(int width) const;
    [[nodiscard]] int fullWidth() const;
    /// The height of the line limit's lines, margins included.
    [[nodiscard]] int limitHeight() const;
    /// The distance between wrapped lines.
    [[nodiscard]] int linePitch() const;

    int m_lineLimit = 1;
};

} // namespace revodivi::ui
