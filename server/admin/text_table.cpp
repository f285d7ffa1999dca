#include "server/admin/text_table.h"

#include "server/admin/values.h"

#include <algorithm>

namespace revodivi::admin {

TextTable::TextTable(std::vector<std::string> heading) {
    m_rows.push_back(std::move(heading));
}

void TextTable::add(std::vector<std::string> row) {
    row.resize(m_rows.front().size());
    m_rows.push_back(std::move(row));
}

void TextTable::print(std::ostream& out) const {
    std::vector<std::size_t> widths(m_rows.front().size(), 0);
    for (const auto& row : m_rows) {
        for (std::size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], codePoints(row[column]));
    }
    for (const auto& row : m_rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            if (column + 1 < row.size())
                line += std::string(widths[column] - codePoints(row[column]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out << line << '\n';
    }
}

void printFields(std::ostream& out,
                 const std::vector<std::pair<std::string, std::string>>& fields) {
    std::size_t width = 0;
    for (const auto& [name, value] : fields)
        width = std::max(width, codePoints(name));
    for (const auto& [name, value] : fields)
        out << name << std::string(width - codePoints(name) + 2, ' ') << value << '\n';
}

} // namespace revodivi::admin
