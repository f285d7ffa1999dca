#include "terminal/ui/look/motion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace revodivi::ui::look {
namespace {

struct MotionCase {
    const char* name;
    MotionSettings settings;
    bool reduced;
};

void PrintTo(const MotionCase& c, std::ostream* out) {
    *out << c.name;
}

class MotionDecision : public ::testing::TestWithParam<MotionCase> {};

TEST_P(MotionDecision, FirstClearSourceWins) {
    EXPECT_EQ(wantsReducedMotion(GetParam().settings), GetParam().reduced);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MotionDecision,
    ::testing::Values(
        MotionCase{"NothingSaidAnimates", {}, false},
        MotionCase{"OverrideOn", {.override = "1", .gnomeEnableAnimations = "true"}, true},
        MotionCase{"OverrideOffBeatsTheDesktop",
                   {.override = "0", .gnomeEnableAnimations = "false"},
                   false},
        MotionCase{"UnclearOverrideIsIgnored",
                   {.override = "maybe", .gnomeEnableAnimations = "false"},
                   true},
        MotionCase{"GnomeAnimationsOff", {.gnomeEnableAnimations = "false"}, true},
        MotionCase{"GnomeAnimationsOnBeatsKde",
                   {.kdeAnimationDurationFactor = "0", .gnomeEnableAnimations = "true"},
                   false},
        MotionCase{"KdeFactorZero", {.kdeAnimationDurationFactor = "0"}, true},
        MotionCase{"KdeFactorSlow", {.kdeAnimationDurationFactor = "1.5"}, false},
        MotionCase{"KdeFactorGarbageFallsToGtk",
                   {.kdeAnimationDurationFactor = "fast", .gtkEnableAnimations = "0"},
                   true},
        MotionCase{"GtkAnimationsOff", {.gtkEnableAnimations = "false"}, true},
        MotionCase{"GtkAnimationsOn", {.gtkEnableAnimations = "true"}, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

/// Points the desktop configuration at a private folder for one test and
/// restores the environment afterwards.
class DesktopConfiguration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        for (const char* name : kVariables)
            m_saved.emplace_back(name, qEnvironmentVariableIsSet(name), qgetenv(name));
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("REVODIVI_REDUCED_MOTION");
    }

    void TearDown() override {
        for (const auto& [name, wasSet, value] : m_saved) {
            if (wasSet)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
        overrideReducedMotion(std::nullopt);
    }

    void write(const QString& relativePath, const QByteArray& text) {
        const QString path = m_home.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private:
    static constexpr const char* kVariables[] = {"XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP",
                                                 "REVODIVI_REDUCED_MOTION"};
    QTemporaryDir m_home;
    std::vector<std::tuple<const char*, bool, QByteArray>> m_saved;
};

TEST_F(DesktopConfiguration, ReadsKdeFromItsOwnSection) {
    write(QStringLiteral("kdeglobals"),
          "[General]\nAnimationDurationFactor=1\n\n[KDE]\nLookAndFeelPackage=x\n"
          "AnimationDurationFactor = 0\n");
    const MotionSettings settings = readMotionSettings();
    EXPECT_EQ(settings.kdeAnimationDurationFactor, QStringLiteral("0"));
    EXPECT_FALSE(settings.override);
    EXPECT_FALSE(settings.gnomeEnableAnimations);
    EXPECT_TRUE(wantsReducedMotion(settings));
}

TEST_F(DesktopConfiguration, ReadsGtkFourBeforeThree) {
    write(QStringLiteral("gtk-3.0/settings.ini"), "[Settings]\ngtk-enable-animations=1\n");
    write(QStringLiteral("gtk-4.0/settings.ini"), "[Settings]\ngtk-enable-animations=0\n");
    EXPECT_EQ(readMotionSettings().gtkEnableAnimations, QStringLiteral("0"));
}

TEST_F(DesktopConfiguration, MissingFilesSayNothing) {
    const MotionSettings settings = readMotionSettings();
    EXPECT_FALSE(settings.kdeAnimationDurationFactor);
    EXPECT_FALSE(settings.gtkEnableAnimations);
    EXPECT_FALSE(wantsReducedMotion(settings));
}

TEST_F(DesktopConfiguration, EnvironmentOverrideIsReadAndDecidesOnce) {
    write(QStringLiteral("kdeglobals"), "[KDE]\nAnimationDurationFactor=0\n");
    qputenv("REVODIVI_REDUCED_MOTION", "0");
    overrideReducedMotion(std::nullopt);
    EXPECT_FALSE(reducedMotion());
    EXPECT_EQ(motionDuration(180), 180);

    // Kept: the desktop is not asked again on every animation.
    qputenv("REVODIVI_REDUCED_MOTION", "1");
    EXPECT_FALSE(reducedMotion());
    overrideReducedMotion(std::nullopt);
    EXPECT_TRUE(reducedMotion());
    EXPECT_EQ(motionDuration(180), 0);
}

TEST(EaseOut, StartsFastAndEndsExactly) {
    const QEasingCurve curve = easeOut();
    EXPECT_DOUBLE_EQ(curve.valueForProgress(0.0), 0.0);
    EXPECT_NEAR(curve.valueForProgress(1.0), 1.0, 1e-6);
    EXPECT_GT(curve.valueForProgress(0.25), 0.35);
    EXPECT_GT(curve.valueForProgress(0.5), 0.65);
    EXPECT_LT(curve.valueForProgress(0.5), 0.8);
}

} // namespace
} // namespace revodivi::ui::look
