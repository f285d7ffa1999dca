#include "server/admin/register_commands.h"

#include "server/admin/catalogue_file.h"
#include "server/admin/text_table.h"
#include "server/admin/values.h"

namespace revodivi::admin {

namespace {

constexpr int kLongestPairCodeDays = 7;

/// "N minutes" in the largest whole unit ("2 hours", "1 day").
std::string inWords(const std::string& minutesText) {
    const long long minutes = std::stoll(minutesText);
    const auto unit = [](long long count, const char* name) {
        return std::to_string(count) + " " + name + (count == 1 ? "" : "s");
    };
    if (minutes % 1440 == 0)
        return unit(minutes / 1440, "day");
    if (minutes % 60 == 0)
        return unit(minutes / 60, "hour");
    return unit(minutes, "minute");
}

Outcome issuePairCode(Session& session) {
    const std::string label(trimmed(session.options.value("label").value_or("Register")));
    if (std::string problem = checkName("--label", label, true); !problem.empty())
        return refuse(problem);
    auto validFor =
        parseDuration(session.options.value("valid-for").value_or("15m"), kLongestPairCodeDays);
    if (!validFor)
        return refuse("--valid-for " + validFor.error());
    Database& db = session.db;
    std::string code;
    std::string expires;
    Outcome written = db.transaction([&]() -> Outcome {
        // Only the code's hash is stored: this is the one time it is seen.
        auto made = db.query("SELECT revodivi.create_pair_code($1::uuid, $2, $3::interval)",
                             {session.shop().id, label, *validFor});
        if (!made)
            return std::unexpected(made.error());
        code = made->text(0, 0);
        auto until =
            db.query("SELECT to_char(expires_at, 'YYYY-MM-DD HH24:MI:SS') FROM revodivi.pair_codes "
                     "WHERE code_hash = revodivi.sha256_text(replace($1, '-', ''))",
                     {code});
        if (!until)
            return std::unexpected(until.error());
        expires = until->text(0, 0);
        return {};
    });
    if (!written)
        return written;
    session.out << code << '\n'
                << "valid until " << expires << " UTC (" << inWords(*validFor) << "), once, for "
                << inQuotes(label) << '\n';
    return {};
}

Outcome listRegisters(Session& session) {
    const std::string& merchantId = session.shop().id;
    auto rows = session.db.query(
        "SELECT id, label, platform, to_char(created_at, 'YYYY-MM-DD HH24:MI'), "
        "coalesce(to_char(last_seen_at, 'YYYY-MM-DD HH24:MI'), 'never'), "
        "coalesce('revoked ' || to_char(revoked_at, 'YYYY-MM-DD HH24:MI'), 'paired') "
        "FROM revodivi.devices WHERE merchant_id = $1::uuid ORDER BY created_at, id",
        {merchantId});
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->empty()) {
        session.out << "no registers\n";
    } else {
        TextTable table({"id", "label", "platform", "paired (UTC)", "last seen", "status"});
        for (std::size_t row = 0; row < rows->size(); ++row)
            table.add({rows->text(row, 0), rows->text(row, 1), rows->text(row, 2),
                       rows->text(row, 3), rows->text(row, 4), rows->text(row, 5)});
        table.print(session.out);
    }
    auto waiting = session.db.query(
        "SELECT device_label, to_char(expires_at, 'YYYY-MM-DD HH24:MI:SS') "
        "FROM revodivi.pair_codes WHERE merchant_id = $1::uuid AND used_at IS NULL "
        "AND expires_at > now() ORDER BY expires_at",
        {merchantId});
    if (!waiting)
        return std::unexpected(waiting.error());
    for (std::size_t row = 0; row < waiting->size(); ++row)
        session.out << "pair code waiting for " << inQuotes(waiting->text(row, 0))
                    << ", valid until " << waiting->text(row, 1) << " UTC\n";
    return {};
}

Outcome revokeRegister(Session& session) {
    auto id = parseUuid(session.options.positionals().front());
    if (!id)
        return refuse("ID " + id.error());
    const Merchant& merchant = session.shop();
    Database& db = session.db;
    std::string label;
    std::string revokedAt;
    Outcome written = db.transaction([&]() -> Outcome {
        auto rows = db.query("SELECT label, to_char(revoked_at, 'YYYY-MM-DD HH24:MI:SS') "
                             "FROM revodivi.devices "
                             "WHERE id = $1::uuid AND merchant_id = $2::uuid FOR UPDATE",
                             {*id, merchant.id});
        if (!rows)
            return std::unexpected(rows.error());
        if (rows->empty())
            return refuse("no register of " + merchant.name + " has the id " + *id);
        label = rows->text(0, 0);
        revokedAt = rows->text(0, 1);
        if (!revokedAt.empty())
            return {};
        // Every procedure of the register checks its token through
        // revodivi.authenticate_device, which refuses a revoked register as
        // it refuses an unknown one.
        auto updated =
            db.query("UPDATE revodivi.devices SET revoked_at = now() WHERE id = $1::uuid", {*id});
        if (!updated)
            return std::unexpected(updated.error());
        return {};
    });
    if (!written)
        return written;
    if (!revokedAt.empty())
        session.out << "register " << *id << " (" << label << ") was revoked already, at "
                    << revokedAt << " UTC\n";
    else
        session.out << "register " << *id << " (" << label
                    << ") revoked: its next call is refused as unpaired; a new pair code pairs "
                       "it again\n";
    return {};
}

} // namespace

std::vector<Verb> registerVerbs() {
    return {
        {.noun = "register",
         .name = "pair-code",
         .summary = "Issue a one-time pair code for a new register",
         .details = "The code is printed once; the backend keeps only its SHA-256 hash.",
         .options = {{"label", "TEXT", "the register's name (default Register)"},
                     {"valid-for", "DURATION",
                      "such as 15m, 12h or 2d; at most 7 days "
                      "(default 15m)"}},
         .run = issuePairCode},
        {.noun = "register",
         .name = "list",
         .summary = "List the merchant's registers and the pair codes still waiting",
         .run = listRegisters},
        {.noun = "register",
         .name = "revoke",
         .summary = "Revoke a register: the backend refuses its token from now on",
         .positionals = {{"ID", "the register's id (see register list)"}},
         .run = revokeRegister},
    };
}

} // namespace revodivi::admin
