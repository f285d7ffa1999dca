#include "terminal/ui/text/update_texts.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace revodivi::ui::testing {
namespace {

using updates::UpdateState;

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

const char* localeName(Locale locale) {
    return locale == Locale::Ar ? "ar" : "en";
}

// The compact bar's and the edge tab's update texts.

struct ControlsCase {
    UpdateState state;
    Locale locale;
    std::optional<QString> ready;
    QString edgeLabel;
    QString edgeToolTip;
};

void PrintTo(const ControlsCase& row, std::ostream* out) {
    *out << localeName(row.locale) << ' ' << row.edgeToolTip.toStdString();
}

class UpdateControls : public ::testing::TestWithParam<ControlsCase> {};

TEST_P(UpdateControls, NameTheReadyVersionOnlyWhenReady) {
    const ControlsCase& row = GetParam();
    EXPECT_EQ(readyText(row.state, row.locale), row.ready);
    EXPECT_EQ(showsUpdateDot(row.state), row.ready.has_value());
    EXPECT_EQ(edgeTabLabel(row.state, row.locale), row.edgeLabel);
    EXPECT_EQ(edgeTabToolTip(row.state, row.locale), row.edgeToolTip);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateControls,
    ::testing::Values(
        ControlsCase{UpdateState::ready("0.3.19"), Locale::En,
                     u8("Revodivi update 0.3.19 is ready"),
                     u8("Expand terminal · Revodivi update 0.3.19 is ready"),
                     u8("Revodivi update 0.3.19 is ready")},
        ControlsCase{UpdateState::ready("0.3.19"), Locale::Ar,
                     u8("تحديث الطرفية 0.3.19 جاهز"),
                     u8("توسيع الطرفية · تحديث الطرفية 0.3.19 جاهز"),
                     u8("تحديث الطرفية 0.3.19 جاهز")},
        ControlsCase{UpdateState::downloading("0.3.19", 50), Locale::En, std::nullopt,
                     u8("Expand terminal"), u8("Expand terminal")},
        ControlsCase{UpdateState::installing("0.3.19"), Locale::Ar, std::nullopt,
                     u8("توسيع الطرفية"), u8("توسيع الطرفية")},
        ControlsCase{UpdateState::idle(), Locale::En, std::nullopt,
                     u8("Expand terminal"), u8("Expand terminal")}),
    [](const auto& row) {
        return std::to_string(row.index) + "_" + localeName(row.param.locale);
    });
// clang-format on

} // namespace
} // namespace revodivi::ui::testing
