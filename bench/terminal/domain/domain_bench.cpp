// Costs of the domain rules that run on every redraw or keystroke. Run the
// formatter pair in one invocation and compare them side by side.
#include "terminal/domain/currency_formatter.h"
#include "terminal/domain/money_format.h"
#include "terminal/domain/money_parse.h"
#include "terminal/domain/points.h"
#include "terminal/domain/redemption.h"
#include "terminal/domain/scan_buffer.h"
#include "terminal/domain/timestamp.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace revodivi::domain {
namespace {

const char* localeOf(const benchmark::State& state) {
    return state.range(0) == 0 ? "en" : "ar";
}

void formatMoneyCached(benchmark::State& state) {
    const char* locale = localeOf(state);
    benchmark::DoNotOptimize(formatMoney(123456, "USD", locale));
    std::int64_t amount = 123456;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatMoney(static_cast<double>(amount++), "USD", locale));
    }
}
BENCHMARK(formatMoneyCached)->Arg(0)->Arg(1);

void formatMoneyBuildingFormatter(benchmark::State& state) {
    const char* locale = localeOf(state);
    std::int64_t amount = 123456;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CurrencyFormatter::create(locale, "USD").format(amount++));
    }
}
BENCHMARK(formatMoneyBuildingFormatter)->Arg(0)->Arg(1);

void feedScanKeyBurst(benchmark::State& state) {
    // A 13-digit barcode and Enter, 5 ms apart, over and over.
    const std::vector<std::string> keys{"4", "0", "0", "6", "3", "8", "1",
                                        "3", "3", "3", "9", "3", "1", "Enter"};
    ScanBuffer buffer;
    std::int64_t now = 0;
    std::size_t scans = 0;
    for (auto _ : state) {
        for (const std::string& key : keys) {
            ScanStep step =
                feedScanKey(std::move(buffer), key, std::chrono::milliseconds(now += 5));
            buffer = std::move(step.buffer);
            scans += step.scan ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(scans);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
    state.counters["ns_per_key"] =
        benchmark::Counter(static_cast<double>(state.iterations() * keys.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(feedScanKeyBurst);

void feedScanKeyFullBuffer(benchmark::State& state) {
    // Keys arriving while the buffer is already at its 128-character limit.
    ScanBuffer buffer{std::string(128, 'A'), std::chrono::milliseconds(0)};
    std::int64_t now = 0;
    for (auto _ : state) {
        ScanStep step = feedScanKey(std::move(buffer), "B", std::chrono::milliseconds(now += 1));
        buffer = std::move(step.buffer);
    }
    benchmark::DoNotOptimize(buffer);
}
BENCHMARK(feedScanKeyFullBuffer);

void computeAwardPointsInBonusWindow(benchmark::State& state) {
    LoyaltyRule rule{"USD", 2, true, 1.5, 500, 1000, 3, 1.25, "2024-03-01", "2024-03-31"};
    const auto now =
        std::chrono::system_clock::time_point(*parseIsoTimestamp("2024-03-11T12:00:00Z"));
    double total = 123456;
    for (auto _ : state) {
        benchmark::DoNotOptimize(computeAwardPoints(total, rule, now));
        total += 1;
    }
}
BENCHMARK(computeAwardPointsInBonusWindow);

void quoteRedemptionTypedDiscount(benchmark::State& state) {
    const std::optional<Customer> customer = Customer{
        "c-1", "VT-AB12CD", "Rana", "+962*****567", 100000, "USD", 3, 2, 1.25, 50.5, std::nullopt};
    const auto now =
        std::chrono::system_clock::time_point(*parseIsoTimestamp("2024-05-01T12:00:00Z"));
    double discount = 500;
    for (auto _ : state) {
        benchmark::DoNotOptimize(quoteRedemption(customer, 10000, discount, false, now));
        discount = discount >= 5000 ? 500 : discount + 1;
    }
}
BENCHMARK(quoteRedemptionTypedDiscount);

void quoteRedemptionReservation(benchmark::State& state) {
    const std::optional<Customer> customer =
        Customer{"c-1",
                 "VT-AB12CD",
                 "Rana",
                 "+962*****567",
                 100000,
                 "USD",
                 3,
                 2,
                 1.25,
                 50.5,
                 PendingRedemption{"r-1", "USD", 700, 1050, "2024-05-01T12:30:00.000000+00:00"}};
    const auto now =
        std::chrono::system_clock::time_point(*parseIsoTimestamp("2024-05-01T12:00:00Z"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(quoteRedemption(customer, 10000, 700, true, now));
    }
}
BENCHMARK(quoteRedemptionReservation);

void parseMoneyArabic(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseMoney(" \u0661\u0662\u0663\u066B\u0664\u0665 ", "USD"));
    }
}
BENCHMARK(parseMoneyArabic);

} // namespace
} // namespace revodivi::domain

BENCHMARK_MAIN();
