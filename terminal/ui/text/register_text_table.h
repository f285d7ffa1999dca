#pragma once

#include "terminal/ui/text/text_key.h"

#include <span>
#include <string_view>

namespace revodivi::ui {

/// One row of the register's text table: the key, its name, and the text in
/// each language as UTF-8.
struct RegisterTextRow {
    TextKey key;
    std::string_view name;
    std::string_view english;
    std::string_view arabic;
};

/// Every row, in the order of TextKey.
[[nodiscard]] std::span<const RegisterTextRow> registerTextTable() noexcept;

} // namespace revodivi::ui
