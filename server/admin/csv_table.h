#pragma once

#include "server/admin/csv.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace revodivi::admin {

/// A column an import reads, with the header names it is known by
/// (compared without case, with spaces and dashes read as "_").
struct ColumnSpec {
    std::string_view key;
    std::vector<std::string_view> names;
    bool required = true;
};

/// A problem of one line of an imported file.
struct LineError {
    std::size_t line = 0;
    std::string text;
};

/// A CSV file with a header row naming its columns, in any order.
class CsvTable {
public:
    /// Reads the header (the first record). A file with no header, a header
    /// that lacks a required column, names one twice or names a column the
    /// import does not know is refused with line 1's error in errors().
    CsvTable(std::string_view text, std::span<const ColumnSpec> columns);

    /// The records after the header that are well-formed CSV with as many
    /// fields as the header; the others are in errors().
    [[nodiscard]] const std::vector<CsvRecord>& rows() const { return m_rows; }
    [[nodiscard]] const std::vector<LineError>& errors() const { return m_errors; }
    /// Whether the column is in the file (only optional ones may be missing).
    [[nodiscard]] bool hasColumn(std::string_view key) const;
    /// The record's field of the column, trimmed; "" when the file lacks the
    /// column.
    [[nodiscard]] std::string field(const CsvRecord& row, std::string_view key) const;

private:
    std::vector<std::string_view> m_keys;
    std::vector<std::optional<std::size_t>> m_indexes;
    std::vector<CsvRecord> m_rows;
    std::vector<LineError> m_errors;
};

} // namespace revodivi::admin
