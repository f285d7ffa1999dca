#include "host/platform/system_uuids.h"

#include <sodium.h>

#include <stdexcept>

namespace revodivi::host {

SystemUuids::SystemUuids() {
    // Safe to call more than once; fails only when no random source exists.
    if (sodium_init() < 0)
        throw std::runtime_error("The random source is unavailable");
}

domain::UuidBytes SystemUuids::randomUuidBytes() {
    domain::UuidBytes bytes;
    randombytes_buf(bytes.data(), bytes.size());
    return bytes;
}

} // namespace revodivi::host
