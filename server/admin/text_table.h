#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace revodivi::admin {

/// Rows printed in columns padded to their widest cell (counted in code
/// points), two spaces apart; the first row is the heading.
class TextTable {
public:
    explicit TextTable(std::vector<std::string> heading);

    void add(std::vector<std::string> row);
    [[nodiscard]] bool empty() const { return m_rows.size() <= 1; }
    void print(std::ostream& out) const;

private:
    std::vector<std::vector<std::string>> m_rows;
};

/// "name  value" lines, the values lined up.
void printFields(std::ostream& out, const std::vector<std::pair<std::string, std::string>>& fields);

} // namespace revodivi::admin
