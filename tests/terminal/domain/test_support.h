#pragma once

#include "terminal/domain/domain_error.h"

#include <string>

namespace revodivi::domain::testing {

// The fixed text a domain rule failed with, or "no failure".
template <typename Call> std::string failureText(Call&& call) {
    try {
        static_cast<void>(call());
    } catch (const DomainError& error) {
        return error.what();
    }
    return "no failure";
}

} // namespace revodivi::domain::testing
