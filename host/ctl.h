#pragma once

#include "host/commands/command_result.h"

#include <QString>

#include <expected>
#include <istream>
#include <span>

namespace revodivi::host {

/// revodivi-ctl <command> [json-object | -]: runs one host command without
/// the window and prints its JSON answer (exit 0) or its error text on
/// stderr (exit 1). Refuses while the terminal runs, so two processes never
/// write the documents or create the document key at once.
int runCtl(int argc, char** argv);

/// The command's arguments from what follows the command name: nothing (no
/// arguments), one JSON object, or "-" for one JSON object read from
/// `input`. The last keeps a secret such as the device token out of process
/// listings and shell history. Fails with a fixed text that never quotes
/// what was given.
[[nodiscard]] std::expected<Json, QString> readCtlArguments(std::span<const char* const> rest,
                                                            std::istream& input);

} // namespace revodivi::host
