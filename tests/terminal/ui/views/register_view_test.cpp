#include "terminal/ui/text/composed_texts.h"
#include "terminal/ui/text/register_texts.h"
#include "terminal/ui/views/compact_bar.h"
#include "terminal/ui/views/edge_tab.h"
#include "terminal/ui/views/expanded_view.h"
#include "terminal/ui/views/header_bar.h"
#include "terminal/ui/views/pairing_view.h"
#include "terminal/ui/views/register_view.h"
#include "tests/support/qstring_print.h"
#include "tests/terminal/ui/controller/register_harness.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <set>

namespace revodivi::ui::testing {
namespace {

// ---------------------------------------------------------------------------
// Layout choice

struct LayoutCase {
    const char* name;
    bool demo;
    Credentials credentials;
    WindowState window;
    Layout layout;
};

class LayoutChoice : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutChoice, PairingWinsOverTheWindowStateUntilPairedOrDemo) {
    RegisterState state;
    state.demoMode = GetParam().demo;
    state.credentials = GetParam().credentials;
    state.windowState = GetParam().window;
    EXPECT_EQ(chooseLayout(state), GetParam().layout);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutChoice,
    ::testing::Values(
        LayoutCase{"RestoringEvenWhenCompact", false, CredentialsLoading{}, WindowState::Compact,
                   Layout::Restoring},
        LayoutCase{"PairingEvenAtTheEdge", false, CredentialsAbsent{}, WindowState::HiddenLeft,
                   Layout::Pairing},
        LayoutCase{"DemoExpanded", true, CredentialsAbsent{}, WindowState::Expanded,
                   Layout::Expanded},
        LayoutCase{"DemoCompact", true, CredentialsAbsent{}, WindowState::Compact, Layout::Compact},
        LayoutCase{"PairedExpanded", false, pairedRegister(), WindowState::Expanded,
                   Layout::Expanded},
        LayoutCase{"PairedCompact", false, pairedRegister(), WindowState::Compact, Layout::Compact},
        LayoutCase{"PairedLeftEdge", false, pairedRegister(), WindowState::HiddenLeft,
                   Layout::EdgeTab},
        LayoutCase{"PairedRightEdge", false, pairedRegister(), WindowState::HiddenRight,
                   Layout::EdgeTab}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// ---------------------------------------------------------------------------
// The views on a running register

struct ViewHarness {
    explicit ViewHarness(bool paired = true, Locale locale = Locale::En) {
        if (paired)
            register_.storeCredentials(pairedRegister());
        register_.locale.stored = QString::fromLatin1(localeWord(locale));
        register_.start();
        view = std::make_unique<RegisterView>(*register_.controller);
        view->resize(440, 680);
        view->show();
        settle();
    }

    RegisterController& controller() { return *register_.controller; }

    template <typename T> T* find(QWidget* root, const char* objectName) {
        return root->findChild<T*>(QString::fromLatin1(objectName));
    }

    RegisterHarness register_;
    std::unique_ptr<RegisterView> view;
};

TEST(RegisterViews, TheHideButtonParksAtTheEdgeOfTheReadingDirection) {
    for (const Locale locale : {Locale::En, Locale::Ar}) {
        ViewHarness harness(true, locale);
        auto* hide = harness.find<QToolButton>(harness.view->expanded(), "hide");
        ASSERT_NE(hide, nullptr);
        QTest::mouseClick(hide, Qt::LeftButton);
        settle();
        EXPECT_EQ(harness.controller().state().windowState,
                  locale == Locale::Ar ? WindowState::HiddenLeft : WindowState::HiddenRight);
        EXPECT_EQ(harness.view->shownLayout(), Layout::EdgeTab);
        EXPECT_EQ(harness.view->layoutDirection(),
                  locale == Locale::Ar ? Qt::RightToLeft : Qt::LeftToRight);
    }
}

// An unpaired terminal paints its pairing screen without the register's own
// layouts; built when first shown, they draw the register as it is by then,
// not as it started.
TEST(RegisterViews, TheRegisterLayoutsAreBuiltWhenFirstShownAndDrawTheStateAsItIs) {
    ViewHarness harness(/*paired=*/false);
    EXPECT_EQ(harness.view->shownLayout(), Layout::Pairing);
    EXPECT_EQ(harness.view->findChild<ExpandedView*>(), nullptr);
    EXPECT_EQ(harness.view->findChild<CompactBar*>(), nullptr);
    EXPECT_EQ(harness.view->findChild<EdgeTab*>(), nullptr);

    harness.controller().toggleLocale();
    harness.register_.reachability.setOnline(false);
    settle();
    EXPECT_EQ(harness.view->findChild<ExpandedView*>(), nullptr);

    harness.controller().pairing().enterDemoMode();
    settle();
    ASSERT_EQ(harness.view->shownLayout(), Layout::Expanded);
    auto* expanded = harness.view->findChild<ExpandedView*>();
    ASSERT_NE(expanded, nullptr);
    EXPECT_TRUE(expanded->isVisible());
    EXPECT_EQ(expanded->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(harness.find<QPushButton>(expanded, "recoveryButton")->text(),
              recoveryButtonText(Locale::Ar, 0));
    EXPECT_FALSE(harness.find<QPushButton>(expanded, "offerButton")->isEnabled())
        << "drawn offline, as the register is";

    // Built once: the other layouts come with it, and keep following.
    harness.controller().toggleLocale();
    settle();
    EXPECT_EQ(expanded->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(harness.view->findChildren<ExpandedView*>().size(), 1);
    EXPECT_NE(harness.view->findChild<CompactBar*>(), nullptr);
}

TEST(RegisterViews, ThePairButtonWaitsForTwelveCharacters) {
    ViewHarness harness(/*paired=*/false);
    auto* code = harness.find<QLineEdit>(harness.view->pairing(), "pairCode");
    auto* pair = harness.find<QPushButton>(harness.view->pairing(), "pairButton");
    ASSERT_NE(code, nullptr);
    ASSERT_NE(pair, nullptr);
    EXPECT_FALSE(pair->isEnabled());
    QTest::keyClicks(code, "abcd-ef12-345");
    EXPECT_EQ(harness.controller().state().pairCode, QString("ABCD-EF12-345"));
    EXPECT_FALSE(pair->isEnabled());
    QTest::keyClicks(code, "6");
    EXPECT_TRUE(pair->isEnabled());
    EXPECT_EQ(code->text(), QString("ABCD-EF12-3456"));
    QTest::keyClicks(code, "789"); // at most 14 characters
    EXPECT_EQ(harness.controller().state().pairCode, QString("ABCD-EF12-3456"));
}

TEST(RegisterViews, AnOpenOfferPanelPinsTheWindowAndTheConnection) {
    ViewHarness harness;
    ExpandedView* expanded = harness.view->expanded();
    auto* compact = harness.find<QToolButton>(expanded, "compact");
    auto* hide = harness.find<QToolButton>(expanded, "hide");
    auto* action = harness.find<QAbstractButton>(expanded, "stripAction");
    auto* offer = harness.find<QPushButton>(expanded, "offerButton");
    EXPECT_TRUE(compact->isEnabled());
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(offer->isEnabled());
    QTest::mouseClick(offer, Qt::LeftButton);
    settle();
    EXPECT_FALSE(compact->isEnabled());
    EXPECT_FALSE(hide->isEnabled());
    EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(offer->isEnabled());
    EXPECT_TRUE(harness.find<QWidget>(expanded, "customerPlace")->isHidden());
    EXPECT_TRUE(harness.find<QWidget>(expanded, "summaryPlace")->isHidden());
}

TEST(RegisterViews, TheActionsFollowPairingNetworkAndDemo) {
    ViewHarness harness;
    ExpandedView* expanded = harness.view->expanded();
    auto* offer = harness.find<QPushButton>(expanded, "offerButton");
    auto* history = harness.find<QPushButton>(expanded, "historyButton");
    auto* recovery = harness.find<QPushButton>(expanded, "recoveryButton");
    EXPECT_EQ(recovery->text(), QString("Recovery queue (0)"));
    harness.register_.reachability.setOnline(false);
    settle();
    EXPECT_FALSE(offer->isEnabled());
    EXPECT_FALSE(history->isEnabled());
    EXPECT_TRUE(recovery->isEnabled());

    harness.controller().setActionLock(true);
    EXPECT_FALSE(harness.view->expanded()->saleGroup()->isEnabled());
    harness.controller().setActionLock(false);
    EXPECT_TRUE(harness.view->expanded()->saleGroup()->isEnabled());
}

struct DragCase {
    const char* name;
    Qt::MouseButton button;
    bool onAButton;
    int drags;
};

class HeaderDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(HeaderDrag, StartsOnlyFromTheEmptyHeaderWithThePrimaryButton) {
    ViewHarness harness;
    HeaderBar* header = harness.view->expanded()->header();
    QWidget* target = header;
    QPoint at(header->width() / 2 - 40, header->height() / 2); // beside the grip
    if (GetParam().onAButton) {
        target = harness.find<QToolButton>(header, "language");
        at = target->rect().center();
    }
    QTest::mousePress(target, GetParam().button, {}, at);
    QTest::mouseRelease(target, GetParam().button, {}, at);
    settle();
    EXPECT_EQ(harness.register_.host.count("start_revodivi_drag"), GetParam().drags);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, HeaderDrag,
    ::testing::Values(DragCase{"PrimaryOnEmptyHeader", Qt::LeftButton, false, 1},
                      DragCase{"SecondaryOnEmptyHeader", Qt::RightButton, false, 0},
                      DragCase{"PrimaryOnAButton", Qt::LeftButton, true, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(RegisterViews, AMessageSetWhileCompactShowsWhenExpandedAgain) {
    ViewHarness harness;
    QCoro::waitFor(harness.controller().host().setWindowState(WindowState::Compact));
    harness.controller().setMessage(TextKey::saleQueued);
    QCoro::waitFor(harness.controller().host().setWindowState(WindowState::Expanded));
    settle();
    auto* line = harness.find<QWidget>(harness.view->expanded(), "messageLine");
    EXPECT_TRUE(line->isVisible());
    auto* close = harness.find<QToolButton>(line, "messageClose");
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(harness.controller().state().message.has_value());
    EXPECT_FALSE(line->isVisible());
}

// ---------------------------------------------------------------------------
// Every screen in both languages: no key names, every control named.

std::set<QString> allKeyNames() {
    std::set<QString> names;
    for (const TextKey key : allTextKeys())
        names.insert(QString::fromLatin1(keyName(key).data(), qsizetype(keyName(key).size())));
    return names;
}

void expectReadableAndNamed(QWidget* root, const std::string& where) {
    static const std::set<QString> keys = allKeyNames();
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root))
            continue;
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(widget))
            shown = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            shown = button->text();
            EXPECT_FALSE(button->accessibleName().isEmpty())
                << where << ": unnamed button " << widget->objectName().toStdString();
            if (!shown.isEmpty()) {
                EXPECT_EQ(button->accessibleName(), shown) << where;
            }
        }
        if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_FALSE(field->accessibleName().isEmpty()) << where;
        }
        EXPECT_FALSE(keys.contains(shown))
            << where << ": key name on screen: " << shown.toStdString();
        EXPECT_FALSE(keys.contains(widget->accessibleName()))
            << where << ": key name as accessible name: " << widget->accessibleName().toStdString();
    }
}

TEST(RegisterViews, NoScreenShowsAKeyNameAndEveryControlIsNamed) {
    for (const Locale locale : {Locale::En, Locale::Ar}) {
        const std::string language(localeWord(locale));
        {
            ViewHarness unpaired(false, locale);
            expectReadableAndNamed(unpaired.view->pairing(), language + " pairing");
        }
        ViewHarness harness(true, locale);
        harness.controller().setMessage(TextKey::storageFailed);
        expectReadableAndNamed(harness.view->expanded(), language + " expanded");
        QCoro::waitFor(harness.controller().host().setWindowState(WindowState::Compact));
        expectReadableAndNamed(harness.view->compact(), language + " compact");
        QCoro::waitFor(harness.controller().host().setWindowState(WindowState::HiddenRight));
        EXPECT_EQ(harness.view->edgeTab()->accessibleName(), text(locale, TextKey::expand));
    }
}

} // namespace
} // namespace revodivi::ui::testing
