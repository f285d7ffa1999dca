#include "server/admin/merchant_commands.h"

#include "server/admin/catalogue_file.h"
#include "server/admin/rule_terms.h"
#include "server/admin/text_table.h"
#include "server/admin/values.h"

namespace revodivi::admin {

namespace {

/// Serialises merchant creation, so two runs cannot both find a name free.
constexpr std::string_view kNameLock = "SELECT pg_advisory_xact_lock(727002)";

std::string plural(long long count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

Outcome showMerchant(Session& session, const Merchant& merchant) {
    Database& db = session.db;
    auto rows = db.query(
        "SELECT m.active, to_char(m.created_at, 'YYYY-MM-DD HH24:MI:SS'), "
        "m.offer_checks_per_minute, "
        "(SELECT count(*) FROM revodivi.products p WHERE p.merchant_id = m.id AND p.active), "
        "(SELECT count(*) FROM revodivi.products p WHERE p.merchant_id = m.id AND NOT p.active), "
        "(SELECT count(*) FROM revodivi.wallets w WHERE w.merchant_id = m.id), "
        "(SELECT count(*) FROM revodivi.devices d "
        "  WHERE d.merchant_id = m.id AND d.revoked_at IS NULL), "
        "(SELECT count(*) FROM revodivi.devices d "
        "  WHERE d.merchant_id = m.id AND d.revoked_at IS NOT NULL), "
        "(SELECT count(*) FROM revodivi.pair_codes c WHERE c.merchant_id = m.id "
        "  AND c.used_at IS NULL AND c.expires_at > now()), "
        "(SELECT count(*) FROM revodivi.offers o WHERE o.merchant_id = m.id AND o.active "
        "  AND o.expires_at > now()) "
        "FROM revodivi.merchants m WHERE m.id = $1::uuid",
        {merchant.id});
    if (!rows)
        return std::unexpected(rows.error());
    auto rule = loadRule(db, merchant.id, false);
    if (!rule)
        return std::unexpected(rule.error());
    auto redemption = loadRedemption(db, merchant.id, false);
    if (!redemption)
        return std::unexpected(redemption.error());
    const Rows& r = *rows;
    std::vector<std::pair<std::string, std::string>> fields{
        {"id", merchant.id},
        {"name", merchant.name},
        {"currency",
         merchant.currency + " (" + std::to_string(merchant.minorDigits) + " decimals)"},
        {"active", r.flag(0, 0) ? "yes" : "no"},
        {"created", r.text(0, 1) + " UTC"},
        {"catalogue", plural(r.number(0, 3), "product", "products") + " on sale, " +
                          std::to_string(r.number(0, 4)) + " withdrawn"},
        {"customers", plural(r.number(0, 5), "wallet", "wallets")},
        {"registers", std::to_string(r.number(0, 6)) + " paired, " +
                          std::to_string(r.number(0, 7)) + " revoked; " +
                          plural(r.number(0, 8), "pair code", "pair codes") + " waiting"},
        {"offers", std::to_string(r.number(0, 9)) + " active"},
        {"offer checks", r.text(0, 2) + " a minute per register"},
        {"rule", *rule ? "version " + std::to_string((*rule)->version) + " since " +
                             (*rule)->since + " UTC: " + describeRule(**rule, merchant)
                       : "none (sales earn no points)"},
        {"redemption", describeRedemption(*redemption, merchant)}};
    printFields(session.out, fields);

    auto versions = db.query(
        "SELECT version, to_char(valid_from, 'YYYY-MM-DD HH24:MI:SS'), enabled, "
        "trim_scale(points_per_currency_unit)::text, min_spend_minor, "
        "max_points_per_transaction, bonus_enabled, trim_scale(bonus_multiplier)::text, "
        "to_char(bonus_start_date, 'YYYY-MM-DD'), to_char(bonus_end_date, 'YYYY-MM-DD') "
        "FROM revodivi.loyalty_rule_versions WHERE merchant_id = $1::uuid ORDER BY version",
        {merchant.id});
    if (!versions)
        return std::unexpected(versions.error());
    if (versions->size() > 1) {
        session.out << "rule versions:\n";
        for (std::size_t row = 0; row < versions->size(); ++row) {
            const Rows& v = *versions;
            LoyaltyRule old{.enabled = v.flag(row, 2),
                            .pointsPerUnit = v.text(row, 3),
                            .minSpendMinor = v.number(row, 4),
                            .maxPoints = v.number(row, 5),
                            .bonusEnabled = v.flag(row, 6),
                            .bonusMultiplier = v.text(row, 7)};
            if (!v.isNull(row, 8))
                old.bonusFrom = v.text(row, 8);
            if (!v.isNull(row, 9))
                old.bonusTo = v.text(row, 9);
            session.out << "  " << v.text(row, 0) << "  since " << v.text(row, 1)
                        << " UTC: " << describeRule(old, merchant) << '\n';
        }
    }
    return {};
}

Outcome createMerchant(Session& session) {
    const ParsedOptions& options = session.options;
    const std::string name(trimmed(*options.value("name")));
    if (const std::string problem = checkName("the name", name, true); !problem.empty())
        return refuse(problem);
    std::string currency(trimmed(*options.value("currency")));
    for (char& character : currency) {
        if (character >= 'a' && character <= 'z')
            character = static_cast<char>(character - 'a' + 'A');
    }
    std::optional<std::string> offerChecks;
    if (auto value = options.value("offer-checks")) {
        auto checks = parseWhole(*value, 1, 100000);
        if (!checks)
            return refuse("--offer-checks " + checks.error());
        offerChecks = std::to_string(*checks);
    }
    Database& db = session.db;
    auto currencies = db.query("SELECT code, minor_digits FROM revodivi.currencies ORDER BY code");
    if (!currencies)
        return std::unexpected(currencies.error());
    Merchant merchant{.name = name, .currency = currency};
    std::string known;
    bool found = false;
    for (std::size_t row = 0; row < currencies->size(); ++row) {
        known += (row ? ", " : "") + currencies->text(row, 0);
        if (currencies->text(row, 0) == currency) {
            found = true;
            merchant.minorDigits = static_cast<int>(currencies->number(row, 1));
        }
    }
    if (!found)
        return refuse("the backend knows no currency " + inQuotes(currency) + " (it knows " +
                      known + ")");

    LoyaltyRule rule;
    if (Outcome applied = applyRuleOptions(options, merchant.minorDigits, rule); !applied)
        return applied;
    std::optional<RedemptionTerms> redemption;
    if (hasRedemptionOptions(options)) {
        redemption.emplace();
        if (Outcome applied =
                applyRedemptionOptions(options, merchant.minorDigits, false, *redemption);
            !applied)
            return applied;
    }

    Outcome written = db.transaction([&]() -> Outcome {
        if (auto locked = db.query(std::string(kNameLock)); !locked)
            return std::unexpected(locked.error());
        auto same =
            db.query("SELECT id FROM revodivi.merchants WHERE lower(name) = lower($1)", {name});
        if (!same)
            return std::unexpected(same.error());
        if (!same->empty())
            return refuse("a merchant named " + inQuotes(name) + " exists already (" +
                          same->text(0, 0) + ")");
        auto created =
            db.query("INSERT INTO revodivi.merchants (name, currency, offer_checks_per_minute) "
                     "VALUES ($1, $2, coalesce($3::integer, 30)) RETURNING id",
                     {name, currency, offerChecks});
        if (!created)
            return std::unexpected(created.error());
        merchant.id = created->text(0, 0);
        if (auto version = saveRule(db, merchant.id, rule); !version)
            return std::unexpected(version.error());
        if (redemption) {
            if (Outcome saved = saveRedemption(db, merchant.id, *redemption); !saved)
                return saved;
        }
        return {};
    });
    if (!written)
        return written;
    return showMerchant(session, merchant);
}

Outcome changeRule(Session& session) {
    if (!hasRuleOptions(session.options))
        return usageError("merchant rule: give at least one option of the rule (see --help)");
    Database& db = session.db;
    const Merchant& merchant = session.shop();
    int before = 0;
    int after = 0;
    LoyaltyRule rule;
    Outcome written = db.transaction([&]() -> Outcome {
        auto current = loadRule(db, merchant.id, true);
        if (!current)
            return std::unexpected(current.error());
        if (*current) {
            rule = **current;
            before = rule.version;
        }
        if (Outcome applied = applyRuleOptions(session.options, merchant.minorDigits, rule);
            !applied)
            return applied;
        auto version = saveRule(db, merchant.id, rule);
        if (!version)
            return std::unexpected(version.error());
        after = *version;
        return {};
    });
    if (!written)
        return written;
    if (before == after)
        session.out << "rule unchanged, version " << after << '\n';
    else if (before == 0)
        session.out << "rule version " << after << '\n';
    else
        session.out << "rule version " << after << " (was " << before << ")\n";
    session.out << describeRule(rule, merchant) << '\n';
    return {};
}

Outcome changeRedemption(Session& session) {
    if (!hasRedemptionOptions(session.options))
        return usageError("merchant redemption: give at least one option (see --help)");
    Database& db = session.db;
    const Merchant& merchant = session.shop();
    RedemptionTerms terms;
    Outcome written = db.transaction([&]() -> Outcome {
        auto current = loadRedemption(db, merchant.id, true);
        if (!current)
            return std::unexpected(current.error());
        if (*current)
            terms = **current;
        if (Outcome applied = applyRedemptionOptions(session.options, merchant.minorDigits,
                                                     current->has_value(), terms);
            !applied)
            return applied;
        return saveRedemption(db, merchant.id, terms);
    });
    if (!written)
        return written;
    session.out << "redemption " << describeRedemption(terms, merchant) << '\n';
    return {};
}

} // namespace

std::vector<Verb> merchantVerbs() {
    std::vector<OptionSpec> createOptions{
        {"name", "TEXT", "the shop's name, as registers show it", true},
        {"currency", "CODE", "currency of prices and sales (USD, ILS, EUR, JOD)", true},
        {"offer-checks", "N", "offer checks a register may make a minute (default 30)"}};
    for (auto& option : ruleOptions())
        createOptions.push_back(option);
    for (auto& option : redemptionOptions())
        createOptions.push_back(option);
    return {
        {.noun = "merchant",
         .name = "create",
         .summary = "Create a merchant with its loyalty rule and redemption terms",
         .details = "Without rule options sales earn 1 point per currency unit; without\n"
                    "--redeem-points, --redeem-value and --redeem-max points cannot pay.\n"
                    "Names are unique (any case), so a repeated run creates nothing.",
         .options = createOptions,
         .perMerchant = false,
         .run = createMerchant},
        {.noun = "merchant",
         .name = "show",
         .summary = "Show a merchant, its loyalty rule and its rule versions",
         .run = [](Session& session) { return showMerchant(session, session.shop()); }},
        {.noun = "merchant",
         .name = "rule",
         .summary = "Change the loyalty rule (a new rule version)",
         .details = "Options not given keep their values. Sales record the rule version\n"
                    "they earned under; earlier versions stay listed in merchant show.",
         .options = ruleOptions(),
         .run = changeRule},
        {.noun = "merchant",
         .name = "redemption",
         .summary = "Change what points buy (redemption terms)",
         .details = "Options not given keep their values.",
         .options = redemptionOptions(),
         .run = changeRedemption},
    };
}

} // namespace revodivi::admin
