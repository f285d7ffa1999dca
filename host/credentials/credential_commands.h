#pragma once

#include "host/commands/command_table.h"
#include "host/credentials/secret_store.h"

#include <QThreadPool>

namespace revodivi::host {

/// load_device_credentials, save_device_credentials and
/// clear_device_credentials on `secrets`, run on `pool`.
void addCredentialCommands(CommandTable& table, SecretStore& secrets, QThreadPool& pool);

} // namespace revodivi::host
