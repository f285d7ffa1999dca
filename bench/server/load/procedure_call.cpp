#include "procedure_call.h"

namespace revodivi::bench {

CallAnswer::Kind kindOfFailure(const std::string& code) {
    const auto startsWith = [&code](const char* prefix) { return code.rfind(prefix, 0) == 0; };
    if (code == "P0001" || startsWith("22") || startsWith("23") || startsWith("28") ||
        startsWith("42")) {
        return CallAnswer::Kind::Refused;
    }
    return CallAnswer::Kind::Unknown;
}

} // namespace revodivi::bench
