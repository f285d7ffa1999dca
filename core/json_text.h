#pragma once

#include <string_view>

namespace revodivi::core {

/// True when `text` is exactly one complete JSON value (RFC 8259) with
/// nothing but JSON whitespace around it. Strings must be strict UTF-8 and
/// surrogate escapes paired. Unlike nlohmann::json::accept, a NUL byte does
/// not end the text early, and the check runs several times faster: it runs
/// on every save of documents of up to 5,000,000 bytes.
[[nodiscard]] bool isOneJsonValue(std::string_view text);

/// The same, and the value is an array.
[[nodiscard]] bool isOneJsonArray(std::string_view text);

} // namespace revodivi::core
