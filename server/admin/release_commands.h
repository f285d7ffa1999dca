#pragma once

#include "server/admin/verb.h"

#include <vector>

namespace revodivi::admin {

/// The verbs of "revodivi-admin release".
[[nodiscard]] std::vector<Verb> releaseVerbs();

} // namespace revodivi::admin
