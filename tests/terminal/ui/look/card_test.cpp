#include "terminal/ui/look/card.h"
#include "terminal/ui/look/image_blur.h"
#include "terminal/ui/look/palette.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace revodivi::ui::look {
namespace {

QImage paintedCard(QSize size, const CardStyle& style, qreal ratio = 1.0) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintCard(painter, QRectF(QPointF(0, 0), QSizeF(size)), style);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

int alphaAt(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}

TEST(Card, WhiteCardWithBorderInsideTheShadowMargin) {
    const QImage card = paintedCard(QSize(200, 120), kExpandedCard);
    EXPECT_EQ(cardMargins(kExpandedCard), QMargins(10, 10, 10, 10));
    EXPECT_EQ(card.pixelColor(100, 60), kCardBackground);
    EXPECT_EQ(card.pixelColor(10, 60), kBorder);
    EXPECT_EQ(card.pixelColor(189, 60), kBorder);
    // Rounded: the card's own corner pixel is only shadow, not white.
    EXPECT_LT(alphaAt(card, 10, 10), 80);
    // Soft shadow: faint, darker just below the card than above it, and
    // gone at the window's edge.
    const int below = alphaAt(card, 100, 111);
    const int above = alphaAt(card, 100, 8);
    EXPECT_GT(below, 0);
    EXPECT_LT(below, 60);
    EXPECT_GT(below, above);
    EXPECT_LT(alphaAt(card, 0, 60), 3);
    EXPECT_LT(alphaAt(card, 100, 119), 6);
}

TEST(Card, ShadowHasNoSeamsAtAnyPixelRatio) {
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        const QImage card = paintedCard(QSize(300, 200), kExpandedCard, ratio);
        // Just under the card's bottom edge, along its straight part.
        const int y = static_cast<int>(191 * ratio);
        int lowest = 255;
        int highest = 0;
        for (int x = static_cast<int>(40 * ratio); x < static_cast<int>(260 * ratio); ++x) {
            lowest = std::min(lowest, alphaAt(card, x, y));
            highest = std::max(highest, alphaAt(card, x, y));
        }
        EXPECT_GT(lowest, 0) << "ratio " << ratio;
        EXPECT_LE(highest - lowest, 2) << "ratio " << ratio;
    }
}

TEST(Card, EdgeTabFillsItsWindowWithoutShadow) {
    const QImage tab = paintedCard(QSize(28, 92), kEdgeTabCard);
    EXPECT_EQ(cardMargins(kEdgeTabCard), QMargins());
    EXPECT_EQ(tab.pixelColor(0, 46), kBorder);
    EXPECT_EQ(tab.pixelColor(14, 46), kCardBackground);
    EXPECT_EQ(alphaAt(tab, 0, 0), 0);
}

TEST(Card, FrameKeepsItsChildrenOnTheCard) {
    CardFrame frame(nullptr, kCompactCard);
    EXPECT_EQ(frame.contentsMargins(), QMargins(10, 10, 10, 10));
    frame.setCardStyle(kEdgeTabCard);
    EXPECT_EQ(frame.contentsMargins(), QMargins());
    EXPECT_EQ(frame.cardStyle().radius, 13);
}

TEST(Blur, SpreadsCoverageAndKeepsItsAmount) {
    QImage square(41, 41, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter(&square).fillRect(QRect(15, 15, 11, 11), Qt::black);
    const QImage blurred = blurredImage(square, 2.0);
    ASSERT_EQ(blurred.size(), square.size());
    long before = 0;
    long after = 0;
    for (int y = 0; y < 41; ++y) {
        for (int x = 0; x < 41; ++x) {
            before += qAlpha(square.pixel(x, y));
            after += qAlpha(blurred.pixel(x, y));
        }
    }
    EXPECT_NEAR(after, before, before / 50);
    EXPECT_EQ(qAlpha(blurred.pixel(20, 20)), 255);
    EXPECT_GT(qAlpha(blurred.pixel(13, 20)), 0);
    EXPECT_LT(qAlpha(blurred.pixel(15, 20)), 255);
    EXPECT_EQ(qAlpha(blurred.pixel(2, 20)), 0);
    // Symmetric around the square.
    EXPECT_EQ(qAlpha(blurred.pixel(13, 20)), qAlpha(blurred.pixel(27, 20)));
    EXPECT_EQ(qAlpha(blurred.pixel(20, 13)), qAlpha(blurred.pixel(20, 27)));
}

} // namespace
} // namespace revodivi::ui::look
