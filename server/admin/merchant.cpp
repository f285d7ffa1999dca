#include "server/admin/merchant.h"

#include "server/admin/values.h"

namespace revodivi::admin {

std::string Merchant::money(long long minor) const {
    return formatAmount(minor, minorDigits) + " " + currency;
}

std::expected<Merchant, Failure> findMerchant(Database& db, std::string_view reference) {
    const std::string_view given = trimmed(reference);
    const auto id = parseUuid(given);
    const std::string select = "SELECT m.id, m.name, m.currency, c.minor_digits "
                               "FROM revodivi.merchants m "
                               "JOIN revodivi.currencies c ON c.code = m.currency ";
    auto rows = id ? db.query(select + "WHERE m.id = $1::uuid", {*id})
                   : db.query(select + "WHERE lower(m.name) = lower($1) ORDER BY m.created_at",
                              {std::string(given)});
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->empty())
        return refuse(id ? "no merchant has the id " + *id
                         : "no merchant is named " + inQuotes(given));
    if (rows->size() > 1) {
        std::string ids;
        for (std::size_t row = 0; row < rows->size(); ++row)
            ids += (row ? ", " : "") + rows->text(row, 0);
        return refuse(std::to_string(rows->size()) + " merchants are named " + inQuotes(given) +
                      " (" + ids + "); give the id");
    }
    return Merchant{.id = rows->text(0, 0),
                    .name = rows->text(0, 1),
                    .currency = rows->text(0, 2),
                    .minorDigits = static_cast<int>(rows->number(0, 3))};
}

} // namespace revodivi::admin
