#include "server/admin/offer_commands.h"

#include "server/admin/catalogue_file.h"
#include "server/admin/text_table.h"
#include "server/admin/values.h"

#include <nlohmann/json.hpp>

namespace revodivi::admin {

namespace {

constexpr std::int64_t kMaximumOfferAmount = 99999999;

/// The saving an offer gives, in words.
std::string saving(const Merchant& merchant, const std::string& kind, const Rows& rows,
                   std::size_t row, std::size_t bpsColumn, std::size_t amountColumn) {
    if (kind == "percentage")
        return formatPercent(rows.number(row, bpsColumn)) + "% off";
    if (kind == "fixed")
        return merchant.money(rows.number(row, amountColumn)) + " off";
    return "second item free";
}

std::string checkDescription(std::string_view text) {
    for (const char character : text) {
        if (character != '\n' && static_cast<unsigned char>(character) < 0x20U)
            return "--description holds a control character";
    }
    if (codePoints(text) > 1000)
        return "--description is longer than 1000 characters";
    return {};
}

/// The offer's settings checked before the database is asked.
struct OfferInput {
    std::string kind;
    std::string mode;
    std::optional<std::string> percentageBps;
    std::optional<std::string> amountMinor;
    std::int64_t minimumSpend = 0;
    std::int64_t maximumDiscount = 0;
    std::optional<std::string> barcode;
    std::string itemLabel;
    std::string title;
    std::string description;
    std::optional<std::string> starts;
    std::optional<std::string> expires;
    std::optional<std::string> days;
    std::int64_t uses = 1;
    std::vector<std::string> registers;
    std::optional<std::string> code;
};

std::expected<OfferInput, Failure> readOffer(const ParsedOptions& options, int minorDigits) {
    OfferInput input{.kind = *options.value("kind"), .mode = *options.value("mode")};
    if (input.kind != "percentage" && input.kind != "fixed" && input.kind != "bogo")
        return refuse("--kind " + inQuotes(input.kind) + " is not percentage, fixed or bogo");
    if (input.mode == "catalogue")
        input.mode = "catalog";
    if (input.mode != "catalog" && input.mode != "cashier")
        return refuse("--mode " + inQuotes(input.mode) + " is not catalog or cashier");
    const auto amount = [&](const char* name) -> std::expected<std::int64_t, Failure> {
        auto value = parseAmount(*options.value(name), minorDigits);
        if (!value)
            return refuse(std::string("--") + name + " " + value.error());
        return *value;
    };
    if (input.kind == "percentage") {
        if (!options.has("percent"))
            return refuse("a percentage offer needs --percent");
        auto bps = parsePercent(*options.value("percent"));
        if (!bps)
            return refuse("--percent " + bps.error());
        input.percentageBps = std::to_string(*bps);
    } else if (options.has("percent")) {
        return refuse("--percent is for percentage offers only");
    }
    if (input.kind == "fixed") {
        if (!options.has("amount"))
            return refuse("a fixed offer needs --amount");
        auto value = amount("amount");
        if (!value)
            return std::unexpected(value.error());
        if (*value < 1 || *value > kMaximumOfferAmount)
            return refuse("--amount must be above 0 and at most " +
                          formatAmount(kMaximumOfferAmount, minorDigits));
        input.amountMinor = std::to_string(*value);
    } else if (options.has("amount")) {
        return refuse("--amount is for fixed offers only");
    }
    if (input.mode == "catalog" && !options.has("product"))
        return refuse("a catalog offer needs --product BARCODE (the product it is for)");
    if (input.mode == "cashier" && options.has("product"))
        return refuse("--product is for catalog offers; a cashier offer names no product");
    input.barcode = options.value("product");
    for (const auto& [name, target] : {std::pair{"minimum-spend", &input.minimumSpend},
                                       std::pair{"maximum-discount", &input.maximumDiscount}}) {
        if (options.has(name)) {
            auto value = amount(name);
            if (!value)
                return std::unexpected(value.error());
            *target = *value;
        }
    }
    input.title = std::string(trimmed(*options.value("title")));
    if (std::string problem = checkName("--title", input.title, true); !problem.empty())
        return refuse(problem);
    input.itemLabel = std::string(trimmed(options.value("item-label").value_or("")));
    if (std::string problem = checkName("--item-label", input.itemLabel, false); !problem.empty())
        return refuse(problem);
    input.description = std::string(trimmed(options.value("description").value_or("")));
    if (std::string problem = checkDescription(input.description); !problem.empty())
        return refuse(problem);
    if (auto value = options.value("starts")) {
        auto instant = parseInstant(*value);
        if (!instant)
            return refuse("--starts " + instant.error());
        input.starts = *instant;
    }
    if (options.has("expires") == options.has("days"))
        return refuse("give --expires TIME or --days N (one of them)");
    if (auto value = options.value("expires")) {
        auto instant = parseInstant(*value);
        if (!instant)
            return refuse("--expires " + instant.error());
        input.expires = *instant;
    }
    if (auto value = options.value("days")) {
        auto days = parseWhole(*value, 1, 3650);
        if (!days)
            return refuse("--days " + days.error());
        input.days = std::to_string(*days);
    }
    if (auto value = options.value("uses")) {
        auto uses = parseWhole(*value, 0, 1000000);
        if (!uses)
            return refuse("--uses " + uses.error());
        input.uses = *uses;
    }
    for (const std::string& value : options.values("register")) {
        auto id = parseUuid(value);
        if (!id)
            return refuse("--register " + id.error());
        input.registers.push_back(*id);
    }
    input.code = options.value("code");
    return input;
}

Outcome createOffer(Session& session) {
    const Merchant& merchant = session.shop();
    auto input = readOffer(session.options, merchant.minorDigits);
    if (!input)
        return std::unexpected(input.error());
    Database& db = session.db;
    std::string code;
    std::string window;
    Outcome written = db.transaction([&]() -> Outcome {
        auto member = parseMemberCode(*session.options.value("customer"));
        if (!member)
            return refuse("--customer " + member.error());
        auto customer =
            db.query("SELECT id FROM revodivi.customers WHERE member_code = $1", {*member});
        if (!customer)
            return std::unexpected(customer.error());
        if (customer->empty())
            return refuse("no member has the code " + *member);
        std::optional<std::string> productId;
        if (input->barcode) {
            auto product = db.query("SELECT id, name FROM revodivi.products "
                                    "WHERE merchant_id = $1::uuid AND barcode = $2 AND active",
                                    {merchant.id, std::string(trimmed(*input->barcode))});
            if (!product)
                return std::unexpected(product.error());
            if (product->empty())
                return refuse("no product on sale has the barcode " +
                              inQuotes(trimmed(*input->barcode)));
            productId = product->text(0, 0);
            if (input->itemLabel.empty())
                input->itemLabel = product->text(0, 1);
        }
        if (!input->registers.empty()) {
            const nlohmann::json ids = input->registers;
            auto known = db.query(
                "SELECT r.id FROM jsonb_array_elements_text($2::jsonb) AS r(id) "
                "WHERE NOT EXISTS (SELECT 1 FROM revodivi.devices d WHERE d.id = r.id::uuid "
                "  AND d.merchant_id = $1::uuid AND d.revoked_at IS NULL)",
                {merchant.id, ids.dump()});
            if (!known)
                return std::unexpected(known.error());
            if (!known->empty())
                return refuse("register " + known->text(0, 0) +
                              " is not a paired register of this merchant");
        }
        if (input->code) {
            auto normal = db.query("SELECT revodivi.normalize_offer_code($1), "
                                   "EXISTS (SELECT 1 FROM revodivi.offers "
                                   "  WHERE code = revodivi.normalize_offer_code($1))",
                                   {*input->code});
            if (!normal)
                return std::unexpected(normal.error());
            if (normal->isNull(0, 0))
                return refuse("--code " + inQuotes(*input->code) +
                              " is not an offer code (VTO- and 8 letters or digits 2-7, or 32 "
                              "hexadecimal digits)");
            if (normal->flag(0, 1))
                return refuse("offer code " + normal->text(0, 0) + " is taken");
            code = normal->text(0, 0);
        } else {
            auto fresh = db.query("SELECT revodivi.new_offer_code()");
            if (!fresh)
                return std::unexpected(fresh.error());
            code = fresh->text(0, 0);
        }
        auto times = db.query(
            "WITH t AS (SELECT coalesce($1::timestamptz, now()) AS starts) "
            "SELECT starts, coalesce($2::timestamptz, starts + make_interval(days => "
            "$3::integer)), "
            "to_char(starts, 'YYYY-MM-DD HH24:MI:SS'), "
            "to_char(coalesce($2::timestamptz, starts + make_interval(days => $3::integer)), "
            "  'YYYY-MM-DD HH24:MI:SS'), "
            "coalesce($2::timestamptz, starts + make_interval(days => $3::integer)) > starts, "
            "coalesce($2::timestamptz, starts + make_interval(days => $3::integer)) > now() "
            "FROM t",
            {input->starts, input->expires, input->days});
        if (!times)
            return std::unexpected(times.error());
        if (!times->flag(0, 4))
            return refuse("the offer would expire (" + times->text(0, 3) +
                          " UTC) before it starts (" + times->text(0, 2) + " UTC)");
        if (!times->flag(0, 5))
            return refuse("the offer would have expired already (" + times->text(0, 3) + " UTC)");
        window = "from " + times->text(0, 2) + " to " + times->text(0, 3) + " UTC";
        const nlohmann::json registers = input->registers;
        auto inserted = db.query(
            "INSERT INTO revodivi.offers (merchant_id, customer_id, code, currency, kind, "
            "validation_mode, product_id, percentage_bps, amount_minor, minimum_spend_minor, "
            "maximum_discount_minor, qualifying_item_label, title, description, starts_at, "
            "expires_at, single_use, redemption_limit, requires_verified_phone, "
            "allowed_device_ids) "
            "VALUES ($1::uuid, $2::uuid, $3, $4, $5, $6, $7::uuid, $8::integer, $9::bigint, "
            "$10::bigint, $11::bigint, $12, $13, $14, $15::timestamptz, $16::timestamptz, "
            "$17::boolean, $18::integer, $19::boolean, "
            "CASE WHEN jsonb_array_length($20::jsonb) = 0 THEN NULL ELSE "
            "  ARRAY(SELECT jsonb_array_elements_text($20::jsonb)::uuid) END)",
            {merchant.id,
             customer->text(0, 0),
             code,
             merchant.currency,
             input->kind,
             input->mode,
             productId,
             input->percentageBps,
             input->amountMinor,
             std::to_string(input->minimumSpend),
             std::to_string(input->maximumDiscount),
             input->itemLabel,
             input->title,
             input->description,
             times->text(0, 0),
             times->text(0, 1),
             input->uses == 1 ? "true" : "false",
             std::to_string(input->uses == 1 ? 0 : input->uses),
             session.options.has("verified-phone") ? "true" : "false",
             registers.dump()});
        if (!inserted)
            return std::unexpected(inserted.error());
        return {};
    });
    if (!written)
        return written;
    session.out << code << '\n'
                << input->kind << " offer, " << input->mode << " mode, for "
                << *parseMemberCode(*session.options.value("customer")) << ", " << window << '\n';
    return {};
}

Outcome listOffers(Session& session) {
    const Merchant& merchant = session.shop();
    const bool all = session.options.has("all");
    auto rows = session.db.query(
        std::string(
            "SELECT o.code, o.kind, o.validation_mode, c.member_code, o.percentage_bps, "
            "o.amount_minor, coalesce(p.barcode, ''), o.minimum_spend_minor, "
            "to_char(o.expires_at, 'YYYY-MM-DD HH24:MI'), o.single_use, o.redemption_limit, "
            "(SELECT count(*) FROM revodivi.offer_confirmations oc "
            "  WHERE oc.offer_id = o.id AND oc.status = 'confirmed'), "
            "o.active, o.expires_at <= now(), o.starts_at > now(), o.title "
            "FROM revodivi.offers o JOIN revodivi.customers c ON c.id = o.customer_id "
            "LEFT JOIN revodivi.products p ON p.id = o.product_id "
            "WHERE o.merchant_id = $1::uuid") +
            (all ? "" : " AND o.active AND o.expires_at > now()") +
            " ORDER BY o.created_at, o.code",
        {merchant.id});
    if (!rows)
        return std::unexpected(rows.error());
    TextTable table({"code", "kind", "mode", "customer", "saving", "minimum", "expires (UTC)",
                     "uses", "status", "title"});
    for (std::size_t row = 0; row < rows->size(); ++row) {
        const Rows& r = *rows;
        const std::string kind = r.text(row, 1);
        const long long used = r.number(row, 11);
        const long long limit = r.flag(row, 9) ? 1 : r.number(row, 10);
        std::string status = "active";
        if (!r.flag(row, 12))
            status = "withdrawn";
        else if (r.flag(row, 13))
            status = "expired";
        else if (limit > 0 && used >= limit)
            status = "used";
        else if (r.flag(row, 14))
            status = "not started";
        std::string mode = r.text(row, 2);
        if (mode == "catalog")
            mode += " " + r.text(row, 6);
        table.add({r.text(row, 0), kind, mode, r.text(row, 3), saving(merchant, kind, r, row, 4, 5),
                   formatAmount(r.number(row, 7), merchant.minorDigits), r.text(row, 8),
                   std::to_string(used) + "/" + (limit > 0 ? std::to_string(limit) : "any"), status,
                   r.text(row, 15)});
    }
    if (table.empty()) {
        session.out << (all ? "no offers\n" : "no active offers (--all lists every offer)\n");
        return {};
    }
    table.print(session.out);
    return {};
}

Outcome withdrawOffer(Session& session) {
    const Merchant& merchant = session.shop();
    const std::string given = session.options.positionals().front();
    Database& db = session.db;
    std::string code;
    bool wasActive = false;
    Outcome written = db.transaction([&]() -> Outcome {
        auto rows = db.query("SELECT id, code, active FROM revodivi.offers "
                             "WHERE merchant_id = $1::uuid "
                             "  AND code = revodivi.normalize_offer_code($2) FOR UPDATE",
                             {merchant.id, given});
        if (!rows)
            return std::unexpected(rows.error());
        if (rows->empty())
            return refuse("no offer of " + merchant.name + " has the code " +
                          inQuotes(trimmed(given)));
        code = rows->text(0, 1);
        wasActive = rows->flag(0, 2);
        auto updated = db.query("UPDATE revodivi.offers SET active = false WHERE id = $1::uuid",
                                {rows->text(0, 0)});
        if (!updated)
            return std::unexpected(updated.error());
        return {};
    });
    if (!written)
        return written;
    session.out << code << (wasActive ? " withdrawn" : " was withdrawn already") << '\n';
    return {};
}

} // namespace

std::vector<Verb> offerVerbs() {
    return {
        {.noun = "offer",
         .name = "create",
         .summary = "Create a customer's offer code",
         .details = "Kinds: percentage (--percent), fixed (--amount off) and bogo (buy one, get\n"
                    "one free). Modes: catalog (the register checks the lines of --product) and\n"
                    "cashier (the cashier confirms what qualifies). Prints the new code.",
         .options = {{"customer", "CODE", "the member the offer is for", true},
                     {"kind", "KIND", "percentage, fixed or bogo", true},
                     {"mode", "MODE", "catalog or cashier", true},
                     {"title", "TEXT", "what the register shows", true},
                     {"percent", "PERCENT", "saving of a percentage offer (such as 12.5)"},
                     {"amount", "AMOUNT", "saving of a fixed offer"},
                     {"product", "BARCODE", "the product of a catalog offer"},
                     {"minimum-spend", "AMOUNT", "smallest qualifying amount (default 0)"},
                     {"maximum-discount", "AMOUNT", "largest saving; 0 for no limit (default)"},
                     {"item-label", "TEXT", "what qualifies, in words (catalog: the product)"},
                     {"description", "TEXT", "more text for the register"},
                     {"starts", "TIME", "start (YYYY-MM-DD or ISO 8601 time; default now)"},
                     {"expires", "TIME", "end (YYYY-MM-DD or ISO 8601 time)"},
                     {"days", "N", "end N days after the start, instead of --expires"},
                     {"uses", "N", "confirmations allowed; 0 for any number (default 1)"},
                     {"verified-phone", "", "only for a member with a verified phone"},
                     {"register", "ID", "only at this register", false, true},
                     {"code", "CODE", "the code to use instead of a new one"}},
         .run = createOffer},
        {.noun = "offer",
         .name = "list",
         .summary = "List the offers that can be used now",
         .options = {{"all", "", "also expired and withdrawn offers"}},
         .run = listOffers},
        {.noun = "offer",
         .name = "withdraw",
         .summary = "Withdraw an offer: registers refuse it from now on",
         .positionals = {{"CODE", "the offer code"}},
         .run = withdrawOffer},
    };
}

} // namespace revodivi::admin
