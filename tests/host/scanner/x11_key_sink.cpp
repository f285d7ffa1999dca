// A plain X client standing for the merchant's till: it takes the keyboard
// focus, says "ready", and prints the text of the keys it receives as one
// line once Return arrives. The scanner tests check that the listener leaves
// what this client receives unchanged.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_key_sink: no display\n");
        return 2;
    }
    alarm(60); // never outlive a stuck test

    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 320, 80, 0, 0, 0);
    XSelectInput(display, window, KeyPressMask | StructureNotifyMask | FocusChangeMask);
    XMapWindow(display, window);
    XEvent event;
    do
        XNextEvent(display, &event);
    while (event.type != MapNotify);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    do
        XNextEvent(display, &event);
    while (event.type != FocusIn);
    std::printf("ready\n");
    std::fflush(stdout);

    std::string line;
    for (;;) {
        XNextEvent(display, &event);
        if (event.type != KeyPress)
            continue;
        char text[16];
        KeySym keysym = NoSymbol;
        const int length = XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
        if (keysym == XK_Return)
            break;
        line.append(text, static_cast<std::size_t>(length));
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    XCloseDisplay(display);
    return 0;
}
