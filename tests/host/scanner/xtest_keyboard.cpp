#include "tests/host/scanner/xtest_keyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace revodivi::host::testing {

XTestKeyboard::XTestKeyboard()
    : m_display(XOpenDisplay(nullptr)) {}

XTestKeyboard::~XTestKeyboard() {
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

unsigned XTestKeyboard::keycode(const std::string& keysym) {
    return XKeysymToKeycode(m_display, XStringToKeysym(keysym.c_str()));
}

void XTestKeyboard::send(const std::string& keysym, bool press, bool awaitReply) {
    XTestFakeKeyEvent(m_display, keycode(keysym), press ? True : False, CurrentTime);
    if (awaitReply)
        XSync(m_display, False);
    else
        XFlush(m_display);
}

void XTestKeyboard::press(const std::string& keysym) {
    send(keysym, true);
}

void XTestKeyboard::release(const std::string& keysym) {
    send(keysym, false);
}

void XTestKeyboard::tap(const std::string& keysym) {
    press(keysym);
    release(keysym);
}

void XTestKeyboard::tapWithoutReply(const std::string& keysym) {
    send(keysym, true, false);
    send(keysym, false, false);
}

} // namespace revodivi::host::testing
