#pragma once

#include "terminal/ui/text/text_key.h"

#include <span>
#include <string_view>

namespace revodivi::ui {

/// One row of the register's text table: the key, its name, the text in
/// each language as UTF-8, and whether the text tells of a failure or a
/// refusal (drawn in the error style wherever it is shown as a message).
struct RegisterTextRow {
    TextKey key;
    std::string_view name;
    std::string_view english;
    std::string_view arabic;
    bool failure = false;
};

/// Every row, in the order of TextKey.
[[nodiscard]] std::span<const RegisterTextRow> registerTextTable() noexcept;

} // namespace revodivi::ui
