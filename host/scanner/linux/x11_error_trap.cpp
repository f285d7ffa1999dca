#include "host/scanner/linux/x11_error_trap.h"

#include <map>
#include <mutex>
#include <utility>

namespace revodivi::host {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<Display*, bool> watched;
    XErrorHandler previous = nullptr;
    XIOErrorHandler previousIo = nullptr;
};

Registry& registry() {
    static Registry* instance = new Registry; // outlives every connection
    return *instance;
}

int onXError(Display* display, XErrorEvent* event) {
    XErrorHandler previous = nullptr;
    {
        Registry& shared = registry();
        std::lock_guard lock(shared.mutex);
        if (const auto found = shared.watched.find(display); found != shared.watched.end()) {
            found->second = true;
            return 0;
        }
        previous = shared.previous;
    }
    return previous != nullptr ? previous(display, event) : 0;
}

// Xlib's default handler for a lost connection ends the process. For our
// own connections it returns instead; the connection's exit handler then
// notes the loss and the tap ends as closed.
int onXIoError(Display* display) {
    XIOErrorHandler previous = nullptr;
    {
        Registry& shared = registry();
        std::lock_guard lock(shared.mutex);
        if (shared.watched.contains(display))
            return 0;
        previous = shared.previousIo;
    }
    return previous != nullptr ? previous(display) : 0;
}

} // namespace

void watchXErrors(Display* display) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        // Held across the swap so no error sees the handler without its
        // predecessor to pass on to.
        std::lock_guard lock(registry().mutex);
        registry().previous = XSetErrorHandler(&onXError);
        registry().previousIo = XSetIOErrorHandler(&onXIoError);
    });
    std::lock_guard lock(registry().mutex);
    registry().watched[display] = false;
}

void unwatchXErrors(Display* display) {
    std::lock_guard lock(registry().mutex);
    registry().watched.erase(display);
}

bool takeXError(Display* display) {
    std::lock_guard lock(registry().mutex);
    const auto found = registry().watched.find(display);
    if (found == registry().watched.end())
        return false;
    return std::exchange(found->second, false);
}

} // namespace revodivi::host
