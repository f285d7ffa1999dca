#pragma once

#include "server/admin/verb.h"

#include <vector>

namespace revodivi::admin {

/// The verbs of "revodivi-admin register".
[[nodiscard]] std::vector<Verb> registerVerbs();

} // namespace revodivi::admin
