#include "server/admin/csv_table.h"

#include "server/admin/values.h"

#include <algorithm>

namespace revodivi::admin {

namespace {

std::string headerName(std::string_view text) {
    std::string name(trimmed(text));
    for (char& character : name) {
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
        else if (character == ' ' || character == '-')
            character = '_';
    }
    return name;
}

} // namespace

CsvTable::CsvTable(std::string_view text, std::span<const ColumnSpec> columns) {
    std::vector<CsvRecord> records = readCsv(text);
    if (records.empty()) {
        m_errors.push_back({1, "the file is empty; its first line must name the columns"});
        return;
    }
    const CsvRecord& header = records.front();
    if (!header.error.empty()) {
        m_errors.push_back({header.line, header.error});
        return;
    }
    for (const ColumnSpec& column : columns) {
        m_keys.push_back(column.key);
        m_indexes.emplace_back();
    }
    std::vector<std::string> problems;
    for (std::size_t index = 0; index < header.fields.size(); ++index) {
        const std::string name = headerName(header.fields[index]);
        const auto column = std::ranges::find_if(columns, [&](const ColumnSpec& spec) {
            return std::ranges::find(spec.names, name) != spec.names.end();
        });
        if (column == columns.end()) {
            problems.push_back("unknown column " + inQuotes(header.fields[index]));
            continue;
        }
        auto& slot = m_indexes[static_cast<std::size_t>(column - columns.begin())];
        if (slot) {
            problems.push_back("column " + inQuotes(header.fields[index]) + " is named twice");
            continue;
        }
        slot = index;
    }
    for (std::size_t index = 0; index < columns.size(); ++index) {
        if (columns[index].required && !m_indexes[index])
            problems.push_back("the header lacks the column " +
                               inQuotes(columns[index].names.front()));
    }
    if (!problems.empty()) {
        std::string joined;
        for (const std::string& problem : problems)
            joined += (joined.empty() ? "" : "; ") + problem;
        m_errors.push_back({header.line, joined});
        return;
    }
    for (std::size_t index = 1; index < records.size(); ++index) {
        CsvRecord& record = records[index];
        if (!record.error.empty()) {
            m_errors.push_back({record.line, record.error});
        } else if (record.fields.size() != header.fields.size()) {
            m_errors.push_back({record.line, "has " + std::to_string(record.fields.size()) +
                                                 " fields; the header has " +
                                                 std::to_string(header.fields.size())});
        } else {
            m_rows.push_back(std::move(record));
        }
    }
}

bool CsvTable::hasColumn(std::string_view key) const {
    const auto at = std::ranges::find(m_keys, key);
    return at != m_keys.end() && m_indexes[static_cast<std::size_t>(at - m_keys.begin())];
}

std::string CsvTable::field(const CsvRecord& row, std::string_view key) const {
    const auto at = std::ranges::find(m_keys, key);
    if (at == m_keys.end())
        return {};
    const auto& index = m_indexes[static_cast<std::size_t>(at - m_keys.begin())];
    return index ? std::string(trimmed(row.fields.at(*index))) : std::string();
}

} // namespace revodivi::admin
