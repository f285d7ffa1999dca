#pragma once

#include <string>

struct _XDisplay;

namespace revodivi::host::testing {

/// Presses and releases keys through XTest, as a keyboard (or a scanner)
/// would: the server delivers them to the focused client and RECORD sees
/// them as device events. Keys are named by X keysym name ("a", "Shift_L").
/// Kept apart from Qt headers, which X11's macros would break.
class XTestKeyboard {
public:
    XTestKeyboard();
    ~XTestKeyboard();
    XTestKeyboard(const XTestKeyboard&) = delete;
    XTestKeyboard& operator=(const XTestKeyboard&) = delete;

    [[nodiscard]] bool connected() const { return m_display != nullptr; }
    void press(const std::string& keysym);
    void release(const std::string& keysym);
    void tap(const std::string& keysym);
    /// Sends a press and a release without waiting for any reply, so the
    /// server gets no reason of ours to write to a client.
    void tapWithoutReply(const std::string& keysym);
    /// The X key code of `keysym` on this server's keyboard map.
    [[nodiscard]] unsigned keycode(const std::string& keysym);

private:
    void send(const std::string& keysym, bool press, bool awaitReply = true);
    _XDisplay* m_display;
};

} // namespace revodivi::host::testing
