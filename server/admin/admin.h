#pragma once

#include "server/admin/verb.h"

#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace revodivi::admin {

/// revodivi-admin NOUN VERB [arguments]: a merchant's own data (merchant,
/// loyalty rule, catalogue, customers, offers, registers, sales, releases)
/// without SQL. Writes results to `out` and one-line errors to `err`;
/// answers the exit status (see ExitCode).
int runAdmin(std::span<const std::string> arguments, const Environment& environment,
             std::ostream& out, std::ostream& err);

/// Every verb, in the order --help lists them.
[[nodiscard]] const std::vector<Verb>& allVerbs();

} // namespace revodivi::admin
