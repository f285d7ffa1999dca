#include "shop_fixture.h"

#include "gateway_transport.h"

#include <map>
#include <memory>
#include <tuple>

namespace revodivi::bench {

namespace {

using Json = nlohmann::ordered_json;

struct Result {
    PGresult* result;
    explicit Result(PGresult* r)
        : result(r) {}
    ~Result() { PQclear(result); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    [[nodiscard]] bool ok() const {
        const auto status = PQresultStatus(result);
        return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
    }
    [[nodiscard]] int rows() const { return PQntuples(result); }
    [[nodiscard]] std::string text(int row, int column) const {
        return PQgetvalue(result, row, column);
    }
    [[nodiscard]] std::int64_t number(int row, int column) const {
        return std::stoll(PQgetvalue(result, row, column));
    }
    [[nodiscard]] std::string error() const { return PQresultErrorMessage(result); }
};

// The shop in SQL: merchant m gets 1, 1.5 or 2 points a unit (halves 2 + m % 3),
// double points today on even merchants, a cap of 300 to 450 points.
constexpr const char* kShopSql = R"sql(
BEGIN;
CREATE TEMPORARY TABLE load_merchants ON COMMIT DROP AS
SELECT m, md5('load-merchant-' || m)::uuid AS id FROM generate_series(0, 19) AS m;
INSERT INTO revodivi.merchants (id, name, currency, offer_checks_per_minute)
SELECT id, 'Load Market ' || lpad(m::text, 2, '0'), 'USD', 1000000 FROM load_merchants;
INSERT INTO revodivi.loyalty_rules (
    merchant_id, enabled, points_per_currency_unit, min_spend_minor, max_points_per_transaction,
    bonus_enabled, bonus_multiplier, bonus_start_date, bonus_end_date)
SELECT id, true, (2 + m % 3) / 2.0, 100, 300 + 50 * (m % 4), m % 2 = 0, CASE WHEN m % 2 = 0 THEN 2 ELSE 1 END,
       (now() AT TIME ZONE 'UTC')::date - 2, (now() AT TIME ZONE 'UTC')::date + 14
  FROM load_merchants;
INSERT INTO revodivi.redemption_settings (
    merchant_id, enabled, redemption_points, redemption_value_minor, min_redeem_minor, max_redeem_minor,
    max_transaction_share_bps, daily_limit_minor)
SELECT id, true, 100, 100, 100, 5000, 5000, 0 FROM load_merchants;
INSERT INTO revodivi.products (id, merchant_id, barcode, name, price_minor)
SELECT md5('load-product-' || m || '-' || p)::uuid, id, '29' || lpad(m::text, 2, '0') || lpad(p::text, 8, '0'),
       'Load item ' || m || '-' || p, 200 + (m * 37 + p * 53) % 4800
  FROM load_merchants, generate_series(0, 39) AS p;
INSERT INTO revodivi.customers (id, member_code, name, phone_e164, phone_verified)
SELECT md5('load-customer-' || m || '-' || c)::uuid, 'VT-L' || chr(65 + m) || lpad(c::text, 4, '0'),
       'Load Shopper ' || lpad(m::text, 2, '0') || '-' || lpad(c::text, 3, '0'),
       '+97256' || lpad(m::text, 2, '0') || lpad(c::text, 5, '0'), true
  FROM load_merchants, generate_series(0, 49) AS c;
INSERT INTO revodivi.wallets (customer_id, merchant_id, balance)
SELECT md5('load-customer-' || m || '-' || c)::uuid, id, 1000000
  FROM load_merchants, generate_series(0, 49) AS c;
COMMIT;
)sql";

} // namespace

std::expected<ShopPlan, std::string> ShopFixture::create(PGconn* superuser, int registers,
                                                         EventLoop& loop, sockaddr_in gateway,
                                                         const std::string& anonKey) {
    if (const Result made(PQexec(superuser, kShopSql)); !made.ok()) {
        return std::unexpected("the shop could not be made: " + made.error());
    }
    ShopPlan plan;
    plan.startingBalance = kStartingBalance;
    const Result merchants(PQexec(superuser, R"sql(
        SELECT m, md5('load-merchant-' || m)::uuid, (2 + m % 3), CASE WHEN m % 2 = 0 THEN 2 ELSE 1 END,
               300 + 50 * (m % 4)
          FROM generate_series(0, 19) AS m ORDER BY m)sql"));
    for (int row = 0; row < merchants.rows(); ++row) {
        PlanMerchant merchant;
        merchant.id = merchants.text(row, 1);
        merchant.rule = LoyaltyRule{.pointsPerUnitHalves = merchants.number(row, 2),
                                    .bonusMultiplier = merchants.number(row, 3),
                                    .minSpendMinor = 100,
                                    .maxPoints = merchants.number(row, 4)};
        plan.merchants.push_back(std::move(merchant));
    }
    const Result customers(PQexec(superuser, R"sql(
        SELECT m.m, c.id, c.member_code, c.phone_e164, c.name
          FROM generate_series(0, 19) AS m(m)
          JOIN revodivi.wallets w ON w.merchant_id = md5('load-merchant-' || m.m)::uuid
          JOIN revodivi.customers c ON c.id = w.customer_id ORDER BY m.m, c.member_code)sql"));
    for (int row = 0; row < customers.rows(); ++row) {
        plan.merchants[static_cast<std::size_t>(customers.number(row, 0))].customers.push_back(
            PlanCustomer{customers.text(row, 1), customers.text(row, 2), customers.text(row, 3),
                         customers.text(row, 4)});
    }
    const Result products(PQexec(superuser, R"sql(
        SELECT m.m, p.id, p.barcode, p.name, p.price_minor
          FROM generate_series(0, 19) AS m(m)
          JOIN revodivi.products p ON p.merchant_id = md5('load-merchant-' || m.m)::uuid
         ORDER BY m.m, p.barcode)sql"));
    for (int row = 0; row < products.rows(); ++row) {
        plan.merchants[static_cast<std::size_t>(products.number(row, 0))].products.push_back(
            PlanProduct{products.text(row, 1), products.text(row, 2), products.text(row, 3),
                        products.number(row, 4)});
    }

    // Register r belongs to merchant r % 20 and confirms an offer of its own,
    // 10% off for one of the merchant's customers, as often as it likes.
    const std::string count = std::to_string(registers);
    const char* values[] = {count.c_str()};
    const Result codes(PQexecParams(superuser, R"sql(
        WITH offers AS (
            INSERT INTO revodivi.offers (merchant_id, customer_id, code, currency, kind, validation_mode,
                   percentage_bps, title, starts_at, expires_at, single_use)
            SELECT md5('load-merchant-' || r % 20)::uuid, md5('load-customer-' || r % 20 || '-' || r % 50)::uuid,
                   'VTO-' || md5('load-offer-' || r), 'USD', 'percentage', 'cashier', 1000,
                   '10% off at register ' || r, now() - interval '1 hour', now() + interval '1 day', false
              FROM generate_series(0, $1::int - 1) AS r
            RETURNING code)
        SELECT r, revodivi.create_pair_code(md5('load-merchant-' || r % 20)::uuid,
                                            'Load register ' || lpad(r::text, 3, '0'), interval '1 hour'),
               'VTO-' || md5('load-offer-' || r), (SELECT count(*) FROM offers)
          FROM generate_series(0, $1::int - 1) AS r ORDER BY r)sql",
                                    1, nullptr, values, nullptr, nullptr, 0));
    if (!codes.ok() || codes.rows() != registers) {
        return std::unexpected("the registers' offers and pair codes: " + codes.error());
    }

    plan.registers.resize(static_cast<std::size_t>(registers));
    std::vector<std::unique_ptr<GatewayTransport>> transports;
    int answered = 0;
    std::string failure;
    for (int r = 0; r < registers; ++r) {
        PlanRegister& device = plan.registers[static_cast<std::size_t>(r)];
        device.merchant = r % kMerchants;
        device.offerCode = codes.text(r, 2);
        transports.push_back(std::make_unique<GatewayTransport>(loop, gateway, anonKey));
        ProcedureCall pair{"pair_universal_pos_device"};
        pair.arguments["p_pair_code"] = codes.text(r, 1);
        pair.arguments["p_platform"] = "linux";
        transports.back()->call(pair, [&, r](CallAnswer answer) {
            ++answered;
            const Json paired = Json::parse(answer.body, nullptr, false);
            if (answer.kind != CallAnswer::Kind::Done || !paired.is_object()) {
                failure = "pairing register " + std::to_string(r) + ": " + answer.body;
                return;
            }
            PlanRegister& target = plan.registers[static_cast<std::size_t>(r)];
            target.deviceId = paired.value("device_id", "");
            target.deviceToken = paired.value("device_token", "");
        });
    }
    loop.runUntil([&] { return answered == registers; }, Clock::now() + std::chrono::seconds(60));
    if (answered != registers) {
        return std::unexpected("pairing did not finish");
    }
    if (!failure.empty()) {
        return std::unexpected(failure);
    }
    return plan;
}

std::vector<CheckResult> ShopFixture::check(PGconn* superuser, const ShopPlan& plan,
                                            const Ledger& ledger) {
    std::vector<CheckResult> results;
    const Result sales(PQexec(superuser, R"sql(
        SELECT s.idempotency_key, s.id, s.status, s.awarded_points, s.redeemed_points,
               s.total_minor, s.discount_minor, coalesce(c.member_code, ''), s.reversal_shortfall
          FROM revodivi.sales s
          JOIN revodivi.devices d ON d.id = s.device_id
          LEFT JOIN revodivi.customers c ON c.id = s.customer_id
         WHERE d.label LIKE 'Load register %')sql"));
    CheckResult once{"every sale recorded exactly once, with the rule's points"};
    CheckResult unsold{"nothing recorded that no register sold"};
    std::map<std::string, int> seen;
    for (int row = 0; row < sales.rows(); ++row) {
        const std::string key = sales.text(row, 0);
        ++seen[key];
        const auto found = ledger.sales.find(key);
        if (found == ledger.sales.end()) {
            unsold.problems.push_back("sale " + key + " recorded, never sold");
            continue;
        }
        const SaleEntry& sale = found->second;
        const PlanMerchant& merchant = plan.merchants[static_cast<std::size_t>(sale.merchant)];
        const std::string status = sale.reversed        ? "reversed"
                                   : sale.discountMinor ? "redeemed"
                                   : sale.awarded > 0   ? "processed"
                                                        : "recorded";
        const auto wanted = std::tuple(
            sale.saleId, status, sale.awarded, sale.redeemed, sale.totalMinor, sale.discountMinor,
            merchant.customers[static_cast<std::size_t>(sale.customer)].code, std::int64_t{0});
        const auto recorded = std::tuple(
            sales.text(row, 1), sales.text(row, 2), sales.number(row, 3), sales.number(row, 4),
            sales.number(row, 5), sales.number(row, 6), sales.text(row, 7), sales.number(row, 8));
        if (wanted != recorded) {
            std::string problem = "sale " + key;
            problem += " recorded as " + sales.text(row, 2);
            problem += " with " + sales.text(row, 3);
            problem += " points, the rule gives " + std::to_string(sale.awarded);
            problem += " (" + status + ")";
            once.problems.push_back(std::move(problem));
        }
    }
    for (const auto& [key, sale] : ledger.sales) {
        const int times = seen.contains(key) ? seen[key] : 0;
        if (times != 1) {
            once.problems.push_back("sale " + key + " recorded " + std::to_string(times) +
                                    " times");
        }
    }
    once.checked = ledger.sales.size();
    unsold.checked = static_cast<std::size_t>(sales.rows());
    results.push_back(std::move(once));
    results.push_back(std::move(unsold));

    CheckResult wallets{"every wallet equals its start plus awards less redemptions"};
    std::map<std::string, std::int64_t> expected;
    for (const PlanMerchant& merchant : plan.merchants) {
        for (const PlanCustomer& customer : merchant.customers) {
            expected[customer.code] = plan.startingBalance;
        }
    }
    for (const auto& [key, sale] : ledger.sales) {
        if (!sale.reversed) {
            const PlanMerchant& merchant = plan.merchants[static_cast<std::size_t>(sale.merchant)];
            expected[merchant.customers[static_cast<std::size_t>(sale.customer)].code] +=
                sale.awarded - sale.redeemed;
        }
    }
    const Result balances(PQexec(superuser, R"sql(
        SELECT c.member_code, w.balance FROM revodivi.wallets w
          JOIN revodivi.customers c ON c.id = w.customer_id
          JOIN revodivi.merchants m ON m.id = w.merchant_id
         WHERE m.name LIKE 'Load Market %')sql"));
    for (int row = 0; row < balances.rows(); ++row) {
        const std::string code = balances.text(row, 0);
        if (expected[code] != balances.number(row, 1)) {
            wallets.problems.push_back(code + " holds " + balances.text(row, 1) +
                                       ", the rule gives " + std::to_string(expected[code]));
        }
    }
    wallets.checked = static_cast<std::size_t>(balances.rows());
    if (wallets.checked != expected.size()) {
        wallets.problems.push_back(std::to_string(wallets.checked) + " wallets for " +
                                   std::to_string(expected.size()) + " customers");
    }
    results.push_back(std::move(wallets));

    CheckResult offers{"every offer confirmation recorded once"};
    const Result confirmations(PQexec(superuser, R"sql(
        SELECT o.idempotency_key FROM revodivi.offer_confirmations o
          JOIN revodivi.devices d ON d.id = o.device_id WHERE d.label LIKE 'Load register %')sql"));
    std::set<std::string> confirmed;
    for (int row = 0; row < confirmations.rows(); ++row) {
        confirmed.insert(confirmations.text(row, 0));
    }
    for (const std::string& key : ledger.offerConfirmations) {
        if (!confirmed.contains(key)) {
            offers.problems.push_back("confirmation " + key + " missing");
        }
    }
    for (const std::string& key : confirmed) {
        if (!ledger.offerConfirmations.contains(key)) {
            offers.problems.push_back("confirmation " + key + " recorded, never confirmed");
        }
    }
    offers.checked = ledger.offerConfirmations.size();
    results.push_back(std::move(offers));
    return results;
}

} // namespace revodivi::bench
