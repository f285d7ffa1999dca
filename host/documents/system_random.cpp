#include "host/documents/system_random.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace revodivi::host {

std::expected<void, QString> fillRandom(unsigned char* bytes, std::size_t size) {
    // getentropy hands out at most 256 bytes per call.
    constexpr std::size_t kMaxChunk = 256;
    while (size > 0) {
        const std::size_t chunk = std::min(size, kMaxChunk);
        if (getentropy(bytes, chunk) != 0)
            return std::unexpected(QStringLiteral("The system random source failed: %1")
                                       .arg(QString::fromLocal8Bit(std::strerror(errno))));
        bytes += chunk;
        size -= chunk;
    }
    return {};
}

} // namespace revodivi::host
