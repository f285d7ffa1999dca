#include "terminal/ui/look/icons.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>

namespace revodivi::ui::look {

// Found by argument lookup, so it lives beside IconName.
void PrintTo(IconName name, std::ostream* out);
void PrintTo(IconName name, std::ostream* out) {
    *out << "icon " << static_cast<int>(name);
}

namespace {

struct Coverage {
    int painted = 0;
    int offTint = 0;
};

/// Counts pixels with any coverage, and those whose colour is not the tint
/// at their coverage (compared premultiplied, where faint pixels keep
/// their precision).
Coverage coverage(const QPixmap& pixmap, QColor tint) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Coverage result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int alpha = qAlpha(pixel);
            if (alpha == 0)
                continue;
            ++result.painted;
            const auto off = [alpha](int channel, int wanted) {
                return std::abs(channel - wanted * alpha / 255) > 1;
            };
            if (off(qRed(pixel), tint.red()) || off(qGreen(pixel), tint.green()) ||
                off(qBlue(pixel), tint.blue()))
                ++result.offTint;
        }
    }
    return result;
}

class EveryIcon : public ::testing::TestWithParam<IconName> {};

TEST_P(EveryIcon, RendersInTheTintAtEachPixelRatio) {
    const QColor tint(0x26, 0x74, 0x4e);
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap pixmap = iconPixmap(GetParam(), tint, QSize(16, 16), ratio);
        EXPECT_EQ(pixmap.size(), QSize(16, 16) * ratio);
        EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        const Coverage drawn = coverage(pixmap, tint);
        EXPECT_GT(drawn.painted, 8 * ratio * ratio) << "ratio " << ratio;
        EXPECT_EQ(drawn.offTint, 0) << "ratio " << ratio;
    }
}

TEST_P(EveryIcon, QIconTintsAndFadesWhenDisabled) {
    const QIcon tinted = icon(GetParam(), QColor(0xe2, 0x1f, 0x4f));
    const QImage normal = tinted.pixmap(QSize(20, 20), 2.0).toImage();
    const QImage disabled = tinted.pixmap(QSize(20, 20), 2.0, QIcon::Disabled).toImage();
    ASSERT_EQ(normal.size(), QSize(40, 40));
    int strongestNormal = 0;
    int strongestDisabled = 0;
    for (int y = 0; y < normal.height(); ++y) {
        for (int x = 0; x < normal.width(); ++x) {
            strongestNormal = std::max(strongestNormal, qAlpha(normal.pixel(x, y)));
            strongestDisabled = std::max(strongestDisabled, qAlpha(disabled.pixel(x, y)));
        }
    }
    EXPECT_EQ(strongestNormal, 255);
    EXPECT_GT(strongestDisabled, 0);
    EXPECT_LT(strongestDisabled, 128);
}

INSTANTIATE_TEST_SUITE_P(Bundled, EveryIcon, ::testing::ValuesIn(kAllIconNames));

TEST(Logo, IsABlackWordMarkThatFitsItsBox) {
    const QPixmap logo = logoPixmap(QSize(82, 40), 2.0);
    ASSERT_EQ(logo.size(), QSize(164, 80));
    const QImage image = logo.toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    int lowestInk = image.height();
    int highestInk = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 255) {
                ++opaque;
                EXPECT_EQ(qRed(pixel) + qGreen(pixel) + qBlue(pixel), 0);
            }
            if (qAlpha(pixel) > 0) {
                lowestInk = std::min(lowestInk, y);
                highestInk = std::max(highestInk, y);
            }
        }
    }
    EXPECT_GT(opaque, 1000);
    // A wide mark in a taller box: centred, with the empty rows shared.
    EXPECT_GT(lowestInk, 10);
    EXPECT_NEAR(lowestInk, image.height() - 1 - highestInk, 2);
}

TEST(Logo, HeaderCropShowsTheMarkAtTheBoxWidthShiftedUp) {
    EXPECT_GT(logoAspectRatio(), 3.5);
    const QImage crop = logoCropPixmap(QSize(82, 19), 1).toImage();
    ASSERT_EQ(crop.size(), QSize(82, 19));
    const auto columnHasInk = [&](int x) {
        for (int y = 0; y < crop.height(); ++y)
            if (qAlpha(crop.pixel(x, y)) > 0)
                return true;
        return false;
    };
    // Scaled to the width: ink reaches both ends.
    EXPECT_TRUE(columnHasInk(0));
    EXPECT_TRUE(columnHasInk(80) || columnHasInk(81));
}

} // namespace
} // namespace revodivi::ui::look
