#pragma once

#include "host/commands/command_table.h"
#include "host/credentials/secret_store.h"
#include "host/documents/encrypted_documents.h"

#include <QThreadPool>

namespace revodivi::host {

/// Registers the nine storage commands (device credentials and the three
/// documents) on the system keychain and QUEUE_IO, replacing any entries of
/// the same names.
void addStorageCommands(CommandTable& table, const QString& appDataDir);

/// The same on the given keychain, lock and worker pool. `secrets`, `lock`
/// and `pool` must outlive the table.
void addStorageCommands(CommandTable& table, const QString& appDataDir, SecretStore& secrets,
                        QueueIo& lock, QThreadPool& pool);

} // namespace revodivi::host
