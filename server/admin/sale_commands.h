#pragma once

#include "server/admin/verb.h"

#include <vector>

namespace revodivi::admin {

/// The verbs of "revodivi-admin sale".
[[nodiscard]] std::vector<Verb> saleVerbs();

} // namespace revodivi::admin
