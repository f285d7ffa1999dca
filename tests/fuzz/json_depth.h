#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace revodivi::fuzz {

/// The levels of arrays and objects in `value` (0 for a scalar, 1 for a flat
/// array), counted without recursion: the values under test may be nested
/// deeper than a recursive walk could go.
template <typename Json> std::size_t depthOf(const Json& value) {
    std::size_t deepest = 0;
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (!current->is_structured())
            continue;
        deepest = std::max(deepest, depth + 1);
        for (const Json& child : *current)
            pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

} // namespace revodivi::fuzz
