#include "server/admin/customer_commands.h"

#include "server/admin/customer_file.h"
#include "server/admin/input_file.h"
#include "server/admin/text_table.h"
#include "server/admin/values.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

namespace revodivi::admin {

namespace {

/// A member already in the database that a file row names.
struct Member {
    std::string id;
    std::string code;
    std::string name;
    std::string phone; ///< "" when none
    bool walletHere = false;
    bool elsewhere = false; ///< has a wallet at another merchant
};

enum class Action { Add, Join, Change, Keep };

struct Planned {
    const CustomerRow* row = nullptr;
    const Member* member = nullptr;
    Action action = Action::Keep;
};

/// What a row does to the members the database holds, or why it cannot be
/// imported.
std::expected<Planned, std::string> plan(const CustomerRow& row,
                                         const std::map<std::string, Member>& byCode,
                                         const std::map<std::string, Member>& byPhone) {
    const Member* withCode = nullptr;
    const Member* withPhone = nullptr;
    if (row.code) {
        const auto found = byCode.find(*row.code);
        withCode = found == byCode.end() ? nullptr : &found->second;
    }
    if (row.phone) {
        const auto found = byPhone.find(*row.phone);
        withPhone = found == byPhone.end() ? nullptr : &found->second;
    }
    if (withPhone && row.code && (withCode == nullptr || withCode->id != withPhone->id))
        return std::unexpected("phone " + *row.phone + " belongs to member " + withPhone->code);
    const Member* member = withCode ? withCode : withPhone;
    if (!member)
        return Planned{.row = &row, .action = Action::Add};
    const bool differs = member->name != row.name || (row.phone && member->phone != *row.phone);
    if (differs && member->elsewhere)
        return std::unexpected("member " + member->code +
                               " is also a customer of another shop, so its name and phone "
                               "stay as they are (" +
                               inQuotes(member->name) +
                               (member->phone.empty() ? "" : ", " + member->phone) + ")");
    const Action action = differs              ? Action::Change
                          : member->walletHere ? Action::Keep
                                               : Action::Join;
    return Planned{.row = &row, .member = member, .action = action};
}

/// New member codes for `count` rows, all different.
std::expected<std::vector<std::string>, Failure> newCodes(Database& db, std::size_t count) {
    std::set<std::string> codes;
    while (codes.size() < count) {
        auto rows = db.query("SELECT revodivi.new_member_code() FROM generate_series(1, $1)",
                             {std::to_string(count - codes.size())});
        if (!rows)
            return std::unexpected(rows.error());
        for (std::size_t row = 0; row < rows->size(); ++row)
            codes.insert(rows->text(row, 0));
    }
    return std::vector<std::string>(codes.begin(), codes.end());
}

Outcome importCustomers(Session& session) {
    const std::string path = session.options.positionals().front();
    auto text = readInputFile(path);
    if (!text)
        return std::unexpected(text.error());
    // Lines the file itself gets wrong are reported together with the good
    // lines that clash with members in the database.
    const CustomerFile file = readCustomers(*text);

    nlohmann::json codes = nlohmann::json::array();
    nlohmann::json phones = nlohmann::json::array();
    for (const CustomerRow& row : file.customers) {
        if (row.code)
            codes.push_back(*row.code);
        if (row.phone)
            phones.push_back(*row.phone);
    }
    const Merchant& merchant = session.shop();
    Database& db = session.db;
    const bool dryRun = session.options.has("dry-run");
    std::map<Action, long long> counts;
    std::vector<std::pair<const CustomerRow*, std::string>> generated;
    Outcome outcome = db.transaction(
        [&]() -> Outcome {
            auto rows =
                db.query("SELECT c.id, c.member_code, c.name, coalesce(c.phone_e164, ''), "
                         "EXISTS (SELECT 1 FROM revodivi.wallets w "
                         "  WHERE w.customer_id = c.id AND w.merchant_id = $1::uuid), "
                         "EXISTS (SELECT 1 FROM revodivi.wallets w "
                         "  WHERE w.customer_id = c.id AND w.merchant_id <> $1::uuid) "
                         "FROM revodivi.customers c "
                         "WHERE c.member_code IN (SELECT jsonb_array_elements_text($2::jsonb)) "
                         "   OR c.phone_e164 IN (SELECT jsonb_array_elements_text($3::jsonb)) "
                         "FOR UPDATE OF c",
                         {merchant.id, codes.dump(), phones.dump()});
            if (!rows)
                return std::unexpected(rows.error());
            std::map<std::string, Member> byCode;
            std::map<std::string, Member> byPhone;
            for (std::size_t index = 0; index < rows->size(); ++index) {
                const Member member{.id = rows->text(index, 0),
                                    .code = rows->text(index, 1),
                                    .name = rows->text(index, 2),
                                    .phone = rows->text(index, 3),
                                    .walletHere = rows->flag(index, 4),
                                    .elsewhere = rows->flag(index, 5)};
                byCode.emplace(member.code, member);
                if (!member.phone.empty())
                    byPhone.emplace(member.phone, member);
            }
            std::vector<Planned> plans;
            std::vector<LineError> errors = file.errors;
            std::map<std::string, std::size_t> lineOfMember;
            for (const CustomerRow& row : file.customers) {
                auto planned = plan(row, byCode, byPhone);
                if (!planned) {
                    errors.push_back({row.line, planned.error()});
                    continue;
                }
                if (planned->member) {
                    const auto [earlier, fresh] =
                        lineOfMember.emplace(planned->member->id, row.line);
                    if (!fresh) {
                        errors.push_back({row.line, "names member " + planned->member->code +
                                                        " again (line " +
                                                        std::to_string(earlier->second) + ")"});
                        continue;
                    }
                }
                plans.push_back(*planned);
            }
            if (!errors.empty()) {
                std::ranges::stable_sort(errors, {}, &LineError::line);
                return std::unexpected(badLines(path, errors));
            }

            std::size_t uncoded = 0;
            for (const Planned& planned : plans)
                uncoded += planned.action == Action::Add && !planned.row->code ? 1 : 0;
            auto fresh = newCodes(db, uncoded);
            if (!fresh)
                return std::unexpected(fresh.error());
            nlohmann::json added = nlohmann::json::array();
            nlohmann::json changed = nlohmann::json::array();
            nlohmann::json joined = nlohmann::json::array();
            for (const Planned& planned : plans) {
                ++counts[planned.action];
                const CustomerRow& row = *planned.row;
                const nlohmann::json phone = row.phone ? nlohmann::json(*row.phone) : nullptr;
                if (planned.action == Action::Add) {
                    std::string code = row.code.value_or("");
                    if (!row.code) {
                        code = fresh->back();
                        fresh->pop_back();
                        generated.emplace_back(&row, code);
                    }
                    added.push_back({{"code", code}, {"phone", phone}, {"name", row.name}});
                } else if (planned.action == Action::Change) {
                    changed.push_back(
                        {{"id", planned.member->id}, {"phone", phone}, {"name", row.name}});
                }
                if (planned.action != Action::Keep && planned.member)
                    joined.push_back(planned.member->id);
            }
            auto inserted =
                db.query("WITH input AS (SELECT * FROM jsonb_to_recordset($2::jsonb) "
                         "  AS r(code text, phone text, name text)), "
                         "made AS (INSERT INTO revodivi.customers (member_code, name, phone_e164) "
                         "  SELECT code, name, phone FROM input RETURNING id) "
                         "INSERT INTO revodivi.wallets (customer_id, merchant_id) "
                         "SELECT id, $1::uuid FROM made",
                         {merchant.id, added.dump()});
            if (!inserted)
                return std::unexpected(inserted.error());
            auto updated =
                db.query("UPDATE revodivi.customers c SET name = r.name, "
                         "phone_e164 = coalesce(r.phone, c.phone_e164) "
                         "FROM jsonb_to_recordset($1::jsonb) AS r(id uuid, phone text, name text) "
                         "WHERE c.id = r.id",
                         {changed.dump()});
            if (!updated)
                return std::unexpected(updated.error());
            auto wallets = db.query(
                "INSERT INTO revodivi.wallets (customer_id, merchant_id) "
                "SELECT id::uuid, $1::uuid FROM jsonb_array_elements_text($2::jsonb) AS id "
                "ON CONFLICT DO NOTHING",
                {merchant.id, joined.dump()});
            if (!wallets)
                return std::unexpected(wallets.error());
            return {};
        },
        !dryRun);
    if (!outcome)
        return outcome;
    const auto total = static_cast<long long>(file.customers.size());
    session.out << path << ": " << total << (total == 1 ? " member" : " members") << "; "
                << counts[Action::Add] << " added, " << counts[Action::Join]
                << " joined this shop, " << counts[Action::Change] << " changed, "
                << counts[Action::Keep] << " unchanged\n";
    if (dryRun) {
        session.out << "dry run: nothing was written\n";
        return {};
    }
    for (const auto& [row, code] : generated)
        session.out << path << ":" << row->line << ": " << code << " " << row->name << '\n';
    return {};
}

/// The member a code (or an international phone number) names.
std::expected<Member, Failure> findMember(Session& session, const std::string& given) {
    const std::string_view text = trimmed(given);
    const bool phone = text.starts_with('+') || text.starts_with("00");
    auto key = phone ? parsePhone(text) : parseMemberCode(text);
    if (!key)
        return refuse((phone ? "phone " : "member code ") + key.error());
    auto rows = session.db.query(
        std::string("SELECT c.id, c.member_code, c.name, coalesce(c.phone_e164, ''), "
                    "EXISTS (SELECT 1 FROM revodivi.wallets w "
                    "  WHERE w.customer_id = c.id AND w.merchant_id = $1::uuid) "
                    "FROM revodivi.customers c WHERE ") +
            (phone ? "c.phone_e164 = $2" : "c.member_code = $2"),
        {session.shop().id, *key});
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->empty())
        return refuse("no member has the " + std::string(phone ? "phone " : "code ") + *key);
    return Member{.id = rows->text(0, 0),
                  .code = rows->text(0, 1),
                  .name = rows->text(0, 2),
                  .phone = rows->text(0, 3),
                  .walletHere = rows->flag(0, 4)};
}

Outcome showCustomer(Session& session) {
    auto member = findMember(session, session.options.positionals().front());
    if (!member)
        return std::unexpected(member.error());
    const Merchant& merchant = session.shop();
    Database& db = session.db;
    auto wallet =
        db.query("SELECT coalesce(w.balance, 0), revodivi.available_points($1::uuid, $2::uuid), "
                 "c.phone_verified, to_char(w.created_at, 'YYYY-MM-DD HH24:MI:SS'), "
                 "(SELECT count(*) FROM revodivi.sales s "
                 "  WHERE s.merchant_id = $1::uuid AND s.customer_id = $2::uuid), "
                 "(SELECT count(*) FROM revodivi.sales s WHERE s.merchant_id = $1::uuid "
                 "  AND s.customer_id = $2::uuid AND s.status = 'reversed') "
                 "FROM revodivi.customers c LEFT JOIN revodivi.wallets w "
                 "  ON w.customer_id = c.id AND w.merchant_id = $1::uuid "
                 "WHERE c.id = $2::uuid",
                 {merchant.id, member->id});
    if (!wallet)
        return std::unexpected(wallet.error());
    auto reservation =
        db.query("SELECT r.points, r.value_minor, to_char(r.expires_at, 'YYYY-MM-DD HH24:MI:SS') "
                 "FROM revodivi.active_reservation($1::uuid, $2::uuid) r WHERE r.id IS NOT NULL",
                 {merchant.id, member->id});
    if (!reservation)
        return std::unexpected(reservation.error());
    const Rows& w = *wallet;
    std::vector<std::pair<std::string, std::string>> fields{
        {"member", member->code},
        {"name", member->name},
        {"phone", member->phone.empty()
                      ? "none"
                      : member->phone + (w.flag(0, 2) ? " (verified)" : " (not verified)")},
        {"wallet at",
         merchant.name + (member->walletHere ? ", since " + w.text(0, 3) + " UTC" : " (none yet)")},
        {"balance", std::to_string(w.number(0, 0)) + " points"},
        {"reserved", reservation->empty() ? "nothing"
                                          : reservation->text(0, 0) + " points for " +
                                                merchant.money(reservation->number(0, 1)) +
                                                " until " + reservation->text(0, 2) + " UTC"},
        {"available", std::to_string(w.number(0, 1)) + " points"},
        {"sales",
         std::to_string(w.number(0, 4)) + " (" + std::to_string(w.number(0, 5)) + " reversed)"}};
    printFields(session.out, fields);

    auto adjustments = db.query(
        "SELECT to_char(created_at, 'YYYY-MM-DD HH24:MI:SS'), points, balance_after, reason "
        "FROM revodivi.wallet_adjustments WHERE merchant_id = $1::uuid AND customer_id = $2::uuid "
        "ORDER BY created_at DESC LIMIT 10",
        {merchant.id, member->id});
    if (!adjustments)
        return std::unexpected(adjustments.error());
    if (!adjustments->empty()) {
        session.out << "adjustments (latest first):\n";
        TextTable table({"  time (UTC)", "points", "balance", "reason"});
        for (std::size_t row = 0; row < adjustments->size(); ++row) {
            const long long points = adjustments->number(row, 1);
            table.add({"  " + adjustments->text(row, 0),
                       (points > 0 ? "+" : "") + std::to_string(points), adjustments->text(row, 2),
                       adjustments->text(row, 3)});
        }
        table.print(session.out);
    }
    return {};
}

Outcome adjustCustomer(Session& session) {
    const auto& positionals = session.options.positionals();
    auto points = parseWhole(positionals[1], -kSafeInteger, kSafeInteger);
    if (!points)
        return refuse("POINTS " + points.error());
    if (*points == 0)
        return refuse("POINTS must not be 0");
    const std::string reason(trimmed(*session.options.value("reason")));
    if (codePoints(reason) < 3 || codePoints(reason) > 240 || hasControlCharacter(reason))
        return refuse("--reason must be 3 to 240 characters of one line");
    auto member = findMember(session, positionals[0]);
    if (!member)
        return std::unexpected(member.error());
    const Merchant& merchant = session.shop();
    auto balance =
        session.db.query("SELECT revodivi.adjust_wallet($1::uuid, $2::uuid, $3::bigint, $4)",
                         {merchant.id, member->id, std::to_string(*points), reason});
    if (!balance) {
        if (balance.error().text != "Insufficient points")
            return std::unexpected(balance.error());
        auto available = session.db.query("SELECT revodivi.available_points($1::uuid, $2::uuid)",
                                          {merchant.id, member->id});
        return refuse(member->code + " has " +
                      (available ? available->text(0, 0) : std::string("too few")) +
                      " points to take (points held by a reservation cannot be taken)");
    }
    session.out << member->code << ": " << (*points > 0 ? "+" : "") << *points
                << " points; balance " << balance->text(0, 0) << '\n';
    return {};
}

} // namespace

std::vector<Verb> customerVerbs() {
    return {
        {.noun = "customer",
         .name = "import",
         .summary = "Add members and their wallets at this merchant from a CSV file",
         .details = "The file's first line names its columns: member_code, phone, name (either\n"
                    "of the first two may be left out). A row without a member code gets a new\n"
                    "one (printed); phones are international (+970591234567 or 00970...).\n"
                    "Members are found again by code, or else by phone, so importing a file\n"
                    "twice changes nothing. A member who is also a customer of another shop\n"
                    "keeps its name and phone. Any bad line is reported with its number and\n"
                    "nothing is written.",
         .options = {{"dry-run", "", "check the file and count the changes; write nothing"}},
         .positionals = {{"FILE", "the CSV file"}},
         .run = importCustomers},
        {.noun = "customer",
         .name = "show",
         .summary = "Show a member's wallet at this merchant",
         .positionals = {{"CODE", "member code (VT-XXXXXX) or international phone number"}},
         .run = showCustomer},
        {.noun = "customer",
         .name = "adjust",
         .summary = "Give (or, with a minus sign, take) points, with a reason",
         .details = "Points held by a reservation cannot be taken. The adjustment is kept\n"
                    "with its reason and listed by customer show.",
         .options = {{"reason", "TEXT", "why (3 to 240 characters)", true}},
         .positionals = {{"CODE", "member code or international phone number"},
                         {"POINTS", "points to add, such as 50, or to take, such as -20"}},
         .run = adjustCustomer},
    };
}

} // namespace revodivi::admin
