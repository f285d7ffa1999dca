#pragma once

#include "gateway/http_message.h"

#include <optional>
#include <string>

namespace revodivi::gateway {

// Checks that a request carries the anonymous key: as the apikey header (or
// query parameter), and as the bearer token when Authorization is present.
// Returns the refusal to send, or nothing when the request may pass.
[[nodiscard]] std::optional<HttpResponse> checkAnonKey(const HttpRequest& request,
                                                       const std::string& anonKey);

// Compares secrets in time that does not depend on where they differ.
[[nodiscard]] bool equalSecrets(const std::string& a, const std::string& b);

} // namespace revodivi::gateway
