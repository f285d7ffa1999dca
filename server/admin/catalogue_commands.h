#pragma once

#include "server/admin/verb.h"

#include <vector>

namespace revodivi::admin {

/// The verbs of "revodivi-admin catalogue".
[[nodiscard]] std::vector<Verb> catalogueVerbs();

} // namespace revodivi::admin
