#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace revodivi::admin {

/// One record of a CSV file: the line it starts on (from 1), its fields, and
/// what is wrong with it ("" when nothing is).
struct CsvRecord {
    std::size_t line = 0;
    std::vector<std::string> fields;
    std::string error;
};

/// Splits CSV text (RFC 4180): fields separated by commas, records by LF,
/// CRLF or CR; a field in double quotes may hold commas, line breaks and
/// doubled quotes. A UTF-8 byte-order mark at the start is skipped, and so
/// are empty lines. Every field must be UTF-8. A record that breaks these
/// rules is kept with its error and reading goes on at the next line; a
/// quoted field still open at the end of the text is the last record.
[[nodiscard]] std::vector<CsvRecord> readCsv(std::string_view text);

/// One CSV line ending in CRLF: fields quoted when they hold a comma, a
/// quote, a line break or space at either end.
[[nodiscard]] std::string csvLine(std::span<const std::string> fields);

} // namespace revodivi::admin
