#include "server/admin/sale_commands.h"

#include "server/admin/rule_terms.h"
#include "server/admin/text_table.h"
#include "server/admin/values.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>

namespace revodivi::admin {

namespace {

std::string today() {
    const std::chrono::year_month_day day(
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

std::string orDash(const std::string& text) {
    return text.empty() ? "-" : text;
}

Outcome listSales(Session& session) {
    auto day = parseDate(session.options.value("day").value_or(today()));
    if (!day)
        return refuse("--day " + day.error());
    const Merchant& merchant = session.shop();
    auto rows = session.db.query(
        "SELECT s.id, to_char(s.occurred_at, 'HH24:MI:SS'), d.label, "
        "coalesce(c.member_code, s.customer_ref), s.total_minor, s.discount_minor, "
        "s.awarded_points, s.redeemed_points, s.status "
        "FROM revodivi.sales s JOIN revodivi.devices d ON d.id = s.device_id "
        "LEFT JOIN revodivi.customers c ON c.id = s.customer_id "
        "WHERE s.merchant_id = $1::uuid "
        "  AND s.occurred_at >= ($2::date)::timestamp AT TIME ZONE 'UTC' "
        "  AND s.occurred_at < ($2::date + 1)::timestamp AT TIME ZONE 'UTC' "
        "ORDER BY s.occurred_at, s.id",
        {merchant.id, *day});
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->empty()) {
        session.out << "no sales on " << *day << " (UTC)\n";
        return {};
    }
    TextTable table({"id", "time (UTC)", "register", "customer", "total", "discount", "points",
                     "redeemed", "status"});
    long long reversed = 0;
    long long total = 0;
    long long discount = 0;
    long long awarded = 0;
    long long redeemed = 0;
    for (std::size_t row = 0; row < rows->size(); ++row) {
        const Rows& r = *rows;
        table.add({r.text(row, 0), r.text(row, 1), r.text(row, 2), orDash(r.text(row, 3)),
                   formatAmount(r.number(row, 4), merchant.minorDigits),
                   formatAmount(r.number(row, 5), merchant.minorDigits), r.text(row, 6),
                   r.text(row, 7), r.text(row, 8)});
        if (r.text(row, 8) == "reversed") {
            ++reversed;
            continue;
        }
        total += r.number(row, 4);
        discount += r.number(row, 5);
        awarded += r.number(row, 6);
        redeemed += r.number(row, 7);
    }
    table.print(session.out);
    session.out << rows->size() << (rows->size() == 1 ? " sale" : " sales") << " on " << *day
                << " (UTC), " << reversed << " reversed; without those: total "
                << merchant.money(total) << ", discounts " << merchant.money(discount) << ", "
                << awarded << " points awarded, " << redeemed << " redeemed\n";
    return {};
}

Outcome showSale(Session& session) {
    auto id = parseUuid(session.options.positionals().front());
    if (!id)
        return refuse("ID " + id.error());
    const Merchant& merchant = session.shop();
    Database& db = session.db;
    auto rows = db.query(
        "SELECT s.status, to_char(s.occurred_at, 'YYYY-MM-DD HH24:MI:SS'), "
        "to_char(s.created_at, 'YYYY-MM-DD HH24:MI:SS'), d.label, "
        "coalesce(c.member_code || ' ' || c.name, ''), s.customer_ref, s.total_minor, "
        "s.discount_minor, s.awarded_points, s.redeemed_points, s.rule_version, "
        "to_char(s.reversed_at, 'YYYY-MM-DD HH24:MI:SS'), coalesce(s.reversal_reason, ''), "
        "s.reversal_shortfall, coalesce(rd.label, 'the back office'), s.line_items::text "
        "FROM revodivi.sales s JOIN revodivi.devices d ON d.id = s.device_id "
        "LEFT JOIN revodivi.customers c ON c.id = s.customer_id "
        "LEFT JOIN revodivi.devices rd ON rd.id = s.reversed_by_device "
        "WHERE s.id = $1::uuid AND s.merchant_id = $2::uuid",
        {*id, merchant.id});
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->empty())
        return refuse("no sale of " + merchant.name + " has the id " + *id);
    const Rows& s = *rows;
    std::string customer = s.text(0, 4);
    if (customer.empty())
        customer = s.text(0, 5).empty() ? "none" : s.text(0, 5) + " (not a member)";
    std::vector<std::pair<std::string, std::string>> fields{
        {"sale", *id},
        {"status", s.text(0, 0)},
        {"made", s.text(0, 1) + " UTC at " + s.text(0, 3) + " (recorded " + s.text(0, 2) + " UTC)"},
        {"customer", customer},
        {"total", merchant.money(s.number(0, 6))},
        {"discount", merchant.money(s.number(0, 7))},
        {"points", std::to_string(s.number(0, 8)) + " awarded, " + std::to_string(s.number(0, 9)) +
                       " redeemed"}};
    if (!s.isNull(0, 10)) {
        auto rule = db.query(
            "SELECT enabled, trim_scale(points_per_currency_unit)::text, min_spend_minor, "
            "max_points_per_transaction, bonus_enabled, trim_scale(bonus_multiplier)::text, "
            "to_char(bonus_start_date, 'YYYY-MM-DD'), to_char(bonus_end_date, 'YYYY-MM-DD') "
            "FROM revodivi.loyalty_rule_versions WHERE merchant_id = $1::uuid AND version = $2",
            {merchant.id, s.text(0, 10)});
        if (!rule)
            return std::unexpected(rule.error());
        std::string text = "version " + s.text(0, 10);
        if (!rule->empty()) {
            LoyaltyRule terms{.enabled = rule->flag(0, 0),
                              .pointsPerUnit = rule->text(0, 1),
                              .minSpendMinor = rule->number(0, 2),
                              .maxPoints = rule->number(0, 3),
                              .bonusEnabled = rule->flag(0, 4),
                              .bonusMultiplier = rule->text(0, 5)};
            if (!rule->isNull(0, 6))
                terms.bonusFrom = rule->text(0, 6);
            if (!rule->isNull(0, 7))
                terms.bonusTo = rule->text(0, 7);
            text += ": " + describeRule(terms, merchant);
        }
        fields.emplace_back("rule", text);
    }
    if (s.text(0, 0) == "reversed") {
        fields.emplace_back("reversed", s.text(0, 11) + " UTC by " + s.text(0, 14) + ": " +
                                            inQuotes(s.text(0, 12)));
        if (s.number(0, 13) > 0)
            fields.emplace_back("shortfall", s.text(0, 13) +
                                                 " awarded points were spent already and "
                                                 "could not be taken back");
    }
    printFields(session.out, fields);

    const nlohmann::json lines = nlohmann::json::parse(s.text(0, 15), nullptr, false);
    TextTable table({"  qty", "item", "barcode", "unit price", "amount"});
    for (const nlohmann::json& line : lines.is_array() ? lines : nlohmann::json::array()) {
        const long long quantity = line.value("quantity", 0LL);
        const long long price = line.value("unit_price_minor", 0LL);
        const nlohmann::json barcode = line.value("barcode", nlohmann::json());
        table.add({"  " + std::to_string(quantity), line.value("name", std::string()),
                   barcode.is_string() ? barcode.get<std::string>() : "-",
                   formatAmount(price, merchant.minorDigits),
                   formatAmount(quantity * price, merchant.minorDigits)});
    }
    session.out << "lines:\n";
    table.print(session.out);
    return {};
}

Outcome reverseSale(Session& session) {
    auto id = parseUuid(session.options.positionals().front());
    if (!id)
        return refuse("ID " + id.error());
    const std::string reason(trimmed(*session.options.value("reason")));
    if (codePoints(reason) < 3 || codePoints(reason) > 240 || hasControlCharacter(reason))
        return refuse("--reason must be 3 to 240 characters of one line");
    const Merchant& merchant = session.shop();
    Database& db = session.db;
    std::string before;
    std::optional<Rows> after;
    Outcome written = db.transaction([&]() -> Outcome {
        auto current = db.query("SELECT status FROM revodivi.sales "
                                "WHERE id = $1::uuid AND merchant_id = $2::uuid FOR UPDATE",
                                {*id, merchant.id});
        if (!current)
            return std::unexpected(current.error());
        if (current->empty())
            return refuse("no sale of " + merchant.name + " has the id " + *id);
        before = current->text(0, 0);
        // The register's reversal procedure does the same through this
        // function, so wallets change alike whoever reverses.
        auto reversed = db.query(
            "SELECT r.awarded_points, r.redeemed_points, r.reversal_shortfall, "
            "coalesce(c.member_code, ''), to_char(r.reversed_at, 'YYYY-MM-DD HH24:MI:SS'), "
            "r.reversal_reason "
            "FROM revodivi.reverse_sale($1::uuid, $2, $3, NULL) r "
            "LEFT JOIN revodivi.customers c ON c.id = r.customer_id",
            {merchant.id, *id, reason});
        if (!reversed)
            return std::unexpected(reversed.error());
        after = std::move(*reversed);
        return {};
    });
    if (!written)
        return written;
    const Rows& r = *after;
    if (before == "reversed") {
        session.out << "sale " << *id << " was reversed already, at " << r.text(0, 4)
                    << " UTC: " << inQuotes(r.text(0, 5)) << '\n';
        return {};
    }
    const long long taken = r.number(0, 0) - r.number(0, 2);
    session.out << "sale " << *id << " reversed";
    if (!r.text(0, 3).empty())
        session.out << ": " << r.text(0, 3) << " loses " << taken << " points, gets "
                    << r.number(0, 1) << " back";
    if (r.number(0, 2) > 0)
        session.out << "; " << r.number(0, 2) << " awarded points were spent already";
    session.out << '\n';
    return {};
}

} // namespace

std::vector<Verb> saleVerbs() {
    return {
        {.noun = "sale",
         .name = "list",
         .summary = "List the sales made on one UTC day",
         .options = {{"day", "DATE", "YYYY-MM-DD, the day the sales were made (default today)"}},
         .run = listSales},
        {.noun = "sale",
         .name = "show",
         .summary = "Show a sale: its lines, points and reversal",
         .positionals = {{"ID", "the sale's id (see sale list)"}},
         .run = showSale},
        {.noun = "sale",
         .name = "reverse",
         .summary = "Reverse a sale: its points go back as with a register's reversal",
         .details = "Awarded points are taken back and redeemed points given back, once;\n"
                    "points spent since cannot be taken and are noted as a shortfall.",
         .options = {{"reason", "TEXT", "why (3 to 240 characters)", true}},
         .positionals = {{"ID", "the sale's id"}},
         .run = reverseSale},
    };
}

} // namespace revodivi::admin
