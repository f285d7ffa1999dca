#include "bench/host/scanner/xtest_burst.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <thread>

namespace revodivi::host::bench {

XTestBurst::XTestBurst()
    : m_display(XOpenDisplay(nullptr)) {}

XTestBurst::~XTestBurst() {
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

std::vector<std::chrono::steady_clock::time_point>
XTestBurst::type(const std::vector<std::string>& keysyms, std::chrono::microseconds spacing) {
    std::vector<KeyCode> codes;
    for (const std::string& name : keysyms)
        codes.push_back(XKeysymToKeycode(m_display, XStringToKeysym(name.c_str())));

    std::vector<std::chrono::steady_clock::time_point> sent;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t index = 0; index < codes.size(); ++index) {
        std::this_thread::sleep_until(start + spacing * static_cast<int>(index));
        sent.push_back(std::chrono::steady_clock::now());
        XTestFakeKeyEvent(m_display, codes[index], True, CurrentTime);
        XTestFakeKeyEvent(m_display, codes[index], False, CurrentTime);
        XFlush(m_display);
    }
    XSync(m_display, False);
    return sent;
}

FocusedTill::FocusedTill()
    : m_display(XOpenDisplay(nullptr)) {
    if (m_display == nullptr)
        return;
    const Window window =
        XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 320, 80, 0, 0, 0);
    XSelectInput(m_display, window,
                 KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
    XMapWindow(m_display, window);
    XEvent event;
    do
        XNextEvent(m_display, &event);
    while (event.type != MapNotify);
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    do
        XNextEvent(m_display, &event);
    while (event.type != FocusIn);
    m_focused = true;
    m_thread = std::thread([this] { drain(); });
}

FocusedTill::~FocusedTill() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

void FocusedTill::drain() {
    while (!m_stop) {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == KeyPress)
                ++m_keys;
        }
        pollfd watched{ConnectionNumber(m_display), POLLIN, 0};
        (void)poll(&watched, 1, 50);
    }
}

} // namespace revodivi::host::bench
