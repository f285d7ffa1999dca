#include "terminal/ui/look/application_look.h"
#include "terminal/ui/text/register_texts.h"
#include "terminal/ui/views/elided_label.h"
#include "terminal/ui/views/expanded_view.h"
#include "terminal/ui/views/register_view.h"
#include "tests/support/qstring_print.h"
#include "tests/terminal/ui/controller/register_harness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QScrollArea>

#include <functional>
#include <string>
#include <vector>

namespace revodivi::ui::testing {
namespace {

/// The register window at the default size with the whole look applied, as
/// the terminal starts, in either language.
class LocaleLayout : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(look::applyApplicationLook(look::Script::Latin)); }

    void TearDown() override {
        qApp->setStyleSheet(QString());
        QApplication::setFont(QFont());
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

struct Window {
    /// `before` prepares the fakes, `after` drives the started register.
    Window(Locale locale, const std::function<void(RegisterHarness&)>& before,
           const std::function<void(RegisterHarness&)>& after = {}) {
        register_.storeCredentials(pairedRegister());
        register_.locale.stored = QString::fromLatin1(localeWord(locale));
        if (before)
            before(register_);
        register_.start();
        if (after)
            after(register_);
        view = std::make_unique<RegisterView>(*register_.controller);
        view->resize(440, 680);
        view->show();
        settle();
    }

    QScrollArea* scroll() const {
        return view->expanded()->findChild<QScrollArea*>(QStringLiteral("scrollRegion"));
    }

    /// Whether the widget is wholly in the scrolling region's view.
    bool inView(QWidget* widget) const {
        QWidget* viewport = scroll()->viewport();
        const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        return widget->isVisibleTo(view.get()) && viewport->rect().contains(shown);
    }

    RegisterHarness register_;
    std::unique_ptr<RegisterView> view;
};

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
    data.products.push_back(
        product("p-2", "7290000000026", "Fresh milk 1L", "حليب طازج ١ لتر", 690));
    data.products.push_back(product("p-3", "7290000000033", "Arabica coffee beans 1kg",
                                    "حبوب قهوة أرابيكا ١ كغ", 8990));
    data.products.push_back(product("p-4", "7290000000040", "Hummus", "حمص", 1250));
    data.products.push_back(product("p-5", "7290000000057", "Olive oil", "زيت زيتون", 3490));
    data.products.push_back(product("p-6", "7290000000064", "Dates", "تمر", 2290));
    return data;
}

TEST_F(LocaleLayout, TheArabicRegisterShowsAsManyBasketLinesAsTheEnglishOne) {
    std::vector<int> shown;
    for (const Locale locale : {Locale::En, Locale::Ar}) {
        Window window(
            locale, [](RegisterHarness& h) { h.backend.bootstrapAnswer = grocer(); },
            [](RegisterHarness& h) {
                for (const char* code : {"7290000000019", "7290000000026", "7290000000033",
                                         "7290000000040", "7290000000057", "7290000000064"}) {
                    QCoro::waitFor(h.controller->entries().dispatch(code, /*typed=*/false));
                    settle();
                }
            });
        int rows = 0;
        for (QWidget* row :
             window.view->expanded()->findChildren<QWidget*>(QStringLiteral("basketRow")))
            rows += window.inView(row) ? 1 : 0;
        shown.push_back(rows);
    }
    EXPECT_GE(shown[0], 4);
    EXPECT_EQ(shown[1], shown[0]);
}

struct Scene {
    const char* name;
    std::function<void(RegisterHarness&)> before;
    std::function<void(RegisterHarness&)> after;
};

TEST_F(LocaleLayout, TheCustomerLookupStaysInViewInArabicWhereItDoesInEnglish) {
    const std::vector<Scene> scenes{
        {"connected", {}, {}},
        {"error message",
         {},
         [](RegisterHarness& h) { h.controller->setMessage(TextKey::storageFailed); }},
        {"status message",
         {},
         [](RegisterHarness& h) { h.controller->setMessage(TextKey::saleQueued); }},
        {"scanner strip", [](RegisterHarness& h) { h.host.scannerStatus = "unavailable"; }, {}},
        {"connection error",
         [](RegisterHarness& h) {
             h.backend.bootstrapAnswer =
                 std::unexpected(backend::BackendError{.code = "", .message = "timed out"});
         },
         [](RegisterHarness& h) { h.controller->clearMessage(); }},
    };
    for (const Scene& scene : scenes) {
        std::vector<bool> inView;
        for (const Locale locale : {Locale::En, Locale::Ar}) {
            Window window(locale, scene.before, scene.after);
            auto* lookup =
                window.view->expanded()->findChild<QWidget*>(QStringLiteral("customerLookupField"));
            ASSERT_NE(lookup, nullptr);
            inView.push_back(window.inView(lookup));
        }
        // Each of these scenes shows the field in English.
        EXPECT_TRUE(inView[0]) << scene.name;
        EXPECT_TRUE(inView[1]) << scene.name << " in Arabic";
    }
}

TEST_F(LocaleLayout, TheConnectionStripShowsItsUsualTextsWhole) {
    const std::vector<Scene> scenes{
        {"connected", {}, {}},
        {"offline",
         [](RegisterHarness& h) {
             h.catalogue.writeCatalogueCache(pairedRegister(), corner());
             h.reachability.setOnline(false);
         },
         {}},
        {"connection error",
         [](RegisterHarness& h) {
             h.backend.bootstrapAnswer =
                 std::unexpected(backend::BackendError{.code = "", .message = "timed out"});
         },
         {}},
        {"demo",
         {},
         [](RegisterHarness& h) {
             h.controller->pairing().enterDemoMode();
             settle();
         }},
    };
    for (const Scene& scene : scenes) {
        for (const Locale locale : {Locale::En, Locale::Ar}) {
            Window window(locale, scene.before, scene.after);
            for (const char* name : {"stripTitle", "stripSubtitle"}) {
                auto* label = window.view->expanded()->findChild<ElidedLabel*>(name);
                ASSERT_NE(label, nullptr);
                const qreal needed = QFontMetricsF(label->font()).horizontalAdvance(label->text());
                EXPECT_LE(needed, label->contentsRect().width())
                    << scene.name << " in " << localeWord(locale) << ": "
                    << label->text().toStdString();
                // The whole text stays reachable however narrow the window.
                EXPECT_EQ(label->accessibleName(), label->text());
            }
        }
    }
}

struct MessageStyle {
    const char* name;
    std::function<void(RegisterController&)> set;
    const char* styleClass;
};

TEST_F(LocaleLayout, FailuresAreDrawnAsErrorsAndOnlyThey) {
    const std::vector<MessageStyle> messages{
        {"connectionError", [](auto& c) { c.setMessage(TextKey::connectionError); },
         "message-error"},
        {"customerNotFound", [](auto& c) { c.setMessage(TextKey::customerNotFound); },
         "message-error"},
        {"unknownProduct", [](auto& c) { c.setMessage(TextKey::unknownProduct); }, "message-error"},
        {"offer error",
         [](auto& c) { c.setMessageText(text(c.state().locale, domain::OfferText::error)); },
         "message-error"},
        {"saleQueued", [](auto& c) { c.setMessage(TextKey::saleQueued); }, "message-status"},
        {"offer success",
         [](auto& c) { c.setMessageText(text(c.state().locale, domain::OfferText::success)); },
         "message-status"},
    };
    for (const Locale locale : {Locale::En, Locale::Ar}) {
        Window window(locale, {});
        auto* line = window.view->expanded()->findChild<QWidget*>(QStringLiteral("messageLine"));
        ASSERT_NE(line, nullptr);
        for (const MessageStyle& message : messages) {
            message.set(*window.register_.controller);
            settle();
            EXPECT_TRUE(line->isVisible()) << message.name;
            EXPECT_EQ(line->property("class").toString(), message.styleClass)
                << message.name << " in " << localeWord(locale);
        }
    }
}

} // namespace
} // namespace revodivi::ui::testing
