#pragma once

#include "gateway/rpc_catalog.h"

#include <expected>
#include <string>

namespace revodivi::gateway {

// Reads the functions of a schema from the database's catalogue over a
// short-lived connection of its own.
[[nodiscard]] std::expected<RpcCatalog, std::string> loadRpcCatalog(const std::string& conninfo,
                                                                    const std::string& schema);

} // namespace revodivi::gateway
