// x11_helpers.h - small helpers of the window tests that talk to the X
// server or to xdotool directly. Include it last: Xlib defines macros
// (None, Bool, AnyKey) that clash with other headers.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

// First line of a command's output, without its line end.
inline std::string FirstLine(const char* cmd) {
    std::string out;
    if (FILE* p = popen(cmd, "r")) {
        char line[256];
        if (fgets(line, sizeof line, p)) out = line;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Asks window id to close as a window manager would (WM_DELETE_WINDOW),
// and waits until the X server has passed the request on.
inline void SendClose(unsigned long id) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, id, False, NoEventMask, &e);
    XSync(d, False);
    XCloseDisplay(d);
}
