#include "server/admin/csv.h"

#include "core/utf8.h"

namespace revodivi::admin {

namespace {

/// Reads records one by one, keeping the line count across quoted breaks.
class CsvScanner {
public:
    explicit CsvScanner(std::string_view text)
        : m_text(text) {
        if (m_text.starts_with("\xEF\xBB\xBF"))
            m_at = 3;
    }

    [[nodiscard]] bool atEnd() const { return m_at >= m_text.size(); }

    /// Skips empty lines; answers false at the end of the text.
    bool skipEmptyLines() {
        while (!atEnd() && isBreak(m_text[m_at]))
            consumeBreak();
        return !atEnd();
    }

    CsvRecord next() {
        CsvRecord record{.line = m_line};
        std::string field;
        while (true) {
            if (atEnd() || isBreak(m_text[m_at])) {
                record.fields.push_back(std::move(field));
                if (!atEnd())
                    consumeBreak();
                break;
            }
            if (m_text[m_at] == '"' && field.empty() && fieldStart()) {
                if (!readQuoted(field, record))
                    return record;
                continue;
            }
            if (m_text[m_at] == ',') {
                record.fields.push_back(std::move(field));
                field.clear();
                ++m_at;
                m_fieldStart = true;
                continue;
            }
            if (m_text[m_at] == '"') {
                fail(record, "a quote inside a field that does not start with one; quote the "
                             "whole field and double the quote");
                return record;
            }
            field += m_text[m_at++];
            m_fieldStart = false;
        }
        m_fieldStart = true;
        for (std::size_t index = 0; index < record.fields.size(); ++index) {
            if (!core::isValidUtf8(record.fields[index])) {
                record.error = "field " + std::to_string(index + 1) + " is not valid UTF-8 text";
                break;
            }
        }
        return record;
    }

private:
    static bool isBreak(char character) { return character == '\n' || character == '\r'; }

    [[nodiscard]] bool fieldStart() const { return m_fieldStart; }

    void consumeBreak() {
        if (m_text[m_at] == '\r' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n')
            ++m_at;
        ++m_at;
        ++m_line;
    }

    /// Reads a quoted field up to its closing quote; false (with the error
    /// set) when the quote is never closed or text follows it.
    bool readQuoted(std::string& field, CsvRecord& record) {
        ++m_at;
        while (true) {
            if (atEnd()) {
                record.error = "a quoted field is never closed";
                return false;
            }
            const char character = m_text[m_at];
            if (character == '"') {
                if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '"') {
                    field += '"';
                    m_at += 2;
                    continue;
                }
                ++m_at;
                break;
            }
            if (isBreak(character)) {
                // A break inside quotes is part of the field, kept as written.
                field += character;
                if (character == '\r' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n')
                    field += m_text[++m_at];
                ++m_at;
                ++m_line;
                continue;
            }
            field += character;
            ++m_at;
        }
        m_fieldStart = false;
        if (!atEnd() && m_text[m_at] != ',' && !isBreak(m_text[m_at])) {
            fail(record, "text after the closing quote of a field");
            return false;
        }
        return true;
    }

    /// Records the error and skips the rest of the physical line.
    void fail(CsvRecord& record, std::string error) {
        record.error = std::move(error);
        while (!atEnd() && !isBreak(m_text[m_at]))
            ++m_at;
        if (!atEnd())
            consumeBreak();
        m_fieldStart = true;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::size_t m_line = 1;
    bool m_fieldStart = true;
};

bool needsQuotes(std::string_view field) {
    return field.find_first_of(",\"\r\n") != std::string_view::npos ||
           (!field.empty() && (field.front() == ' ' || field.back() == ' '));
}

} // namespace

std::vector<CsvRecord> readCsv(std::string_view text) {
    std::vector<CsvRecord> records;
    CsvScanner scanner(text);
    while (scanner.skipEmptyLines()) {
        records.push_back(scanner.next());
    }
    return records;
}

std::string csvLine(std::span<const std::string> fields) {
    std::string line;
    for (std::size_t index = 0; index < fields.size(); ++index) {
        if (index > 0)
            line += ',';
        const std::string& field = fields[index];
        if (!needsQuotes(field)) {
            line += field;
            continue;
        }
        line += '"';
        for (const char character : field) {
            if (character == '"')
                line += '"';
            line += character;
        }
        line += '"';
    }
    line += "\r\n";
    return line;
}

} // namespace revodivi::admin
