#pragma once

#include "server/admin/csv_table.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace revodivi::admin {

/// One member of a customer file. A row without a member code gets a new
/// one; a row is found again by its code or else by its phone number.
struct CustomerRow {
    std::size_t line = 0;
    std::optional<std::string> code;  ///< "VT-XXXXXX"
    std::optional<std::string> phone; ///< E.164
    std::string name;
};

struct CustomerFile {
    std::vector<CustomerRow> customers;
    std::vector<LineError> errors;
};

/// Reads a customer CSV (columns member_code, phone, name; either of the
/// first two may be left out of the file). Each row needs a name and a
/// member code or a phone number (without either, a second import could not
/// find the member again). Codes and phones are normalised and may appear
/// once in the file.
[[nodiscard]] CustomerFile readCustomers(std::string_view text);

} // namespace revodivi::admin
