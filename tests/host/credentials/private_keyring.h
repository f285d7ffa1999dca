#pragma once

#include <gtest/gtest.h>

#include <QtGlobal>

namespace revodivi::host::testing {

/// Tests that use the system keychain run only inside
/// tests/support/with-keyring.sh, so they never reach the user's own keychain.
inline void requirePrivateKeyring() {
    if (qEnvironmentVariable("REVODIVI_KEYRING_STAGE") != QStringLiteral("inside-bus"))
        GTEST_FAIL() << "run this test through tests/support/with-keyring.sh";
}

} // namespace revodivi::host::testing
