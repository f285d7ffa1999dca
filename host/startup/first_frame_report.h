#pragma once

#include <functional>

class QWidget;

namespace revodivi::host {

/// For start-up measurements: when REVODIVI_REPORT_FIRST_FRAME is set, prints
/// to standard output, once each, `first_paint_ms N` after the window's first
/// painted frame and `first_frame_ms N` after the first frame painted while
/// `settled` holds (the interface past its restoring form). N is milliseconds
/// on the monotonic clock since this program's static initialisation, just
/// before main: the zero a web-view shell takes at the top of its main, so the
/// two figures compare. Without the variable nothing is installed.
void reportFirstFrameWhen(QWidget& window, std::function<bool()> settled);

} // namespace revodivi::host
