#include "terminal/ui/look/sheet_overlay.h"
#include "terminal/ui/look/spinner.h"
#include "terminal/ui/text/composed_texts.h"
#include "terminal/ui/text/register_texts.h"
#include "terminal/ui/views/basket_row.h"
#include "terminal/ui/views/basket_section.h"
#include "terminal/ui/views/compact_bar.h"
#include "terminal/ui/views/expanded_view.h"
#include "terminal/ui/views/manual_item_form.h"
#include "terminal/ui/views/register_view.h"
#include "terminal/ui/views/sale_views.h"
#include "terminal/ui/views/scanner_strip.h"
#include "tests/support/qstring_print.h"
#include "tests/terminal/ui/controller/register_harness.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTest>
#include <QToolButton>

#include <map>
#include <set>

namespace revodivi::ui::testing {
namespace {

const char* const kBread = "7290000000019";
const char* const kMilk = "7290000000026";
const char* const kCoffee = "7290000000033";
const char* const kHummus = "7290000000040";

domain::BootstrapData grocer() {
    domain::BootstrapData data = corner();
    const auto product = [](const char* id, const char* barcode, const char* name,
                            const char* nameAr, double price) {
        return domain::Product{.id = id,
                               .barcode = std::string(barcode),
                               .name = name,
                               .nameAr = nameAr,
                               .priceMinor = price,
                               .currency = "ILS"};
    };
    data.products.push_back(product("p-2", kMilk, "Milk", "حليب", 690));
    data.products.push_back(product("p-3", kCoffee, "Coffee", "قهوة", 8990));
    data.products.push_back(product("p-4", kHummus, "Hummus", "حمص", 1250));
    return data;
}

domain::Customer rania() {
    return {.id = "c-1",
            .code = "VT-4K7Q2M",
            .name = "Rania Barakat",
            .maskedPhone = "•••• 4821",
            .balance = 12480,
            .currency = "ILS",
            .redemptionPoints = 100,
            .redemptionValue = 500,
            .minRedeem = 1,
            .maxRedeem = 50,
            .pendingRedemption = std::nullopt};
}

/// The register window on a paired register with the grocer's catalogue.
struct SaleHarness {
    explicit SaleHarness(Locale locale = Locale::En, std::string scannerStatus = "ready",
                         QSize window = {440, 680}) {
        register_.storeCredentials(pairedRegister());
        register_.backend.bootstrapAnswer = grocer();
        register_.host.scannerStatus = std::move(scannerStatus);
        register_.locale.stored = QString::fromLatin1(localeWord(locale));
        register_.start();
        view = std::make_unique<RegisterView>(*register_.controller);
        view->resize(window);
        view->show();
        settle();
    }

    RegisterController& controller() { return *register_.controller; }
    SaleViews& sale() { return *view->sale(); }
    QWidget* expanded() { return view->expanded(); }

    template <typename T> T* find(const char* objectName) {
        return view->findChild<T*>(QString::fromLatin1(objectName));
    }

    void scan(const char* code) {
        QCoro::waitFor(controller().entries().dispatch(code, /*typed=*/false));
        settle();
    }

    void chooseCustomer(domain::Customer customer = rania()) {
        register_.backend.searchAnswer = std::vector<domain::Customer>{std::move(customer)};
        QCoro::waitFor(controller().entries().dispatch("VT-4K7Q2M", /*typed=*/true));
        settle();
    }

    RegisterHarness register_;
    std::unique_ptr<RegisterView> view;
};

// ---------------------------------------------------------------------------
// Accessibility: every control is named by what it shows, in both languages.

/// The label that names a field (its buddy), if any.
QString buddyText(QWidget* root, QWidget* field) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->buddy() == field)
            return label->text();
    }
    return {};
}

/// Walks the visible controls: a button with text is named by its text, an
/// icon button by its title, a field by its label (or, without one, its
/// placeholder); nothing shows or is named by a key name.
void expectNamedAsShown(QWidget* root, const std::string& where) {
    std::set<QString> keyNames;
    for (const TextKey key : allTextKeys())
        keyNames.insert(QString::fromLatin1(keyName(key).data(), qsizetype(keyName(key).size())));
    int controls = 0;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root))
            continue;
        const std::string name = where + " " + widget->objectName().toStdString();
        EXPECT_FALSE(keyNames.contains(widget->accessibleName())) << name;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_FALSE(keyNames.contains(label->text())) << name;
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            ++controls;
            EXPECT_FALSE(button->accessibleName().isEmpty()) << name;
            if (!button->text().isEmpty()) {
                EXPECT_EQ(button->accessibleName(), button->text()) << name;
            } else if (!button->toolTip().isEmpty()) {
                EXPECT_EQ(button->accessibleName(), button->toolTip()) << name;
            }
        } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            ++controls;
            const QString buddy = buddyText(root, field);
            EXPECT_EQ(field->accessibleName(), buddy.isEmpty() ? field->placeholderText() : buddy)
                << name;
            EXPECT_FALSE(field->accessibleName().isEmpty()) << name;
        }
    }
    EXPECT_GT(controls, 10) << where;
}

TEST(SaleViewsAccessibility, ControlsAreNamedByWhatTheyShowInBothLanguages) {
    SaleHarness harness(Locale::En, "permission_required");
    harness.scan(kBread);
    harness.scan(kMilk);
    domain::Customer reserving = rania();
    reserving.pendingRedemption = domain::PendingRedemption{
        .id = "r-1", .currency = "ILS", .dollar_value = 500, .points = 100, .expires_at = ""};
    harness.chooseCustomer(reserving);
    harness.controller().setPointsSheetOpen(true);
    settle();

    for (const Locale locale : {Locale::En, Locale::Ar}) {
        if (harness.controller().state().locale != locale)
            harness.controller().toggleLocale();
        settle();
        const std::string where(localeWord(locale));
        expectNamedAsShown(harness.expanded(), where);

        const auto t = [locale](TextKey key) { return text(locale, key); };
        auto* row = harness.sale().basket()->findChild<BasketRow*>();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->findChild<QGroupBox*>("quantityControl")->accessibleName(),
                  t(TextKey::quantity));
        EXPECT_EQ(row->findChild<QToolButton*>("decrease")->accessibleName(), t(TextKey::decrease));
        EXPECT_EQ(row->findChild<QToolButton*>("increase")->accessibleName(), t(TextKey::increase));
        EXPECT_EQ(row->findChild<QToolButton*>("remove")->accessibleName(), t(TextKey::remove));
        EXPECT_EQ(harness.find<QLineEdit>("discount")->accessibleName(),
                  t(TextKey::discount) + QStringLiteral(" (ILS)"));
        EXPECT_TRUE(harness.find<QCheckBox>("useReserved")
                        ->accessibleName()
                        .startsWith(t(TextKey::useReserved)));
        EXPECT_EQ(harness.find<QAbstractButton>("scannerAction")->accessibleName(),
                  t(TextKey::enableScanner));
        EXPECT_EQ(harness.find<QToolButton>("pointsSheetCloseIcon")->accessibleName(),
                  t(TextKey::close));
        EXPECT_EQ(harness.find<QPushButton>("pointsSheetClose")->accessibleName(),
                  t(TextKey::close));
        EXPECT_EQ(harness.find<QPushButton>("pointsRow")->accessibleName(),
                  t(TextKey::earns) + u' ' + pointsAward(locale, 15));
    }
}

TEST(SaleViewsAccessibility, TheLookUpAndItsResultsAreNamed) {
    for (const Locale locale : {Locale::En, Locale::Ar}) {
        SaleHarness harness(locale);
        std::vector<domain::Customer> found(20, rania());
        for (std::size_t index = 0; index < found.size(); ++index)
            found[index].id = "c-" + std::to_string(index);
        harness.register_.backend.searchAnswer = found;
        QCoro::waitFor(harness.controller().entries().dispatch("Rania", /*typed=*/true));
        settle();
        expectNamedAsShown(harness.expanded(), std::string(localeWord(locale)) + " look-up");
        EXPECT_EQ(harness.find<QLineEdit>("customerLookupField")->accessibleName(),
                  text(locale, TextKey::customerPlaceholder));
        auto* candidate = harness.find<QPushButton>("candidate");
        EXPECT_EQ(candidate->accessibleName(), QStringLiteral("Rania Barakat •••• 4821"));
        EXPECT_TRUE(harness.find<QPushButton>("loadMore")->isVisible());
    }
}

// ---------------------------------------------------------------------------
// Basket rows are kept per product and updated in place.

std::map<std::string, BasketRow*> rowsByProduct(BasketSection* section) {
    std::map<std::string, BasketRow*> rows;
    for (BasketRow* row : section->findChildren<BasketRow*>()) {
        if (!row->isHidden())
            rows[row->productId()] = row;
    }
    return rows;
}

TEST(BasketSectionRows, AScanAddsOneRowAndLeavesTheOthersAlone) {
    SaleHarness harness;
    BasketSection* section = harness.sale().basket();
    EXPECT_TRUE(harness.find<QWidget>("basketEmpty")->isVisible());
    harness.scan(kBread);
    harness.scan(kMilk);
    harness.scan(kCoffee);
    EXPECT_FALSE(harness.find<QWidget>("basketEmpty")->isVisible());
    const auto before = rowsByProduct(section);
    ASSERT_EQ(before.size(), 3U);
    EXPECT_EQ(section->rowsCreated(), 3);

    harness.scan(kHummus);
    EXPECT_EQ(section->rowsCreated(), 4);
    auto after = rowsByProduct(section);
    EXPECT_EQ(after.size(), 4U);
    for (const auto& [id, row] : before)
        EXPECT_EQ(after.at(id), row) << id;

    // One more of a line redraws that row only.
    harness.scan(kMilk);
    EXPECT_EQ(section->rowsCreated(), 4);
    EXPECT_EQ(rowsByProduct(section), after);
    EXPECT_EQ(after.at("p-2")->findChild<QLabel*>("quantityText")->text(), QString("2"));
    EXPECT_EQ(harness.find<QLabel>("itemsCount")->text(), QString("5"));
}

TEST(BasketSectionRows, RowsFollowTheBasketOrderAndItsControls) {
    SaleHarness harness;
    BasketSection* section = harness.sale().basket();
    harness.scan(kBread);
    harness.scan(kMilk);
    harness.scan(kCoffee);
    auto rows = rowsByProduct(section);

    QTest::mouseClick(rows.at("p-1")->findChild<QToolButton*>("increase"), Qt::LeftButton);
    EXPECT_EQ(harness.controller().state().basket[0].quantity, 2);
    EXPECT_EQ(rows.at("p-1")->findChild<QLabel*>("lineTotal")->text(), QString("₪18.00"));
    EXPECT_EQ(rows.at("p-1")->findChild<QLabel*>("lineUnit")->text(), QString("₪9.00 × 2"));

    // Down to 0 removes the line; the row goes once the click is over.
    QTest::mouseClick(rows.at("p-2")->findChild<QToolButton*>("decrease"), Qt::LeftButton);
    settle();
    ASSERT_EQ(harness.controller().state().basket.size(), 2U);
    EXPECT_FALSE(rowsByProduct(section).contains("p-2"));

    QTest::mouseClick(rows.at("p-1")->findChild<QToolButton*>("remove"), Qt::LeftButton);
    settle();
    rows = rowsByProduct(section);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows.begin()->first, "p-3");

    // Lines added after a removal land after the lines still there.
    harness.scan(kBread);
    const auto* layout = harness.find<QWidget>("basketRows")->layout();
    ASSERT_EQ(layout->count(), 3) << "the two lines, then the room left under them";
    EXPECT_EQ(static_cast<BasketRow*>(layout->itemAt(0)->widget())->productId(), "p-3");
    EXPECT_EQ(static_cast<BasketRow*>(layout->itemAt(1)->widget())->productId(), "p-1");
    EXPECT_EQ(layout->itemAt(2)->widget(), nullptr);
}

/// Every change of a basket line's height, as it happens: from, to.
class LineHeights : public QObject {
public:
    LineHeights() { qApp->installEventFilter(this); }
    std::vector<std::pair<int, int>> changes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && qobject_cast<BasketRow*>(watched) != nullptr) {
            const auto* resized = static_cast<QResizeEvent*>(event);
            changes.emplace_back(resized->oldSize().height(), resized->size().height());
        }
        return false;
    }
};

// The lines keep their own height whatever the basket's length: the line that
// first overflows the view does not squeeze the others, and removing it does
// not stretch them, not even for the moment before the layouts above them
// have caught up (each such moment was painted, every line twice a scan).
TEST(BasketSectionRows, LinesKeepTheirHeightAsTheBasketGrowsAndShrinks) {
    SaleHarness harness;
    LineHeights lines;
    for (const char* barcode : {kBread, kMilk, kCoffee, kHummus, kBread})
        harness.scan(barcode);
    for (const char* productId : {"p-4", "p-3", "p-2"}) {
        harness.controller().sale().removeLine(productId);
        settle();
    }
    const int natural = harness.view->findChild<BasketRow*>()->sizeHint().height();
    int placed = 0;
    for (const auto& [from, to] : lines.changes) {
        placed += to == natural ? 1 : 0;
        // A new line comes in at a default size, then takes its own.
        EXPECT_FALSE(from == natural && to != natural) << from << " -> " << to;
    }
    EXPECT_GE(placed, 4) << "each new line took its own height";
}

TEST(BasketSectionRows, NamesFollowTheLanguage) {
    SaleHarness harness;
    harness.scan(kBread);
    harness.controller().sale().setManualPrice(QStringLiteral("4"));
    harness.controller().sale().addManualItem();
    settle();
    const auto names = [&] {
        QStringList shown;
        for (BasketRow* row : harness.sale().basket()->findChildren<BasketRow*>())
            shown << row->findChild<QLabel*>("lineName")->text();
        shown.sort();
        return shown;
    };
    EXPECT_EQ(names(), QStringList({"Bread", "Sale"}));
    harness.controller().toggleLocale();
    settle();
    EXPECT_EQ(names(), QStringList({"خبز", "عملية بيع"}));
}

// ---------------------------------------------------------------------------
// The manual form

struct FormGeometry {
    QRect amount;
    QRect name;
    QRect add;
};

FormGeometry formGeometry(SaleHarness& harness) {
    const auto place = [&](const char* name) {
        QWidget* widget = harness.find<QWidget>(name);
        return QRect(widget->mapTo(harness.view.get(), QPoint()), widget->size());
    };
    return {place("manualPrice"), place("manualName"), place("manualAdd")};
}

TEST(ManualItemFormLayout, ThreeColumnsWideTwoAndARowForTheButtonAt380) {
    SaleHarness harness;
    ManualItemForm* form = harness.sale().basket()->manualForm();
    ASSERT_GT(form->width(), ManualItemForm::kNarrowWidth);
    EXPECT_FALSE(form->isNarrow());
    FormGeometry wide = formGeometry(harness);
    EXPECT_EQ(wide.add.center().y(), wide.amount.center().y());
    EXPECT_GE(wide.amount.width(), 90);
    EXPECT_GE(wide.name.width(), 100);
    EXPECT_NEAR(double(wide.name.width()) / wide.amount.width(), 1.25, 0.05);

    harness.view->resize(380, 680);
    settle();
    ASSERT_LE(form->width(), ManualItemForm::kNarrowWidth);
    EXPECT_TRUE(form->isNarrow());
    FormGeometry narrow = formGeometry(harness);
    EXPECT_GT(narrow.add.top(), narrow.amount.bottom());
    EXPECT_NEAR(narrow.amount.width(), narrow.name.width(), 1);
    EXPECT_GE(narrow.amount.width(), 80);
    EXPECT_EQ(narrow.amount.top(), narrow.name.top());

    harness.view->resize(440, 680);
    settle();
    EXPECT_FALSE(form->isNarrow());
}

TEST(ManualItemFormInput, EnterSubmitsRefusesAndClearsAsTheRegisterSays) {
    SaleHarness harness;
    harness.view->activateWindow();
    auto* amount = harness.find<QLineEdit>("manualPrice");
    auto* name = harness.find<QLineEdit>("manualName");
    auto* invalid = harness.find<QLabel>("manualInvalid");
    EXPECT_EQ(amount->placeholderText(), QString("0.00"));

    // Empty: nothing is submitted, nothing is refused.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(harness.controller().state().basket.empty());
    EXPECT_FALSE(invalid->isVisible());

    QTest::keyClicks(amount, "0");
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_TRUE(harness.controller().state().manualInvalid);
    EXPECT_TRUE(invalid->isVisible());
    EXPECT_EQ(amount->property("invalid").toString(), QString("true"));

    QTest::keyClick(amount, Qt::Key_Backspace);
    QTest::keyClicks(amount, "12.5");
    EXPECT_FALSE(invalid->isVisible()); // an edit clears the refusal
    QTest::keyClicks(name, "Gift wrap");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(harness.controller().state().basket.size(), 1U);
    EXPECT_EQ(harness.controller().state().basket[0].product.name, "Gift wrap");
    EXPECT_TRUE(amount->text().isEmpty());
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(amount->hasFocus());
}

// ---------------------------------------------------------------------------
// The customer card

TEST(CustomerCardLookUp, TypingKeepsTheCursorAndEnterSendsEvenShortEntries) {
    SaleHarness harness;
    auto* field = harness.find<QLineEdit>("customerLookupField");
    auto* find = harness.find<QPushButton>("find");
    QTest::keyClicks(field, "ab");
    EXPECT_EQ(harness.controller().state().lookup, "ab");
    EXPECT_FALSE(find->isEnabled());
    field->setCursorPosition(1);
    QTest::keyClicks(field, "x");
    EXPECT_EQ(field->text(), QString("axb"));
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_TRUE(find->isEnabled());

    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_EQ(harness.register_.backend.searchQueries.size(), 1U);
    EXPECT_EQ(harness.register_.backend.searchQueries[0], QString("axb"));
}

TEST(CustomerCardLookUp, AChosenCandidateBecomesTheCustomerAndClearBringsTheFieldBack) {
    SaleHarness harness;
    domain::Customer other = rania();
    other.id = "c-2";
    other.name = "Rami Haddad";
    harness.register_.backend.searchAnswer = std::vector<domain::Customer>{rania(), other};
    QCoro::waitFor(harness.controller().entries().dispatch("Ra", /*typed=*/true));
    settle();
    const auto candidates = harness.expanded()->findChildren<QPushButton*>("candidate");
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_FALSE(harness.find<QPushButton>("loadMore")->isVisible());
    QTest::mouseClick(candidates[1], Qt::LeftButton);
    settle();
    ASSERT_TRUE(harness.controller().state().customer.has_value());
    EXPECT_EQ(harness.controller().state().customer->id, "c-2");
    EXPECT_EQ(harness.find<QLabel>("customerName")->text(), QString("Rami Haddad"));
    EXPECT_EQ(harness.find<QLabel>("customerBalance")->text(),
              QString("Available balance: 12,480 points"));
    EXPECT_TRUE(harness.find<QLabel>("verifiedBadge")->isVisible());
    EXPECT_TRUE(harness.find<QWidget>("redemptionControls")->isVisible());
    EXPECT_FALSE(harness.find<QLineEdit>("customerLookupField")->isVisible());

    QTest::mouseClick(harness.find<QPushButton>("clearCustomer"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(harness.controller().state().customer.has_value());
    EXPECT_TRUE(harness.find<QLineEdit>("customerLookupField")->isVisible());
}

TEST(CustomerCardLookUp, AProvisionalCustomerHasNoBadgeAndNoDiscount) {
    SaleHarness harness;
    harness.register_.reachability.setOnline(false);
    settle();
    QCoro::waitFor(harness.controller().entries().dispatch("+972501234567", /*typed=*/true));
    settle();
    ASSERT_TRUE(harness.controller().state().customer.has_value());
    EXPECT_EQ(harness.find<QLabel>("customerReference")->text(), QString("+972501234567"));
    EXPECT_FALSE(harness.find<QLabel>("verifiedBadge")->isVisible());
    EXPECT_FALSE(harness.find<QWidget>("redemptionControls")->isVisible());
}

// ---------------------------------------------------------------------------
// The footer follows the controller.

struct CheckoutCase {
    const char* name;
    std::function<void(SaleHarness&)> arrange;
    TextKey label;
    bool enabled;
    bool busy;
};

class CheckoutButton : public ::testing::TestWithParam<CheckoutCase> {};

TEST_P(CheckoutButton, ShowsAndEnablesWhatTheRegisterSays) {
    SaleHarness harness;
    GetParam().arrange(harness);
    settle();
    auto* button = harness.find<QPushButton>("checkout");
    EXPECT_EQ(button->text(), text(Locale::En, GetParam().label));
    EXPECT_EQ(button->isEnabled(), GetParam().enabled);
    EXPECT_EQ(button->isEnabled(), harness.controller().canCheckout());
    EXPECT_EQ(button->findChild<look::Spinner*>()->isVisible(), GetParam().busy);
}

void saleForRania(SaleHarness& harness) {
    harness.scan(kCoffee);
    harness.chooseCustomer();
}

INSTANTIATE_TEST_SUITE_P(
    States, CheckoutButton,
    ::testing::Values(CheckoutCase{"NoCustomer", [](SaleHarness& h) { h.scan(kBread); },
                                   TextKey::markPaid, false, false},
                      CheckoutCase{"CustomerAndItems", saleForRania, TextKey::markPaid, true,
                                   false},
                      CheckoutCase{"WithADiscount",
                                   [](SaleHarness& h) {
                                       saleForRania(h);
                                       h.controller().sale().setDiscountInput(QStringLiteral("5"));
                                   },
                                   TextKey::completeWithRedemption, true, false},
                      CheckoutCase{"DiscountAboveTheTotal",
                                   [](SaleHarness& h) {
                                       h.scan(kBread);
                                       h.chooseCustomer();
                                       h.controller().sale().setDiscountInput(QStringLiteral("20"));
                                   },
                                   TextKey::completeWithRedemption, false, false},
                      CheckoutCase{"WhileSaving",
                                   [](SaleHarness& h) {
                                       saleForRania(h);
                                       h.controller().setActionLock(true);
                                   },
                                   TextKey::saving, false, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(SaleFooter, TheTotalPointsRowAndAlertLineFollowTheDiscount) {
    SaleHarness harness;
    harness.scan(kBread);
    harness.chooseCustomer();
    auto* total = harness.find<QLabel>("saleTotal");
    auto* alert = harness.find<QLabel>("saleAlert");
    EXPECT_EQ(total->text(), QString("₪9.00"));
    EXPECT_EQ(harness.find<QLabel>("pointsValue")->text(), QString("+9 points"));
    EXPECT_FALSE(alert->isVisible());

    harness.controller().sale().setDiscountInput(QStringLiteral("2"));
    settle();
    EXPECT_EQ(total->text(), QString("₪7.00"));
    EXPECT_EQ(harness.find<QLabel>("pointsLabel")->text(),
              text(Locale::En, TextKey::noRedemptionEarnings));
    EXPECT_EQ(harness.find<QLabel>("pointsValue")->text(), QString("+0 points"));
    EXPECT_EQ(harness.find<QLabel>("redemptionDeduction")->text(),
              QString("40 points → ₪2.00 off"));
    EXPECT_FALSE(alert->isVisible());

    harness.controller().sale().setDiscountInput(QStringLiteral("20"));
    settle();
    EXPECT_EQ(total->text(), QString("₪9.00")); // a blocked discount takes nothing off
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), text(Locale::En, TextKey::discountTotalError));
    EXPECT_EQ(harness.find<QLabel>("redemptionError")->text(),
              text(Locale::En, TextKey::discountTotalError));
    EXPECT_FALSE(harness.find<QLabel>("redemptionDeduction")->isVisible());
}

TEST(CompactBarFigures, ShowsTheLastLineAndTheTotalAfterTheDiscount) {
    SaleHarness harness;
    harness.scan(kBread);
    harness.chooseCustomer();
    harness.controller().sale().setDiscountInput(QStringLiteral("2"));
    QCoro::waitFor(harness.controller().host().setWindowState(WindowState::Compact));
    settle();
    QWidget* compact = harness.view->compact();
    EXPECT_EQ(compact->findChild<QLabel*>("totalValue")->text(), QString("₪7.00"));
    EXPECT_EQ(compact->findChild<QLabel*>("lastLineTotal")->text(), QString("₪9.00"));

    harness.controller().sale().setDiscountInput(QString());
    settle();
    EXPECT_EQ(compact->findChild<QLabel*>("totalValue")->text(), QString("₪9.00"));
}

TEST(SaleFooter, ThePointsRowOpensTheSheetAndEveryCloseShutsIt) {
    SaleHarness harness;
    harness.scan(kBread);
    look::SheetOverlay* overlay = harness.sale().pointsOverlay();
    const auto open = [&] {
        QTest::mouseClick(harness.find<QPushButton>("pointsRow"), Qt::LeftButton);
        settle();
        ASSERT_TRUE(harness.controller().state().pointsSheetOpen);
        ASSERT_TRUE(overlay->isSheetOpen());
    };
    open();
    EXPECT_EQ(harness.find<QLabel>("pointsBadge")->text(), QString("+9"));
    EXPECT_EQ(harness.find<QLabel>("pointsRate")->text(),
              QString("1 ") + text(Locale::En, TextKey::ruleUnit));
    EXPECT_EQ(harness.find<QLabel>("ruleVersion")->text(), QString("Rule version 3"));

    for (const char* closer : {"pointsSheetClose", "pointsSheetCloseIcon"}) {
        QTest::mouseClick(harness.find<QAbstractButton>(closer), Qt::LeftButton);
        settle();
        EXPECT_FALSE(harness.controller().state().pointsSheetOpen) << closer;
        EXPECT_FALSE(overlay->isSheetOpen()) << closer;
        open();
    }
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(overlay->width() / 2, 5));
    settle();
    EXPECT_FALSE(harness.controller().state().pointsSheetOpen);
    EXPECT_FALSE(overlay->isSheetOpen());
}

// ---------------------------------------------------------------------------
// The scanner strip

struct StripCase {
    const char* name;
    std::string status;
    bool saleOpen;
    bool shown;
    TextKey message;
    TextKey action;
    bool enabled;
    const char* command;
};

class ScannerStripTable : public ::testing::TestWithParam<StripCase> {};

TEST_P(ScannerStripTable, SaysAndOffersWhatTheStatusNeeds) {
    const StripCase& row = GetParam();
    SaleHarness harness(Locale::En, row.status);
    if (row.saleOpen)
        harness.scan(kBread);
    ScannerStrip* strip = harness.sale().scannerStrip();
    ASSERT_EQ(strip->isVisible(), row.shown);
    if (!row.shown)
        return;
    auto* action = harness.find<QAbstractButton>("scannerAction");
    EXPECT_EQ(harness.find<QLabel>("scannerText")->text(), text(Locale::En, row.message));
    EXPECT_EQ(action->accessibleName(), text(Locale::En, row.action));
    EXPECT_EQ(action->isEnabled(), row.enabled);
    EXPECT_FALSE(harness.find<QLabel>("pendingPill")->isVisible());
    EXPECT_GE(harness.find<QWidget>("scannerStripBox")->height(), 27);

    QTest::mouseClick(action, Qt::LeftButton);
    settle();
    EXPECT_EQ(harness.register_.host.count(row.command), row.enabled ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, ScannerStripTable,
    ::testing::Values(
        StripCase{"Ready", "ready", false, false, {}, {}, false, ""},
        StripCase{"PermissionRequired", "permission_required", false, true,
                  TextKey::scannerPermission, TextKey::enableScanner, true,
                  "request_scanner_access"},
        StripCase{"PermissionRequiredDuringASale", "permission_required", true, true,
                  TextKey::scannerPermission, TextKey::enableScanner, true,
                  "request_scanner_access"},
        StripCase{"RestartRequired", "restart_required", false, true, TextKey::scannerRestart,
                  TextKey::restartScanner, true, "restart_revodivi"},
        StripCase{"RestartRequiredDuringASale", "restart_required", true, true,
                  TextKey::scannerRestartAfterSale, TextKey::restartScanner, false,
                  "restart_revodivi"},
        StripCase{"Unavailable", "unavailable", false, true, TextKey::scannerUnavailable,
                  TextKey::retryScanner, true, "request_scanner_access"},
        StripCase{"AnUnknownWord", "sleeping", false, true, TextKey::scannerUnavailable,
                  TextKey::retryScanner, true, "request_scanner_access"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ScannerStripPill, CountsTheSalesWaitingToSyncInAsciiDigits) {
    for (const Locale locale : {Locale::En, Locale::Ar}) {
        SaleHarness harness(locale, "unavailable");
        auto* pill = harness.find<QLabel>("pendingPill");
        EXPECT_FALSE(pill->isVisible());
        // A sale queued offline waits in the queue.
        harness.register_.reachability.setOnline(false);
        settle();
        QCoro::waitFor(harness.controller().entries().dispatch("+972501234567", /*typed=*/true));
        harness.scan(kBread);
        QCoro::waitFor(harness.controller().sale().checkout());
        settle();
        ASSERT_EQ(harness.controller().state().queueCount, 1);
        EXPECT_TRUE(pill->isVisible());
        EXPECT_EQ(pill->text(), pendingCount(locale, 1));
        EXPECT_TRUE(pill->text().contains(u'1'));
    }
}

} // namespace
} // namespace revodivi::ui::testing
