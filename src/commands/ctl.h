#pragma once

namespace revodivi::host {

/// revodivi-ctl <command> [json-object]: runs one host command without the
/// window and prints its JSON answer (exit 0) or its error text on stderr
/// (exit 1). Refuses while the terminal runs, so two processes never write
/// the documents or create the document key at once.
int runCtl(int argc, char** argv);

} // namespace revodivi::host
