#include "terminal/ui/look/application_look.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/palette.h"
#include "terminal/ui/look/style_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <ostream>
#include <string>

namespace revodivi::ui::look {
namespace {

QStringList& capturedWarnings() {
    static QStringList warnings;
    return warnings;
}

void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // The offscreen platform's own complaint is no fault of the rules.
    if (type != QtDebugMsg && type != QtInfoMsg && !text.contains(u"propagateSizeHints"))
        capturedWarnings().append(text);
}

/// The whole look applied to the test application, as the register does at
/// start; every warning Qt prints meanwhile (a rule it cannot parse) is kept.
class StyledApplication : public ::testing::Test {
protected:
    void SetUp() override {
        capturedWarnings().clear();
        m_previousHandler = qInstallMessageHandler(&captureWarnings);
        ASSERT_TRUE(applyApplicationLook(Script::Latin));
    }

    void TearDown() override {
        qInstallMessageHandler(m_previousHandler);
        qApp->setStyleSheet(QString());
        QApplication::setFont(QFont());
    }

    /// Lays a widget out in a window and shows it, so the rules apply.
    static void showInWindow(QWidget& window) {
        window.resize(360, 400);
        window.show();
        QApplication::processEvents();
    }

private:
    QtMessageHandler m_previousHandler = nullptr;
};

TEST_F(StyledApplication, EveryRuleParses) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Pair terminal"));
    setStyleClass(button, "primary-button");
    layout->addWidget(button);
    showInWindow(window);
    EXPECT_TRUE(capturedWarnings().isEmpty()) << capturedWarnings().join(u'\n').toStdString();
    EXPECT_FALSE(registerStyleSheet().contains(u'@'));
}

TEST_F(StyledApplication, PrimaryButtonIsATallFullWidthRedButtonGreyWhenDisabled) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Pair terminal"));
    setStyleClass(button, "primary-button");
    layout->addWidget(button);
    showInWindow(window);

    EXPECT_GE(button->height(), 37);
    EXPECT_LE(button->height(), 41);
    const QMargins margins = layout->contentsMargins();
    EXPECT_EQ(button->width(), window.width() - margins.left() - margins.right());
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), kCardBackground);
    EXPECT_EQ(QFontInfo(button->font()).weight(), QFont::Bold);
    // Beside the text, inside the border.
    const QImage enabled = button->grab().toImage();
    const QColor ground = enabled.pixelColor(QPoint(6, enabled.height() / 2));
    EXPECT_GT(ground.red(), 180);
    EXPECT_LT(ground.green(), 80);

    button->setEnabled(false);
    QApplication::processEvents();
    const QImage disabled = button->grab().toImage();
    const QColor grey = disabled.pixelColor(QPoint(6, disabled.height() / 2));
    EXPECT_EQ(grey, kDisabledGround);
}

TEST_F(StyledApplication, IconButtonIsASquareOf29) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* button = new QPushButton;
    setStyleClass(button, "icon-button");
    layout->addWidget(button);
    showInWindow(window);
    EXPECT_EQ(button->size(), QSize(29, 29));
    EXPECT_EQ(button->iconSize(), QSize(16, 16));
}

TEST_F(StyledApplication, StripFollowsItsToneDownToItsLabels) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* strip = new QFrame;
    auto* title = new QLabel(QStringLiteral("Merchant connected"), strip);
    auto* action = new QPushButton(QStringLiteral("Pair again"), strip);
    (new QHBoxLayout(strip))->addWidget(title);
    strip->layout()->addWidget(action);
    setStyleClass(strip, "strip");
    setStyleClass(action, "strip-action");
    setStyleTone(strip, Tone::Error);
    layout->addWidget(strip);
    showInWindow(window);

    EXPECT_GE(strip->height(), 43);
    EXPECT_LE(action->width(), 92);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), kErrorText);
    EXPECT_EQ(strip->grab().toImage().pixelColor(strip->rect().center()), kErrorGround);

    for (const Tone tone : {Tone::Connected, Tone::Warning, Tone::Neutral, Tone::Error}) {
        setStyleTone(strip, tone);
        QApplication::processEvents();
        EXPECT_EQ(title->palette().color(QPalette::WindowText), toneText(tone)) << toneWord(tone);
        EXPECT_EQ(action->palette().color(QPalette::ButtonText), toneText(tone)) << toneWord(tone);
        EXPECT_EQ(strip->grab().toImage().pixelColor(strip->rect().center()), toneGround(tone))
            << toneWord(tone);
    }
}

struct BoxCase {
    const char* styleClass;
    QColor text;
    QColor ground;
};

void PrintTo(const BoxCase& c, std::ostream* out) {
    *out << c.styleClass;
}

class MessageBox : public StyledApplication, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBox, TextAndGroundColours) {
    const BoxCase& c = GetParam();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QFrame;
    auto* text = new QLabel(QStringLiteral("Sale saved"), box);
    (new QHBoxLayout(box))->addWidget(text);
    setStyleClass(box, c.styleClass);
    layout->addWidget(box);
    showInWindow(window);
    EXPECT_EQ(text->palette().color(QPalette::WindowText), c.text);
    const QImage picture = box->grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 2), c.ground);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBox,
    ::testing::Values(BoxCase{"message-error", kMessageErrorText, kMessageErrorGround},
                      BoxCase{"message-status", kMessageStatusText, kMessageStatusGround},
                      BoxCase{"notice", kWarningText, kWarningGround},
                      BoxCase{"scanner-strip", kWarningText, kWarningGround}));

TEST_F(StyledApplication, ClassesCombineAndChangeAfterShowing) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    setStyleClass(field, "card-field");
    layout->addWidget(field);
    showInWindow(window);
    EXPECT_FALSE(field->alignment() & Qt::AlignHCenter);

    setStyleClass(field, "card-field code-field");
    QApplication::processEvents();
    EXPECT_TRUE(field->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(QFontInfo(field->font()).pixelSize(), 17);
}

TEST_F(StyledApplication, LanguageSwitchPutsTheArabicFaceFirstInStyledWidgets) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* title = new QLabel(QStringLiteral("Current sale"));
    setStyleClass(title, "heading");
    layout->addWidget(title);
    showInWindow(window);
    EXPECT_EQ(QFontInfo(title->font()).family(), kLatinFamily);

    applyApplicationFont(Script::Arabic);
    QApplication::processEvents();
    EXPECT_EQ(QFontInfo(title->font()).family(), kArabicFamily);
    EXPECT_EQ(QFontInfo(title->font()).pixelSize(), 19);
    EXPECT_EQ(QFontInfo(title->font()).weight(), QFont::ExtraBold);
}

TEST_F(StyledApplication, ADeductionWithoutAFigureIsMutedNotGreen) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* saving = new QLabel(QStringLiteral("\u2212$0.90"));
    setStyleClass(saving, "deduction");
    layout->addWidget(saving);
    showInWindow(window);
    EXPECT_EQ(saving->palette().color(QPalette::WindowText), kConnectedText);

    saving->setText(QStringLiteral("\u2014"));
    setStyleProperty(saving, "absent", QStringLiteral("true"));
    EXPECT_EQ(saving->palette().color(QPalette::WindowText), kMutedText);
    setStyleProperty(saving, "absent", QStringLiteral("false"));
    EXPECT_EQ(saving->palette().color(QPalette::WindowText), kConnectedText);
}

// ---------------------------------------------------------------------------
// Targets, edges and disabled controls.

class SmallControl : public StyledApplication, public ::testing::WithParamInterface<const char*> {};

TEST_P(SmallControl, IsAtLeast24Square) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* button = new QToolButton;
    button->setIcon(icon(IconName::Plus, kBrand));
    setStyleClass(button, GetParam());
    layout->addWidget(button, 0, Qt::AlignTop);
    showInWindow(window);
    EXPECT_GE(button->width(), 24);
    EXPECT_GE(button->height(), 24);
}

INSTANTIATE_TEST_SUITE_P(Classes, SmallControl,
                         ::testing::Values("step-button", "remove-button", "close-button",
                                           "icon-button"));

struct EdgeCase {
    const char* styleClass;
    /// The ground the edge must stand out from.
    QColor ground;
};

void PrintTo(const EdgeCase& c, std::ostream* out) {
    *out << c.styleClass;
}

class ControlEdge : public StyledApplication, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(ControlEdge, ReachesThreeToOneAgainstItsGround) {
    const EdgeCase& c = GetParam();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QWidget* control = nullptr;
    const QString styleClass = QString::fromLatin1(c.styleClass);
    if (styleClass.contains(u"field"))
        control = new QLineEdit;
    else if (styleClass.contains(u"button"))
        control = new QPushButton(QStringLiteral("Recent sales"));
    else if (styleClass.contains(u"quantity"))
        control = new QGroupBox;
    else
        control = new QFrame;
    control->setMinimumSize(120, 40);
    setStyleClass(control, c.styleClass);
    layout->addWidget(control);
    showInWindow(window);
    // The middle of the top edge: straight, clear of the rounded corners.
    const QImage picture = control->grab().toImage();
    const QColor edge = picture.pixelColor(picture.width() / 2, 0);
    EXPECT_GE(contrastRatio(edge, c.ground), 3.0) << edge.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Classes, ControlEdge,
                         ::testing::Values(EdgeCase{"card-field", kCardBackground},
                                           EdgeCase{"section-card", kCardBackground},
                                           EdgeCase{"info-card", kNeutralGround},
                                           EdgeCase{"secondary-button", kCardBackground},
                                           EdgeCase{"candidate-button", kCardBackground},
                                           EdgeCase{"quantity-control", kCardBackground},
                                           EdgeCase{"message-error", kErrorGround},
                                           EdgeCase{"notice", kWarningGround},
                                           EdgeCase{"scanner-strip", kWarningGround}));

TEST_F(StyledApplication, BrandFiguresReadOnTheSoftBrandGround) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* badge = new QLabel(QStringLiteral("6"));
    setStyleClass(badge, "count-badge");
    auto* points = new QLabel(QStringLiteral("+142"));
    setStyleClass(points, "points-badge");
    auto* row = new QPushButton;
    auto* value = new QLabel(QStringLiteral("+142 points"), row);
    (new QHBoxLayout(row))->addWidget(value);
    setStyleClass(row, "points-row");
    setStyleClass(value, "points-value");
    for (QWidget* widget :
         {static_cast<QWidget*>(badge), static_cast<QWidget*>(points), static_cast<QWidget*>(row)})
        layout->addWidget(widget);
    showInWindow(window);
    for (QLabel* label : {badge, points, value}) {
        const QColor figure = label->palette().color(QPalette::WindowText);
        EXPECT_GE(contrastRatio(figure, kSoftBrand), 4.5) << figure.name().toStdString();
    }
    EXPECT_EQ(badge->grab().toImage().pixelColor(badge->width() / 2, 1), kSoftBrand);
}

TEST_F(StyledApplication, PrimaryButtonTextReadsOnItsWholeGradient) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Paid — award points"));
    setStyleClass(button, "primary-button");
    layout->addWidget(button);
    showInWindow(window);
    const QImage picture = button->grab().toImage();
    const QColor text = button->palette().color(QPalette::ButtonText);
    for (const int y : {3, picture.height() / 2, picture.height() - 4}) {
        const QColor ground = picture.pixelColor(8, y);
        EXPECT_GE(contrastRatio(text, ground), 4.5)
            << "row " << y << " " << ground.name().toStdString();
    }
}

struct DisabledCase {
    const char* name;
    const char* styleClass;
    /// The box the control sits in, if any ("strip" with a tone, or another).
    const char* box = nullptr;
    std::optional<Tone> tone = std::nullopt;
    /// A label inside the button carries its text (the strip's wrapping
    /// button, a search result, the points row), else the button's own text
    /// or, for an icon-only class, an icon.
    bool innerLabel = false;
    bool iconOnly = false;
};

void PrintTo(const DisabledCase& c, std::ostream* out) {
    *out << c.name;
}

class DisabledControl : public StyledApplication,
                        public ::testing::WithParamInterface<DisabledCase> {};

TEST_P(DisabledControl, LooksDisabled) {
    const DisabledCase& c = GetParam();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QFrame;
    auto* boxLayout = new QHBoxLayout(box);
    auto* button = new QPushButton;
    QLabel* inner = nullptr;
    if (c.iconOnly) {
        button->setIcon(icon(IconName::Close, kBrand));
    } else if (c.innerLabel) {
        inner = new QLabel(QStringLiteral("Switch merchant"), button);
        (new QHBoxLayout(button))->addWidget(inner);
    } else {
        button->setText(QStringLiteral("Switch merchant"));
    }
    setStyleClass(button, c.styleClass);
    boxLayout->addWidget(button);
    if (c.box != nullptr)
        setStyleClass(box, c.box);
    if (c.tone)
        setStyleTone(box, *c.tone);
    layout->addWidget(box);
    showInWindow(window);
    const QImage enabled = button->grab().toImage();

    button->setEnabled(false);
    QApplication::processEvents();
    EXPECT_NE(button->grab().toImage(), enabled);
    if (inner != nullptr) {
        EXPECT_EQ(inner->palette().color(QPalette::WindowText), kDisabledText);
    } else if (!c.iconOnly) {
        EXPECT_EQ(button->palette().color(QPalette::ButtonText), kDisabledText);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, DisabledControl,
    ::testing::Values(
        DisabledCase{"primary", "primary-button"}, DisabledCase{"secondary", "secondary-button"},
        DisabledCase{"action", "secondary-button action-button"},
        DisabledCase{"field", "secondary-button field-button"}, DisabledCase{"link", "link-button"},
        DisabledCase{"icon", "icon-button", nullptr, std::nullopt, false, true},
        DisabledCase{"close", "close-button", nullptr, std::nullopt, false, true},
        DisabledCase{"step", "step-button", nullptr, std::nullopt, false, true},
        DisabledCase{"remove", "remove-button", nullptr, std::nullopt, false, true},
        DisabledCase{"edgeTab", "edge-tab", nullptr, std::nullopt, false, true},
        DisabledCase{"candidate", "candidate-button", nullptr, std::nullopt, true},
        DisabledCase{"pointsRow", "points-row", nullptr, std::nullopt, true},
        DisabledCase{"scannerAction", "strip-action", "scanner-strip", std::nullopt, true},
        DisabledCase{"stripConnected", "strip-action", "strip", Tone::Connected, true},
        DisabledCase{"stripWarning", "strip-action", "strip", Tone::Warning, true},
        DisabledCase{"stripError", "strip-action", "strip", Tone::Error, true},
        DisabledCase{"stripNeutral", "strip-action", "strip", Tone::Neutral, true},
        DisabledCase{"stripPlainText", "strip-action", "strip", Tone::Connected}),
    [](const auto& c) { return std::string(c.param.name); });

} // namespace
} // namespace revodivi::ui::look
