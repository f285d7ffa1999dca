#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace revodivi::ui::look {

/// A sheet over the register: covers its parent's contents rectangle, dims
/// a blurred picture of what lies beneath and slides a white sheet up from
/// the bottom. The parent is normally the card; `setCardRadius` keeps the
/// backdrop and the sheet's lower corners inside its rounded corners.
///
/// The backdrop is a picture taken when the sheet opens and when the card
/// is resized; call `refreshBackdrop` when what lies beneath changes while
/// the sheet is open (a language switch).
class SheetOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr int kEntryMs = 180;
    static constexpr int kEntryRise = 24;
    static constexpr qreal kEntryOpacity = 0.4;
    static constexpr qreal kBackdropBlur = 2.0;
    static constexpr qreal kSheetRadius = 18;
    /// The part of the card the sheet always leaves uncovered at the top.
    static constexpr int kTopGap = 36;

    explicit SheetOverlay(QWidget* parent);

    /// The sheet's content. The overlay takes ownership; the content
    /// chooses the sheet's height through its size hint, up to the card's
    /// height less the top gap.
    void setContent(QWidget* content);
    [[nodiscard]] QWidget* content() const { return m_content; }
    /// The white sheet around the content (class "sheet").
    [[nodiscard]] QWidget* sheet() const { return m_sheet; }

    void setCardRadius(qreal radius);

    /// Shows the overlay and starts the entry; the first focusable control
    /// of the sheet takes the focus.
    void openSheet();
    /// Hides the overlay at once and gives the focus back to where it was.
    void closeSheet();
    [[nodiscard]] bool isSheetOpen() const { return !isHidden(); }
    /// True while the sheet is still sliding in.
    [[nodiscard]] bool isEntering() const;

    void refreshBackdrop();

signals:
    /// The backdrop was clicked or Escape was pressed. The owner decides
    /// whether the sheet closes.
    void dismissRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void followParent();
    void placeSheet();
    void setEntryProgress(qreal progress);
    void finishEntry();
    [[nodiscard]] QPixmap pictureBeneath() const;
    [[nodiscard]] QList<QWidget*> focusableInSheet() const;

    QWidget* m_sheet;
    QWidget* m_content = nullptr;
    qreal m_cardRadius = kSheetRadius;
    qreal m_entryProgress = 1.0;
    QPixmap m_backdrop;
    QVariantAnimation* m_entry;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QPointer<QWidget> m_focusBefore;
};

} // namespace revodivi::ui::look
