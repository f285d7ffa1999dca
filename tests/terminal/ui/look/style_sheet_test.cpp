#include "terminal/ui/look/application_look.h"
#include "terminal/ui/look/palette.h"
#include "terminal/ui/look/style_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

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

} // namespace
} // namespace revodivi::ui::look
