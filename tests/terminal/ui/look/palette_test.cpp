#include "terminal/ui/look/palette.h"

#include <gtest/gtest.h>

#include <string>

namespace revodivi::ui::look {
namespace {

TEST(Palette, ContrastFollowsTheWcagFormula) {
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::white, Qt::black), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(kBrand, kBrand), 1.0);
    // The pairs the register once drew, as measured by hand.
    EXPECT_NEAR(contrastRatio(kBrand, kSoftBrand), 4.19, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::white, QColor(0xec, 0x3d, 0x68)), 3.86, 0.01);
    EXPECT_NEAR(contrastRatio(kBorder, kCardBackground), 1.21, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(0x25, 0xa5, 0x5f), kConnectedGround), 2.98, 0.01);
}

TEST(Palette, EveryTextAndEdgeReachesAA) {
    for (const ColourPair& pair : kColourPairs) {
        const double needed = pair.use == PairUse::Text ? 4.5 : 3.0;
        EXPECT_GE(contrastRatio(pair.colour, pair.ground), needed)
            << pair.what << ": " << pair.colour.name().toStdString() << " on "
            << pair.ground.name().toStdString();
    }
}

TEST(Palette, EveryToneHasAnEdgeTheStripButtonCanShow) {
    for (const Tone tone : {Tone::Connected, Tone::Warning, Tone::Error, Tone::Neutral}) {
        EXPECT_GE(contrastRatio(toneText(tone), toneGround(tone)), 4.5) << toneWord(tone);
        EXPECT_GE(contrastRatio(toneBorder(tone), toneGround(tone)), 3.0) << toneWord(tone);
        EXPECT_GE(contrastRatio(toneDot(tone), toneGround(tone)), 3.0) << toneWord(tone);
        EXPECT_GE(contrastRatio(toneDot(tone), kCardBackground), 3.0) << toneWord(tone);
    }
}

} // namespace
} // namespace revodivi::ui::look
