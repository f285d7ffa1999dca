#include "host/updates/release_verification.h"

#include "host/updates/minisign.h"
#include "host/updates/release_comment.h"

namespace revodivi::host {

std::expected<void, QString> verifyReleaseArchive(const QString& publicKeyBase64,
                                                  const QString& signatureBase64,
                                                  const std::filesystem::path& archive,
                                                  const ExpectedRelease& expected) {
    const auto decoded = decodeReleaseSignature(publicKeyBase64, signatureBase64);
    if (!decoded)
        return std::unexpected(decoded.error());
    if (auto verified = verifyMinisignFile(decoded->publicKey, decoded->signature, archive);
        !verified)
        return verified;
    // Only now is the trusted comment known to be the publisher's.
    return checkReleaseComment(decoded->signature.trustedComment, expected.version,
                               expected.platformKeys);
}

} // namespace revodivi::host
