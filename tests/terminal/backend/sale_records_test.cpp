#include "terminal/backend/sale_records.h"

#include <gtest/gtest.h>

#include <optional>

namespace revodivi::backend {
namespace {

struct SaleResultCase {
    const char* name;
    domain::Json answer;
    std::optional<JsonNumber> points;
};

class SaleResultReading : public ::testing::TestWithParam<SaleResultCase> {};

TEST_P(SaleResultReading, OnlyWholeSafePointsAreAResult) {
    const std::optional<SaleResult> result = readSaleResult(GetParam().answer);
    ASSERT_EQ(result.has_value(), GetParam().points.has_value());
    if (result) {
        EXPECT_EQ(result->points, *GetParam().points);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaleResultReading,
    ::testing::Values(
        SaleResultCase{"Whole", {{"status", "processed"}, {"points", 142}}, 142},
        SaleResultCase{"Absent", {{"status", "processed"}}, 0},
        SaleResultCase{"Null", {{"status", "processed"}, {"points", nullptr}}, 0},
        SaleResultCase{
            "Largest", {{"status", "processed"}, {"points", 9007199254740991}}, 9007199254740991},
        SaleResultCase{"Fraction", {{"status", "processed"}, {"points", 1.5}}, std::nullopt},
        SaleResultCase{"OutOfRange", {{"status", "processed"}, {"points", 1e300}}, std::nullopt},
        SaleResultCase{
            "Unsafe", {{"status", "processed"}, {"points", 9007199254740992.0}}, std::nullopt},
        SaleResultCase{"Text", {{"status", "processed"}, {"points", "142"}}, std::nullopt},
        SaleResultCase{"RedeemedFraction",
                       {{"status", "processed"}, {"points", 0}, {"redeemed_points", 0.25}},
                       std::nullopt},
        SaleResultCase{"NotAnObject", domain::Json::array(), std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace revodivi::backend
