#include "terminal/ui/look/card.h"
#include "terminal/ui/look/motion.h"
#include "terminal/ui/look/sheet_overlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace revodivi::ui::look {
namespace {

/// Content with a fixed preferred height.
class FixedContent : public QWidget {
public:
    explicit FixedContent(int height)
        : m_height(height) {}
    QSize sizeHint() const override { return {200, m_height}; }

private:
    int m_height;
};

/// A card whose left half is black: something sharp for the blur to soften.
class HalfBlackCard : public CardFrame {
public:
    HalfBlackCard() {
        resize(400, 600);
        auto* layout = new QVBoxLayout(this);
        m_field = new QLineEdit;
        layout->addWidget(m_field);
        layout->addStretch();
    }
    QLineEdit* field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent* event) override {
        CardFrame::paintEvent(event);
        QPainter(this).fillRect(QRect(0, 0, width() / 2, height()), Qt::black);
    }

private:
    QLineEdit* m_field;
};

class SheetOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        overrideReducedMotion(true);
        m_overlay = new SheetOverlay(&m_card);
        m_first = new QLineEdit;
        m_second = new QLineEdit;
        auto* content = new FixedContent(240);
        auto* layout = new QVBoxLayout(content);
        layout->addWidget(m_first);
        layout->addWidget(m_second);
        m_overlay->setContent(content);
        m_card.show();
        QApplication::setActiveWindow(&m_card);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_card));
    }

    void TearDown() override { overrideReducedMotion(std::nullopt); }

    /// What the overlay paints (backdrop only, without the sheet).
    QImage backdrop() const {
        QImage image(m_overlay->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        m_overlay->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }

    HalfBlackCard m_card;
    SheetOverlay* m_overlay = nullptr;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_second = nullptr;
};

TEST_F(SheetOverlayTest, CoversTheCardAndFollowsIt) {
    EXPECT_FALSE(m_overlay->isVisible());
    m_overlay->openSheet();
    EXPECT_EQ(m_overlay->geometry(), QRect(10, 10, 380, 580));
    EXPECT_EQ(m_overlay->sheet()->geometry(), QRect(0, 580 - 240, 380, 240));

    m_card.resize(420, 500);
    QApplication::processEvents();
    EXPECT_EQ(m_overlay->geometry(), QRect(10, 10, 400, 480));
    EXPECT_EQ(m_overlay->sheet()->geometry(), QRect(0, 480 - 240, 400, 240));

    m_card.setCardStyle(kEdgeTabCard);
    QApplication::processEvents();
    EXPECT_EQ(m_overlay->geometry(), QRect(0, 0, 420, 500));
}

TEST_F(SheetOverlayTest, TallContentLeavesTheTopOfTheCardUncovered) {
    m_overlay->setContent(new FixedContent(2000));
    m_overlay->openSheet();
    EXPECT_EQ(m_overlay->sheet()->geometry(),
              QRect(0, SheetOverlay::kTopGap, 380, 580 - SheetOverlay::kTopGap));
}

TEST_F(SheetOverlayTest, SlidesUpFromBelowAndFadesIn) {
    overrideReducedMotion(false);
    m_overlay->openSheet();
    ASSERT_TRUE(m_overlay->isEntering());
    const int resting = 580 - 240;
    EXPECT_EQ(m_overlay->sheet()->y(), resting + SheetOverlay::kEntryRise);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_overlay->sheet()->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.4);
    const auto* entry = m_overlay->findChild<QVariantAnimation*>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->duration(), 180);

    int lowestSeen = m_overlay->sheet()->y();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            lowestSeen = std::min(lowestSeen, m_overlay->sheet()->y());
            return !m_overlay->isEntering();
        },
        2000));
    EXPECT_EQ(m_overlay->sheet()->y(), resting);
    EXPECT_EQ(lowestSeen, resting);
    // The fade is dropped once the sheet is in.
    EXPECT_EQ(m_overlay->sheet()->graphicsEffect(), nullptr);
}

TEST_F(SheetOverlayTest, ReducedMotionOpensAtOnce) {
    m_overlay->openSheet();
    EXPECT_FALSE(m_overlay->isEntering());
    EXPECT_EQ(m_overlay->sheet()->y(), 580 - 240);
    EXPECT_EQ(m_overlay->sheet()->graphicsEffect(), nullptr);
}

TEST_F(SheetOverlayTest, BackdropDimsAndBlursWhatLiesBeneath) {
    m_overlay->openSheet();
    const QImage picture = backdrop();
    const int y = 100;
    // The card's white half is dimmed.
    const QColor white = picture.pixelColor(300, y);
    EXPECT_LT(white.red(), 200);
    EXPECT_GT(white.red(), 100);
    // The sharp black edge at x = 200 of the card (190 of the overlay) is
    // soft: several grey steps across it.
    QSet<int> steps;
    for (int x = 180; x < 200; ++x)
        steps.insert(picture.pixelColor(x, y).red());
    EXPECT_GE(steps.size(), 4);
    EXPECT_LT(picture.pixelColor(150, y).red(), 20);
    // Inside the card's rounded corner nothing is painted.
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);
}

TEST_F(SheetOverlayTest, BackdropClickAndEscapeAskToDismiss) {
    QSignalSpy dismiss(m_overlay, &SheetOverlay::dismissRequested);
    m_overlay->openSheet();
    QTest::mouseClick(m_overlay->sheet(), Qt::LeftButton, {}, QPoint(100, 5));
    EXPECT_EQ(dismiss.count(), 0);
    QTest::mouseClick(m_overlay, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_EQ(dismiss.count(), 1);
    QTest::keyClick(m_first, Qt::Key_Escape);
    EXPECT_EQ(dismiss.count(), 2);
    EXPECT_TRUE(m_overlay->isSheetOpen());
}

TEST_F(SheetOverlayTest, KeyboardStaysInTheSheetAndReturnsOnClose) {
    m_card.field()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), m_card.field());
    m_overlay->openSheet();
    EXPECT_EQ(QApplication::focusWidget(), m_first);
    QTest::keyClick(m_first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), m_second);
    QTest::keyClick(m_second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), m_first);
    QTest::keyClick(m_first, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), m_second);

    m_overlay->closeSheet();
    EXPECT_FALSE(m_overlay->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), m_card.field());
}

} // namespace
} // namespace revodivi::ui::look
