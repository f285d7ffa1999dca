#pragma once

#include <QLabel>
#include <QStringList>

namespace revodivi::ui {

/// A label that cuts its text with an ellipsis at the end (the start in
/// right-to-left text) instead of growing. One line unless given a line
/// limit, in which case it wraps at words up to that many lines, cuts the
/// last, and always asks for the height of all of them, so that a longer
/// text never finds the room taken. The full text stays its accessible
/// name, and its tooltip while the text is cut. Text and tooltip show as
/// written, never as markup.
///
/// The cut and the tooltip follow the text, the width and the font as they
/// change; painting only draws the lines.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    /// Shows `text` as written, cut to the present width. QLabel::setText is
    /// not virtual: a text set through a QLabel pointer is drawn right but
    /// its tooltip waits for the next change of width or font, so set it
    /// here (setLabelText has an overload for this label).
    void setText(const QString& text);

    /// At most `lines` lines (at least one).
    void setLineLimit(int lines);

    /// The lines drawn at the present width, the last one cut if need be.
    [[nodiscard]] const QStringList& shownLines() const { return m_lines; }

    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    /// Cuts the text to the present width and sets the tooltip to match.
    void recut();
    /// The lines shown in `width` pixels, the last one cut if need be.
    [[nodiscard]] QStringList linesFor(int width) const;
    [[nodiscard]] int fullWidth() const;
    /// The height of the line limit's lines, margins included.
    [[nodiscard]] int limitHeight() const;
    /// The distance between wrapped lines.
    [[nodiscard]] int linePitch() const;

    int m_lineLimit = 1;
    QStringList m_lines;
    /// What m_lines were cut from, so painting can tell a text that
    /// QLabel::setText changed behind this class's back.
    QString m_cutText;
    int m_cutWidth = -1;
};

} // namespace revodivi::ui
