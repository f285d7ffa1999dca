#include "server/admin/customer_file.h"

#include "server/admin/catalogue_file.h"
#include "server/admin/values.h"

#include <algorithm>
#include <array>
#include <map>

namespace revodivi::admin {

namespace {

const std::array<ColumnSpec, 3> kColumns{{
    {"member_code", {"member_code", "code", "member"}, false},
    {"phone", {"phone", "phone_number", "mobile"}, false},
    {"name", {"name"}},
}};

} // namespace

CustomerFile readCustomers(std::string_view text) {
    const CsvTable table(text, kColumns);
    CustomerFile file{.errors = table.errors()};
    if (file.errors.empty() && !table.hasColumn("member_code") && !table.hasColumn("phone")) {
        file.errors.push_back({1, "the header needs a member_code or a phone column"});
        return file;
    }
    std::map<std::string, std::size_t> codes;
    std::map<std::string, std::size_t> phones;
    for (const CsvRecord& row : table.rows()) {
        CustomerRow customer{.line = row.line, .name = table.field(row, "name")};
        std::vector<std::string> problems{checkName("the name", customer.name, true)};
        const auto remember = [&](std::map<std::string, std::size_t>& seen,
                                  const std::string& value, std::string_view label) {
            const auto [earlier, fresh] = seen.emplace(value, row.line);
            if (!fresh)
                problems.push_back(std::string(label) + " " + value + " is on line " +
                                   std::to_string(earlier->second) + " already");
        };
        if (const std::string code = table.field(row, "member_code"); !code.empty()) {
            if (auto parsed = parseMemberCode(code)) {
                customer.code = *parsed;
                remember(codes, *parsed, "member code");
            } else {
                problems.push_back("member code " + parsed.error());
            }
        }
        if (const std::string phone = table.field(row, "phone"); !phone.empty()) {
            if (auto parsed = parsePhone(phone)) {
                customer.phone = *parsed;
                remember(phones, *parsed, "phone");
            } else {
                problems.push_back("phone " + parsed.error());
            }
        }
        if (table.field(row, "member_code").empty() && table.field(row, "phone").empty())
            problems.emplace_back("give a member code or a phone number, by which a later "
                                  "import finds the member again");
        std::string joined;
        for (const std::string& problem : problems) {
            if (!problem.empty())
                joined += (joined.empty() ? "" : "; ") + problem;
        }
        if (joined.empty())
            file.customers.push_back(std::move(customer));
        else
            file.errors.push_back({row.line, std::move(joined)});
    }
    std::ranges::stable_sort(file.errors, {}, &LineError::line);
    return file;
}

} // namespace revodivi::admin
