#pragma once

#include "server/admin/verb.h"

#include <vector>

namespace revodivi::admin {

/// The verbs of "revodivi-admin offer".
[[nodiscard]] std::vector<Verb> offerVerbs();

} // namespace revodivi::admin
