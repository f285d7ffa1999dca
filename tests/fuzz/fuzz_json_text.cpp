// The host's own checks of the texts the terminal asks it to store: strict
// UTF-8, one JSON value, one JSON array. Each must agree with an independent
// reader: Qt's UTF-8 decoder for the encoding, the JSON library's full parser
// for the grammar (where the library reads the text the same way).
#include "core/json_text.h"
#include "core/utf8.h"
#include "fuzz_check.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>

namespace {

/// Qt replaces what is not UTF-8, so valid text alone comes back whole. The
/// leading letter keeps Qt from dropping a byte order mark at the start.
bool decodesAndEncodesBack(std::string_view bytes) {
    const QByteArray original =
        "x" + QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromUtf8(original).toUtf8() == original;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(revodivi::core::isValidUtf8(text) == decodesAndEncodesBack(text));

    // A NUL byte is neither JSON whitespace nor allowed raw inside a string;
    // the library would take it for the end of the text.
    if (text.find('\0') != std::string_view::npos) {
        FUZZ_CHECK(!revodivi::core::isOneJsonValue(text));
        return 0;
    }
    // The library skips a byte order mark before the value, which stored
    // documents never start with.
    if (text.starts_with("\xEF\xBB\xBF"))
        return 0;
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error&) {
        FUZZ_CHECK(!revodivi::core::isOneJsonValue(text));
        FUZZ_CHECK(!revodivi::core::isOneJsonArray(text));
        return 0;
    } catch (const nlohmann::json::out_of_range&) {
        // A number beyond a double: JSON's grammar allows it, the library
        // stops there, so the rest of the text is not known to be JSON.
        return 0;
    }
    FUZZ_CHECK(revodivi::core::isOneJsonValue(text));
    FUZZ_CHECK(revodivi::core::isOneJsonArray(text) == parsed.is_array());
    return 0;
}
