#pragma once

#include "server/admin/verb.h"

#include <vector>

namespace revodivi::admin {

/// The verbs of "revodivi-admin customer".
[[nodiscard]] std::vector<Verb> customerVerbs();

} // namespace revodivi::admin
