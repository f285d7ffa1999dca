#pragma once

namespace revodivi::host {

/// The terminal's whole life: start-up, the window, the event loop.
int run(int argc, char** argv);

} // namespace revodivi::host
