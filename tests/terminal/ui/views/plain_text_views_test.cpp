#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/views/elided_label.h"
#include "terminal/ui/views/register_view.h"
#include "tests/support/qstring_print.h"
#include "tests/terminal/ui/controller/sale_test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

#include <chrono>
#include <memory>
#include <string>

namespace revodivi::ui::testing {
namespace {

using namespace std::chrono_literals;
using backend::OfferProcedure;

// Texts from the backend, the stores and the cashier that would embolden a
// word and load a local file if a label read them as markup.
const std::string kCustomerName = "<b>Rania</b> <img src=\"/etc/hosts\">";
const std::string kMerchantName = "<i>Corner</i> <img src=\"/etc/hosts\"> Shop";
const std::string kProductName = "<u>Bread</u> <img src=\"/etc/hosts\">";
const std::string kManualName = "<s>Gift</s> <a href=\"file:///etc/hosts\">wrap</a>";
const std::string kOfferTitle = "<h1>Ten</h1> off <img src=\"/etc/hosts\">";
const std::string kOfferDescription = "<table><tr><td>One</td></tr></table> per visit";
const std::string kSaleId = "<b>x</b>-4f2a";
const char* const kBarcode = "7290000000019";

QString shown(const std::string& text) {
    return QString::fromStdString(text);
}

/// What a label in Qt's automatic format, a tooltip's, shows of `text`.
QString shownByAutoText(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

/// The register window over the fakes, paired with a merchant, a product,
/// a sale in the history and an offer whose names are all markup.
struct MarkedDesk {
    MarkedDesk() {
        backend::DeviceCredentials credentials = pairedRegister();
        credentials.merchantName = kMerchantName;
        harness.backend.bootstrapAnswer = corner(kMerchantName);
        harness.backend.bootstrapAnswer->products.front().name = kProductName;
        backend::SaleHistoryRow sale{.id = kSaleId,
                                     .created_at = "2026-12-15T10:15:00.000Z",
                                     .total_minor = 900,
                                     .currency = "ILS",
                                     .awarded_points = 9,
                                     .redeemed_points = std::nullopt,
                                     .reversed_at = std::nullopt};
        harness.backend.historyPages = {std::vector<backend::SaleHistoryRow>{sale}};
        harness.offers.standing[OfferProcedure::Inspect] = state::OfferResult{state::Json{
            {"currency", "ILS"},
            {"customer", {{"id", "c-1"}, {"name", kCustomerName}, {"masked_phone", "•••• 4821"}}},
            {"title", kOfferTitle},
            {"description", kOfferDescription},
            {"terms",
             {{"kind", "percentage"}, {"validation_mode", "cashier"}, {"percentage_bps", 1000}}}}};
        harness.offers.standing[OfferProcedure::Preview] = state::OfferResult{
            state::Json{{"currency", "ILS"}, {"discount_minor", 90}, {"net_minor", 810}}};
        harness.storeCredentials(credentials);
        startPaired(harness);
        view = std::make_unique<RegisterView>(*harness.controller);
        view->resize(440, 680);
        view->show();
        settle();
    }

    static domain::Customer customer() {
        domain::Customer marked = member();
        marked.name = kCustomerName;
        return marked;
    }

    template <typename T> T* find(const char* objectName) {
        return view->findChild<T*>(QString::fromLatin1(objectName));
    }

    QStringList texts(const char* objectName) {
        QStringList found;
        for (const QLabel* label : view->findChildren<QLabel*>(QString::fromLatin1(objectName)))
            found << label->text();
        return found;
    }

    /// Every label in the window, of every layout and sheet built so far,
    /// shows its text as written.
    void expectEveryLabelPlain(const char* when) {
        const QList<QLabel*> labels = view->findChildren<QLabel*>();
        ASSERT_GT(labels.size(), 20) << when;
        for (const QLabel* label : labels) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText)
                << when << ": " << label->objectName().toStdString() << " \""
                << label->text().toStdString() << '"';
        }
    }

    /// Checks that the tooltip of every cut label shows the label's whole
    /// text as written. Returns how many labels were cut.
    int expectCutLabelsToolTipsAsWritten() {
        int cut = 0;
        for (const ElidedLabel* label : view->findChildren<ElidedLabel*>()) {
            if (label->toolTip().isEmpty())
                continue;
            ++cut;
            EXPECT_EQ(shownByAutoText(label->toolTip()), label->text())
                << label->objectName().toStdString();
        }
        return cut;
    }

    RegisterHarness harness;
    std::unique_ptr<RegisterView> view;
};

TEST(PlainTextViews, LookUpResultsShowNamesAsWritten) {
    MarkedDesk desk;
    // Two, so the register lets the cashier choose.
    domain::Customer other = MarkedDesk::customer();
    other.id = "c-2";
    other.name = "<b>Rami</b>";
    desk.harness.backend.searchAnswer =
        std::vector<domain::Customer>{MarkedDesk::customer(), other};
    dispatch(desk.harness, "Ra", /*typed=*/true);
    ASSERT_EQ(desk.view->findChildren<QPushButton*>("candidate").size(), 2);
    EXPECT_EQ(desk.texts("candidateName"), QStringList({shown(kCustomerName), "<b>Rami</b>"}));
    desk.expectEveryLabelPlain("look-up");
}

TEST(PlainTextViews, TheSaleShowsCustomerProductMerchantAndCashierTextsAsWritten) {
    MarkedDesk desk;
    dispatch(desk.harness, kBarcode, /*typed=*/false);
    desk.harness.controller->sale().setManualPrice(QStringLiteral("5"));
    desk.harness.controller->sale().setManualName(shown(kManualName));
    desk.harness.controller->sale().addManualItem();
    desk.harness.controller->entries().selectCustomer(MarkedDesk::customer());
    settle();

    EXPECT_EQ(desk.texts("customerName"), QStringList{shown(kCustomerName)});
    QStringList names = desk.texts("lineName");
    names.sort();
    EXPECT_EQ(names, QStringList({shown(kManualName), shown(kProductName)}));
    EXPECT_EQ(desk.texts("stripTitle"), QStringList{shown(kMerchantName)});
    desk.expectEveryLabelPlain("sale");
}

TEST(PlainTextViews, TheOfferShowsItsTitleCustomerAndConditionsAsWritten) {
    MarkedDesk desk;
    dispatch(desk.harness, kBarcode, /*typed=*/false);
    desk.harness.controller->entries().selectCustomer(MarkedDesk::customer());
    dispatch(desk.harness, "VTO-ABCDEFGH", /*typed=*/false);
    desk.harness.scheduler.advance(200ms);
    settle();
    desk.harness.scheduler.advance(350ms);
    settle();
    ASSERT_NE(desk.find<QWidget>("offerPanel"), nullptr);

    EXPECT_EQ(desk.texts("offerTitle"), QStringList{shown(kOfferTitle)});
    const QStringList customer = desk.texts("offerCustomer");
    ASSERT_EQ(customer.size(), 1);
    EXPECT_TRUE(customer.front().contains(shown(kCustomerName))) << customer.front().toStdString();
    EXPECT_EQ(desk.texts("offerDescription"), QStringList{shown(kOfferDescription)});
    desk.expectEveryLabelPlain("offer");
}

TEST(PlainTextViews, TheHistoryShowsTheSaleIdAsWritten) {
    MarkedDesk desk;
    desk.find<QPushButton>("historyButton")->click();
    settle();
    const QStringList when = desk.texts("historyWhen");
    ASSERT_EQ(when.size(), 1);
    EXPECT_TRUE(when.front().endsWith(QStringLiteral(" · <b>x</b>"))) << when.front().toStdString();
    desk.expectEveryLabelPlain("history");
}

TEST(PlainTextViews, TheCompactBarCutsMarkedNamesAndItsToolTipsShowThemAsWritten) {
    MarkedDesk desk;
    dispatch(desk.harness, kBarcode, /*typed=*/false);
    QCoro::waitFor(desk.harness.controller->host().setWindowState(WindowState::Compact));
    settle();

    EXPECT_EQ(desk.texts("liveWord"), QStringList{shown(kMerchantName)});
    EXPECT_EQ(desk.texts("lastLineCaption"), QStringList{shown(kProductName)});
    // The merchant's name has two narrow lines: it is cut.
    EXPECT_GE(desk.expectCutLabelsToolTipsAsWritten(), 1);
    EXPECT_FALSE(desk.find<QLabel>("liveWord")->toolTip().isEmpty());
    desk.expectEveryLabelPlain("compact");
}

} // namespace
} // namespace revodivi::ui::testing
