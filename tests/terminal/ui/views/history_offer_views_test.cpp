#include "terminal/state/queued_sale.h"
#include "terminal/ui/controller/offer_checkout_panel.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/sheet_overlay.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/text/register_texts.h"
#include "terminal/ui/views/history_views.h"
#include "terminal/ui/views/offer_view_support.h"
#include "terminal/ui/views/register_view.h"
#include "tests/support/qstring_print.h"
#include "tests/terminal/ui/controller/sale_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace revodivi::ui::testing {
namespace {

using namespace std::chrono_literals;
using backend::OfferProcedure;
using domain::OfferText;

backend::SaleHistoryRow recorded(int index) {
    return {.id = "sale-" + std::to_string(100 + index) + "-abcdef",
            .created_at = "2026-12-15T10:15:00.000Z",
            .total_minor = 900,
            .currency = "ILS",
            .awarded_points = 9,
            .redeemed_points = std::nullopt,
            .reversed_at = std::nullopt};
}

std::vector<backend::SaleHistoryRow> page(int count) {
    std::vector<backend::SaleHistoryRow> rows;
    for (int index = 0; index < count; ++index)
        rows.push_back(recorded(index));
    return rows;
}

state::Json queuedSale(RegisterHarness& harness) {
    const domain::BasketLine line{corner().products.front(), 1};
    auto sale = state::buildSaleRecord(
        {line}, "VT-AB12CD", "ILS",
        std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(1790000000000)),
        harness.uuids);
    sale->merchantId = "merchant-1";
    sale->deviceId = "device-1";
    return state::Json(*sale);
}

state::Json offerOf(const char* kind) {
    return state::Json{
        {"currency", "ILS"},
        {"customer", {{"id", "c-1"}, {"name", "Rania B."}, {"masked_phone", "•••• 4821"}}},
        {"title", "Ten percent off | خصم عشرة بالمئة"},
        {"description", "One per visit."},
        {"terms", {{"kind", kind}, {"validation_mode", "cashier"}, {"percentage_bps", 1000}}}};
}

/// The register window over the fakes, paired, in the given language.
struct Desk {
    explicit Desk(Locale locale = Locale::En) {
        harness.locale.stored = QString::fromLatin1(localeWord(locale));
        harness.offers.standing[OfferProcedure::Inspect] =
            state::OfferResult{offerOf("percentage")};
        harness.offers.standing[OfferProcedure::Preview] = state::OfferResult{
            state::Json{{"currency", "ILS"}, {"discount_minor", 90}, {"net_minor", 810}}};
    }

    void start() {
        startPaired(harness);
        view = std::make_unique<RegisterView>(*harness.controller);
        view->resize(440, 680);
        view->show();
        settle();
    }

    template <typename T> T* find(const char* objectName) {
        return view->findChild<T*>(QString::fromLatin1(objectName));
    }

    /// Bread in the basket for customer c-1, then the offer scanned and
    /// both pauses passed.
    void readyOffer() {
        dispatch(harness, "7290000000019", false);
        harness.controller->entries().selectCustomer(member());
        dispatch(harness, "VTO-ABCDEFGH", false);
        pass(200ms);
        pass(350ms);
    }

    void pass(std::chrono::milliseconds span) {
        harness.scheduler.advance(span);
        settle();
    }

    [[nodiscard]] Locale locale() const { return harness.state().locale; }
    [[nodiscard]] bool sheetOpen() const { return view->history()->overlay()->isSheetOpen(); }

    RegisterHarness harness;
    std::unique_ptr<RegisterView> view;
};

// ---------------------------------------------------------------------------
// The history sheet.

TEST(HistorySheetView, TheHistoryButtonOpensTheSheetWithTheFirstPage) {
    Desk desk;
    desk.harness.backend.historyPages = {page(20), page(19)};
    desk.start();
    ASSERT_FALSE(desk.sheetOpen());
    desk.find<QPushButton>("historyButton")->click();
    settle();

    ASSERT_TRUE(desk.sheetOpen());
    EXPECT_EQ(desk.harness.backend.historyCursors.size(), 1U);
    EXPECT_EQ(desk.view->findChildren<QFrame*>("historyRow").size(), 20);
    EXPECT_EQ(desk.find<QLabel>("historySheetTitle")->text(), text(Locale::En, TextKey::history));
    auto* loadMore = desk.find<QPushButton>("historyLoadMore");
    ASSERT_TRUE(loadMore->isVisible());
    loadMore->click();
    settle();
    EXPECT_EQ(desk.view->findChildren<QFrame*>("historyRow").size(), 39);
    EXPECT_FALSE(loadMore->isVisible()) << "19 rows have no successor";
}

TEST(HistorySheetView, ARowShowsItsPointsAndAReversedSaleHasNoReverseButton) {
    Desk desk;
    std::vector<backend::SaleHistoryRow> rows = page(2);
    rows[1].redeemed_points = 40;
    rows[1].reversed_at = "2026-12-15T11:00:00Z";
    desk.harness.backend.historyPages = {rows};
    desk.start();
    desk.find<QPushButton>("historyButton")->click();
    settle();

    const QList<QFrame*> shown = desk.view->findChildren<QFrame*>("historyRow");
    ASSERT_EQ(shown.size(), 2);
    const QString points = text(Locale::En, TextKey::points);
    EXPECT_EQ(shown[0]->findChild<QLabel*>("historyPoints")->text(),
              QStringLiteral("+9 / \u22120 ") + points);
    EXPECT_EQ(shown[1]->findChild<QLabel*>("historyPoints")->text(),
              QStringLiteral("+9 / \u221240 ") + points);
    EXPECT_TRUE(shown[0]->findChild<QLabel*>("historyWhen")->text().endsWith(u" · sale-100"));
    EXPECT_NE(shown[0]->findChild<QPushButton*>("reverseSale"), nullptr);
    EXPECT_EQ(shown[1]->findChild<QPushButton*>("reverseSale"), nullptr);
    EXPECT_EQ(shown[1]->findChild<QLabel*>("historyReversed")->text(),
              text(Locale::En, TextKey::reversed));
}

TEST(HistorySheetView, TheConfirmButtonFollowsTheTrimmedReason) {
    Desk desk;
    desk.harness.backend.historyPages = {page(1), page(1)};
    desk.start();
    desk.find<QPushButton>("historyButton")->click();
    settle();
    auto* box = desk.find<QFrame>("reversalBox");
    EXPECT_FALSE(box->isVisible());
    desk.find<QPushButton>("reverseSale")->click();
    settle();
    ASSERT_TRUE(box->isVisible());
    auto* reason = desk.find<QLineEdit>("reversalReason");
    EXPECT_TRUE(reason->hasFocus());
    auto* confirm = desk.find<QPushButton>("confirmReversal");

    const struct {
        const char* typed;
        bool enabled;
    } cases[] = {{"", false}, {"ab", false}, {"  ab  ", false}, {"abc", true}, {" a c ", true}};
    for (const auto& entry : cases) {
        reason->clear();
        QTest::keyClicks(reason, QString::fromUtf8(entry.typed));
        settle();
        EXPECT_EQ(confirm->isEnabled(), entry.enabled) << '"' << entry.typed << '"';
        EXPECT_EQ(confirm->isEnabled(), desk.harness.controller->canSubmitReversal());
    }
    confirm->click();
    settle();
    EXPECT_EQ(desk.harness.state().message, english(TextKey::reversed));
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(desk.find<QLabel>("historyMessageText")->text(), english(TextKey::reversed));
}

TEST(HistorySheetView, TheBackdropFollowsTheRecoveryCountBeneath) {
    Desk desk;
    desk.harness.host.documents["queue"] = state::Json::array({queuedSale(desk.harness)}).dump();
    // The backend cannot be asked about the sale, so it stays in the queue.
    desk.harness.saleBackend.failingChecks = 100;
    desk.start();
    desk.find<QPushButton>("recoveryButton")->click();
    settle();
    ASSERT_TRUE(desk.sheetOpen());
    ASSERT_NE(desk.find<QPushButton>("cancelUnsent"), nullptr);
    auto* overlay = desk.find<QWidget>("historyOverlay");
    // The register's actions row shows above the sheet, blurred.
    const QRect above(0, 0, overlay->width(), desk.view->history()->overlay()->sheet()->y());
    const QImage before = overlay->grab(above).toImage();

    desk.find<QPushButton>("cancelUnsent")->click();
    settle();
    ASSERT_EQ(desk.find<QPushButton>("recoveryButton")->text(), QString("Recovery queue (0)"));
    EXPECT_NE(overlay->grab(above).toImage(), before);
}

TEST(HistorySheetView, WhileARetryHoldsTheLockTheSheetCannotBeClosedOrActedOn) {
    Desk desk;
    desk.harness.host.documents["queue"] = state::Json::array({queuedSale(desk.harness)}).dump();
    desk.harness.reachability.setOnline(false);
    desk.start();
    desk.find<QPushButton>("recoveryButton")->click();
    settle();
    ASSERT_TRUE(desk.sheetOpen());
    auto* close = desk.find<QToolButton>("historySheetClose");
    auto* retry = desk.find<QPushButton>("retrySale");
    auto* cancel = desk.find<QPushButton>("cancelUnsent");
    ASSERT_NE(retry, nullptr);
    EXPECT_FALSE(retry->isEnabled()) << "offline";
    EXPECT_FALSE(cancel->isEnabled()) << "offline";
    EXPECT_TRUE(close->isEnabled());

    desk.harness.saleBackend.failingChecks = 1;
    desk.harness.reachability.setOnline(true);
    settle();
    ASSERT_TRUE(retry->isEnabled());
    const Gate held = closedGate();
    desk.harness.saleBackend.sendGates.push_back(held);
    retry->click();
    settle();
    ASSERT_EQ(desk.harness.saleBackend.sends, 1);
    ASSERT_TRUE(desk.harness.state().actionLock);
    EXPECT_FALSE(close->isEnabled());
    close->click();
    settle();
    EXPECT_TRUE(desk.sheetOpen());
    EXPECT_FALSE(desk.find<QPushButton>("cancelUnsent")->isEnabled());

    open(held);
    settle();
    EXPECT_FALSE(desk.harness.state().actionLock);
    EXPECT_TRUE(close->isEnabled());
    close->click();
    settle();
    EXPECT_FALSE(desk.sheetOpen());
}

// ---------------------------------------------------------------------------
// The offer panel and its footer.

struct FooterCase {
    const char* name;
    std::function<void(Desk&)> arrange;
    OfferText label;
    bool enabled;
    /// None where the panel does not tell the view in time to matter.
    std::optional<bool> cancelShown;
};

class OfferFooterButton : public ::testing::TestWithParam<FooterCase> {};

TEST_P(OfferFooterButton, ReadsAndEnablesAsThePanelSays) {
    Desk desk;
    desk.start();
    desk.readyOffer();
    ASSERT_NE(desk.harness.controller->offerPanel(), nullptr);
    GetParam().arrange(desk);
    OfferCheckoutPanel* panel = desk.harness.controller->offerPanel();
    ASSERT_NE(panel, nullptr);
    auto* confirm = desk.find<QPushButton>("offerConfirm");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), text(Locale::En, GetParam().label));
    EXPECT_EQ(confirm->accessibleName(), confirm->text());
    EXPECT_EQ(confirm->isEnabled(), GetParam().enabled);
    EXPECT_EQ(confirm->isEnabled(), panel->canConfirm());
    if (GetParam().cancelShown) {
        EXPECT_EQ(desk.find<QPushButton>("offerCancel")->isVisible(), *GetParam().cancelShown);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OfferFooterButton,
    ::testing::Values(FooterCase{"Ready", [](Desk&) {}, OfferText::paidConfirm, true, false},
                      FooterCase{"Offline",
                                 [](Desk& desk) {
                                     desk.harness.reachability.setOnline(false);
                                     settle();
                                 },
                                 OfferText::paidConfirm, false, false},
                      FooterCase{"Saving",
                                 [](Desk& desk) {
                                     desk.harness.offers.gates[OfferProcedure::GetResult].push_back(
                                         closedGate());
                                     desk.find<QPushButton>("offerConfirm")->click();
                                     settle();
                                 },
                                 OfferText::saving, false, std::nullopt},
                      FooterCase{"Unresolved",
                                 [](Desk& desk) {
                                     desk.harness.offers.answers[OfferProcedure::Confirm] = {
                                         std::unexpected(backend::BackendError{
                                             .code = "", .message = "timeout"})};
                                     desk.find<QPushButton>("offerConfirm")->click();
                                     settle();
                                 },
                                 OfferText::retry, true, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(OfferPanelViews, ThePanelGrowingWithTheOffersDetailsIsBroughtIntoView) {
    Desk desk;
    desk.start();
    // Lines enough that the panel opens below the fold.
    for (const char* name : {"Gift wrap", "Delivery", "Card"}) {
        desk.harness.controller->sale().setManualPrice(QStringLiteral("5"));
        desk.harness.controller->sale().setManualName(QString::fromLatin1(name));
        desk.harness.controller->sale().addManualItem();
    }
    settle();
    desk.readyOffer();
    auto* scroll = desk.find<QScrollArea>("scrollRegion");
    auto* panel = desk.find<QWidget>("offerPanel");
    ASSERT_NE(panel, nullptr);
    const QRect shown(panel->mapTo(scroll->viewport(), QPoint(0, 0)), panel->size());
    ASSERT_LE(panel->height(), scroll->viewport()->height());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
        << "panel at y " << shown.y() << " to " << shown.bottom() << " in a viewport of "
        << scroll->viewport()->height();
}

TEST(OfferPanelViews, TheSavingAndTheNetFollowThePreview) {
    Desk desk;
    desk.start();
    desk.readyOffer();
    EXPECT_EQ(desk.find<QLabel>("offerSaving")->text(),
              QStringLiteral("\u2212") + formatMoney(Locale::En, 90, "ILS"));
    EXPECT_EQ(desk.find<QLabel>("offerNet")->text(), formatMoney(Locale::En, 810, "ILS"));
    // A basket change drops the preview until the next one arrives.
    dispatch(desk.harness, "7290000000019", false);
    settle();
    EXPECT_EQ(desk.find<QLabel>("offerNet")->text(), QStringLiteral("—"));
    desk.find<QToolButton>("removeOffer")->click();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(desk.view->findChild<QWidget*>("offerPanel"), nullptr);
    EXPECT_EQ(desk.view->findChild<QWidget*>("offerFooter"), nullptr);
}

// ---------------------------------------------------------------------------
// Accessible names equal the visible labels in both languages.

TEST(HistoryOfferAccessibility, ControlsAreNamedAsShownInBothLanguages) {
    for (const Locale locale : {Locale::En, Locale::Ar}) {
        Desk desk(locale);
        desk.harness.backend.historyPages = {page(1)};
        desk.start();
        desk.readyOffer();
        const std::string where(localeWord(locale));
        const auto offer = [locale](OfferText key) { return text(locale, key); };
        EXPECT_EQ(desk.find<QToolButton>("removeOffer")->accessibleName(),
                  offer(OfferText::removeOffer))
            << where;
        EXPECT_EQ(desk.find<QWidget>("offerPanel")->accessibleName(), offer(OfferText::saleOffer));
        EXPECT_EQ(desk.find<QAbstractButton>("offerPartial")->accessibleName(),
                  offer(OfferText::partialPurchase));
        desk.find<QAbstractButton>("offerPartial")->click();
        settle();
        EXPECT_EQ(desk.find<QLineEdit>("offerEligible")->accessibleName(),
                  offer(OfferText::eligible) + QStringLiteral(" (ILS)"));
        EXPECT_EQ(desk.find<QLineEdit>("offerEligible")->text(), QStringLiteral("9.00"));
        EXPECT_EQ(desk.find<QPushButton>("offerConfirm")->accessibleName(),
                  offer(OfferText::paidConfirm));

        desk.harness.controller->offerPanel()->remove();
        settle();
        desk.find<QPushButton>("historyButton")->click();
        settle();
        const auto t = [locale](TextKey key) { return text(locale, key); };
        EXPECT_EQ(desk.find<QToolButton>("historySheetClose")->accessibleName(), t(TextKey::close));
        EXPECT_EQ(desk.find<QPushButton>("reverseSale")->accessibleName(), t(TextKey::reverseSale));
        EXPECT_EQ(desk.find<QLabel>("historyHelp")->accessibleName(), t(TextKey::reversalHelp));
        desk.find<QPushButton>("reverseSale")->click();
        settle();
        EXPECT_EQ(desk.find<QLineEdit>("reversalReason")->accessibleName(), t(TextKey::reason));
        EXPECT_EQ(desk.find<QPushButton>("confirmReversal")->accessibleName(),
                  t(TextKey::confirmReversal));
    }
}

} // namespace
} // namespace revodivi::ui::testing
