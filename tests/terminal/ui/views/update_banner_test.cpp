#include "terminal/ui/views/update_banner.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <optional>

namespace revodivi::ui::testing {
namespace {

using updates::UpdateState;

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

/// What the cashier sees of the banner: the visible texts, in layout order.
struct Seen {
    QString text;
    QString waitNote; ///< empty when not shown
    QString button;   ///< empty when none is shown
    bool buttonEnabled = false;
};

Seen seen(const UpdateBanner& banner) {
    Seen result;
    result.text = banner.findChild<QLabel*>(QStringLiteral("updateText"))->text();
    const auto* wait = banner.findChild<QLabel*>(QStringLiteral("updateWait"));
    if (wait->isVisibleTo(&banner))
        result.waitNote = wait->text();
    int shownButtons = 0;
    for (const auto* button : banner.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&banner))
            continue;
        ++shownButtons;
        result.button = button->text();
        result.buttonEnabled = button->isEnabled();
    }
    EXPECT_LE(shownButtons, 1);
    return result;
}

struct BannerCase {
    const char* name;
    UpdateState state;
    bool canInstall;
    Locale locale;
    Seen expected;
};

void PrintTo(const BannerCase& row, std::ostream* out) {
    *out << row.name;
}

class BannerStates : public ::testing::TestWithParam<BannerCase> {};

TEST_P(BannerStates, ShowTheirTextsAndButtons) {
    const BannerCase& row = GetParam();
    QWidget host;
    auto& banner = *new UpdateBanner(&host);
    banner.setLocale(row.locale);
    banner.setCanInstall(row.canInstall);
    banner.setUpdateState(row.state);

    EXPECT_FALSE(banner.isHidden());
    const Seen shown = seen(banner);
    EXPECT_EQ(shown.text, row.expected.text);
    EXPECT_EQ(shown.waitNote, row.expected.waitNote);
    EXPECT_EQ(shown.button, row.expected.button);
    EXPECT_EQ(shown.buttonEnabled, row.expected.buttonEnabled);
    EXPECT_EQ(banner.accessibleDescription(), row.expected.waitNote);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, BannerStates,
    ::testing::Values(
        BannerCase{"checking_en", UpdateState::checking(), true, Locale::En,
                   {u8("Checking for terminal updates…")}},
        BannerCase{"checking_ar", UpdateState::checking(), true, Locale::Ar,
                   {u8("جارٍ التحقق من تحديثات الطرفية…")}},
        BannerCase{"downloading_without_length_en", UpdateState::downloading("0.3.19", std::nullopt),
                   true, Locale::En, {u8("Downloading update 0.3.19")}},
        BannerCase{"downloading_en", UpdateState::downloading("0.3.19", 42), true, Locale::En,
                   {u8("Downloading update 0.3.19 · 42%")}},
        BannerCase{"downloading_ar", UpdateState::downloading("0.3.19", 7), true, Locale::Ar,
                   {u8("جارٍ تنزيل التحديث 0.3.19 · 7%")}},
        BannerCase{"ready_en", UpdateState::ready("0.3.19"), true, Locale::En,
                   {u8("Revodivi update 0.3.19 is ready"), {}, u8("Restart and update"), true}},
        BannerCase{"ready_waiting_en", UpdateState::ready("0.3.19"), false, Locale::En,
                   {u8("Revodivi update 0.3.19 is ready"),
                    u8("Finish the current sale and sync saved sales before updating."),
                    u8("Restart and update"), false}},
        BannerCase{"ready_waiting_ar", UpdateState::ready("0.3.19"), false, Locale::Ar,
                   {u8("تحديث الطرفية 0.3.19 جاهز"),
                    u8("أنهِ عملية البيع الحالية وزامِن المبيعات المحفوظة قبل التحديث."),
                    u8("إعادة التشغيل والتحديث"), false}},
        BannerCase{"installing_en", UpdateState::installing("0.3.19"), false, Locale::En,
                   {u8("Installing update 0.3.19…")}},
        BannerCase{"installing_ar", UpdateState::installing("0.3.19"), true, Locale::Ar,
                   {u8("جارٍ تثبيت التحديث 0.3.19…")}},
        BannerCase{"error_en", UpdateState::error(), false, Locale::En,
                   {u8("Could not check or install the update. Sales can continue."), {},
                    u8("Retry update"), true}},
        BannerCase{"error_ar", UpdateState::error(), true, Locale::Ar,
                   {u8("تعذّر التحقق من التحديث أو تثبيته. يمكنك مواصلة البيع."), {},
                    u8("إعادة محاولة التحديث"), true}}),
    [](const auto& row) { return std::string(row.param.name); });
// clang-format on

TEST_P(BannerStates, NameEveryControlByItsVisibleText) {
    const BannerCase& row = GetParam();
    QWidget host;
    auto& banner = *new UpdateBanner(&host);
    banner.setLocale(row.locale);
    banner.setCanInstall(row.canInstall);
    banner.setUpdateState(row.state);

    int named = 0;
    for (QWidget* widget : banner.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&banner))
            continue;
        QString visible;
        if (const auto* label = qobject_cast<QLabel*>(widget))
            visible = label->text();
        else if (const auto* button = qobject_cast<QAbstractButton*>(widget))
            visible = button->text();
        else
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), visible)
            << widget->objectName().toStdString();
        ++named;
    }
    EXPECT_GE(named, 1);

    QAccessibleInterface* region = QAccessible::queryAccessibleInterface(&banner);
    EXPECT_EQ(region->text(QAccessible::Name), row.expected.text);
    EXPECT_EQ(region->role(), row.state.kind == UpdateState::Kind::Error ? QAccessible::AlertMessage
                                                                         : QAccessible::StatusBar);
}

TEST(UpdateBanner, IsHiddenWhileThereIsNothingToSay) {
    QWidget host;
    auto& banner = *new UpdateBanner(&host);
    EXPECT_TRUE(banner.isHidden());
    banner.setUpdateState(UpdateState::checking());
    EXPECT_FALSE(banner.isHidden());
    banner.setUpdateState(UpdateState::current());
    EXPECT_TRUE(banner.isHidden());
}

TEST(UpdateBanner, FollowsTheGateAndTheLocaleWhileShown) {
    QWidget host;
    auto& banner = *new UpdateBanner(&host);
    banner.setUpdateState(UpdateState::ready("0.3.19"));
    EXPECT_FALSE(seen(banner).buttonEnabled);

    banner.setCanInstall(true);
    EXPECT_TRUE(seen(banner).buttonEnabled);
    EXPECT_EQ(seen(banner).waitNote, QString());

    banner.setLocale(Locale::Ar);
    EXPECT_EQ(seen(banner).button, u8("إعادة التشغيل والتحديث"));
    EXPECT_EQ(banner.findChild<QPushButton*>(QStringLiteral("updateInstall"))->accessibleName(),
              u8("إعادة التشغيل والتحديث"));
}

TEST(UpdateBanner, ButtonsAskForInstallAndRetry) {
    QWidget host;
    auto& banner = *new UpdateBanner(&host);
    int installs = 0;
    int retries = 0;
    QObject::connect(&banner, &UpdateBanner::installRequested, [&] { ++installs; });
    QObject::connect(&banner, &UpdateBanner::retryRequested, [&] { ++retries; });

    banner.setCanInstall(true);
    banner.setUpdateState(UpdateState::ready("0.3.19"));
    banner.findChild<QPushButton*>(QStringLiteral("updateInstall"))->click();
    banner.setUpdateState(UpdateState::error());
    banner.findChild<QPushButton*>(QStringLiteral("updateRetry"))->click();
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(retries, 1);
}

TEST(UpdateBanner, ShowsAVersionAsPlainText) {
    QWidget host;
    auto& banner = *new UpdateBanner(&host);
    banner.setUpdateState(UpdateState::ready("<b>1.0</b>"));
    const auto* text = banner.findChild<QLabel*>(QStringLiteral("updateText"));
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(text->text(), u8("Revodivi update <b>1.0</b> is ready"));
}

TEST(UpdateBanner, MirrorsWithTheApplication) {
    QApplication::setLayoutDirection(Qt::RightToLeft);
    {
        UpdateBanner banner;
        banner.setLocale(Locale::Ar);
        banner.setUpdateState(UpdateState::error());
        banner.resize(380, 60);
        banner.show();
        QApplication::processEvents();
        const auto* text = banner.findChild<QLabel*>(QStringLiteral("updateText"));
        const auto* retry = banner.findChild<QPushButton*>(QStringLiteral("updateRetry"));
        EXPECT_TRUE(banner.isRightToLeft());
        EXPECT_LT(retry->geometry().right(), text->geometry().left());
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    UpdateBanner banner;
    banner.setUpdateState(UpdateState::error());
    banner.resize(380, 60);
    banner.show();
    QApplication::processEvents();
    const auto* text = banner.findChild<QLabel*>(QStringLiteral("updateText"));
    const auto* retry = banner.findChild<QPushButton*>(QStringLiteral("updateRetry"));
    EXPECT_GT(retry->geometry().left(), text->geometry().right());
}

} // namespace
} // namespace revodivi::ui::testing
