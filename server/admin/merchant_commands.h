#pragma once

#include "server/admin/verb.h"

#include <vector>

namespace revodivi::admin {

/// The verbs of "revodivi-admin merchant".
[[nodiscard]] std::vector<Verb> merchantVerbs();

} // namespace revodivi::admin
