#pragma once

#include "server/admin/command_line.h"
#include "server/admin/database.h"
#include "server/admin/failure.h"
#include "server/admin/merchant.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace revodivi::admin {

/// What the tool takes from its surroundings.
struct Environment {
    /// REVODIVI_DATABASE_URL, used when --database is not given.
    std::string databaseUrl;
    /// The revodivi-release executable (REVODIVI_RELEASE_TOOL, or the one
    /// beside revodivi-admin, or the one on PATH).
    std::string releaseTool = "revodivi-release";
};

/// What a verb works with while it runs.
struct Session {
    Database& db;
    const ParsedOptions& options;
    /// The merchant of --merchant, for verbs that act on one merchant.
    const Merchant* merchant = nullptr;
    std::ostream& out;
    std::ostream& err;
    const Environment& environment;

    [[nodiscard]] const Merchant& shop() const { return *merchant; }
};

/// One "revodivi-admin NOUN VERB" command.
struct Verb {
    std::string noun;
    std::string name;
    std::string summary;
    /// More lines for --help.
    std::string details;
    std::vector<OptionSpec> options;
    std::vector<PositionalSpec> positionals;
    /// Takes --merchant ID|NAME, resolved before run() is called.
    bool perMerchant = true;
    std::function<Outcome(Session&)> run;
};

} // namespace revodivi::admin
