#include "core/json_text.h"

#include "core/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace revodivi::core {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t zeroBytes(std::uint64_t word) {
    return (word - kOnes) & ~word & kHighBits;
}

static_assert(std::endian::native == std::endian::little,
              "the first special byte is found from the low end of the word");

/// How many of the eight bytes at `at` are plain string content (no quote,
/// backslash, control character or non-ASCII byte) before the first that is
/// not; 8 when all are. Jumping straight to the end of a short string saves
/// a step and a branch per byte of every name and value.
int plainStringBytes(const unsigned char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    // Each test flags its lowest matching byte exactly (a borrow only runs
    // upwards from a true match), so the lowest flag of all is the first
    // special byte.
    const std::uint64_t special =
        (zeroBytes(word ^ (kOnes * '"')) | zeroBytes(word ^ (kOnes * '\\')) |
         ((word - kOnes * 0x20) & ~word) | word) &
        kHighBits;
    return std::countr_zero(special) / 8;
}

bool isDigit(unsigned char byte) {
    return byte >= '0' && byte <= '9';
}

int hexValue(unsigned char byte) {
    if (byte >= '0' && byte <= '9')
        return byte - '0';
    if (byte >= 'a' && byte <= 'f')
        return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F')
        return byte - 'A' + 10;
    return -1;
}

class JsonCheck {
public:
    explicit JsonCheck(std::string_view text)
        : m_at(reinterpret_cast<const unsigned char*>(text.data()))
        , m_end(m_at + text.size()) {}

    bool run(bool arrayOnly) {
        skipSpace();
        if (m_at == m_end || (arrayOnly && *m_at != '['))
            return false;
        return values() && (skipSpace(), m_at == m_end);
    }

private:
    /// Values and the containers around them, without recursion: `m_open`
    /// holds the brackets still open, so nesting depth costs no stack.
    bool values() {
        for (;;) {
            if (!value())
                return false;
            // After a value: close containers until one continues with ','.
            for (;;) {
                if (m_open.empty())
                    return true;
                skipSpace();
                if (m_at == m_end)
                    return false;
                const unsigned char next = *m_at++;
                if (next == ',') {
                    if (m_open.back() == '{' && !memberName())
                        return false;
                    break;
                }
                if (next != (m_open.back() == '[' ? ']' : '}'))
                    return false;
                m_open.pop_back();
            }
        }
    }

    /// One value; an opened container with its first member name or
    /// element pending counts as "the next value comes now".
    bool value() {
        for (;;) {
            skipSpace();
            if (m_at == m_end)
                return false;
            switch (*m_at) {
            case '[':
                ++m_at;
                m_open.push_back('[');
                skipSpace();
                if (m_at != m_end && *m_at == ']') {
                    ++m_at;
                    m_open.pop_back();
                    return true;
                }
                continue;
            case '{':
                ++m_at;
                m_open.push_back('{');
                skipSpace();
                if (m_at != m_end && *m_at == '}') {
                    ++m_at;
                    m_open.pop_back();
                    return true;
                }
                if (!memberName())
                    return false;
                continue;
            case '"':
                return string();
            case 't':
                return literal("true");
            case 'f':
                return literal("false");
            case 'n':
                return literal("null");
            default:
                return number();
            }
        }
    }

    /// `"name"` and `:` of an object member.
    bool memberName() {
        skipSpace();
        if (m_at == m_end || *m_at != '"' || !string())
            return false;
        skipSpace();
        if (m_at == m_end || *m_at != ':')
            return false;
        ++m_at;
        return true;
    }

    void skipSpace() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(m_end - m_at) < word.size() ||
            std::memcmp(m_at, word.data(), word.size()) != 0)
            return false;
        m_at += word.size();
        return true;
    }

    bool digits() {
        if (m_at == m_end || !isDigit(*m_at))
            return false;
        while (m_at != m_end && isDigit(*m_at))
            ++m_at;
        return true;
    }

    bool number() {
        if (*m_at == '-')
            ++m_at;
        if (m_at == m_end)
            return false;
        if (*m_at == '0')
            ++m_at;
        else if (!digits())
            return false;
        if (m_at != m_end && *m_at == '.') {
            ++m_at;
            if (!digits())
                return false;
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            if (!digits())
                return false;
        }
        return true;
    }

    bool string() {
        ++m_at; // the opening quote
        for (;;) {
            while (m_end - m_at >= 8) {
                const int plain = plainStringBytes(m_at);
                m_at += plain;
                if (plain < 8)
                    break;
            }
            if (m_at == m_end)
                return false;
            const unsigned char byte = *m_at;
            if (byte == '"') {
                ++m_at;
                return true;
            }
            if (byte == '\\') {
                if (!escape())
                    return false;
            } else if (byte < 0x20) {
                return false;
            } else if (byte < 0x80) {
                ++m_at;
            } else {
                const std::size_t length = utf8SequenceLength(m_at, m_end);
                if (length == 0)
                    return false;
                m_at += length;
            }
        }
    }

    bool escape() {
        ++m_at; // the backslash
        if (m_at == m_end)
            return false;
        switch (*m_at++) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        const int unit = codeUnit();
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
            return false;
        if (unit < 0xD800 || unit > 0xDBFF)
            return true;
        // A high surrogate must be followed by an escaped low one.
        if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u')
            return false;
        m_at += 2;
        const int low = codeUnit();
        return low >= 0xDC00 && low <= 0xDFFF;
    }

    /// The four hex digits of a \u escape, or -1.
    int codeUnit() {
        if (m_end - m_at < 4)
            return -1;
        int unit = 0;
        for (int index = 0; index < 4; ++index) {
            const int digit = hexValue(*m_at++);
            if (digit < 0)
                return -1;
            unit = unit * 16 + digit;
        }
        return unit;
    }

    const unsigned char* m_at;
    const unsigned char* const m_end;
    std::vector<unsigned char> m_open;
};

} // namespace

bool isOneJsonValue(std::string_view text) {
    return JsonCheck(text).run(false);
}

bool isOneJsonArray(std::string_view text) {
    return JsonCheck(text).run(true);
}

} // namespace revodivi::core
