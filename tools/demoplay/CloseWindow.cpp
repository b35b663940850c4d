// zq-close-window PID: asks each top-level window of a process to close, on the X display that DISPLAY names, with
// the message a window manager sends when its close button is pressed (WM_DELETE_WINDOW). The demo check runs on
// a virtual X server without a window manager, and a window destroyed from outside would not be an orderly close.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace
{

// The process id a window carries in _NET_WM_PID, or 0.
unsigned long windowProcess(Display* display, Window window, Atom pidAtom)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data != nullptr)
    {
        if (type == XA_CARDINAL && format == 32 && items == 1)
        {
            // 32-bit properties come as longs.
            pid = *reinterpret_cast<unsigned long*>(data);
        }
        XFree(data);
    }
    return pid;
}

// Whether the window takes WM_DELETE_WINDOW messages.
bool takesCloseRequests(Display* display, Window window, Atom deleteWindow)
{
    Atom* protocols = nullptr;
    int count = 0;
    bool takes = false;
    if (XGetWMProtocols(display, window, &protocols, &count) != 0)
    {
        for (int i = 0; i < count; ++i)
        {
            takes = takes || protocols[i] == deleteWindow;
        }
        XFree(protocols);
    }
    return takes;
}

} // namespace

int main(int argc, char** argv)
{
    char* end = nullptr;
    const unsigned long pid = argc == 2 ? std::strtoul(argv[1], &end, 10) : 0;
    if (pid == 0 || end == nullptr || *end != '\0')
    {
        std::cerr << "usage: zq-close-window PID\n";
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::cerr << "zq-close-window: cannot open the X display\n";
        return 1;
    }
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = XDefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int asked = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            const Window window = children[i];
            if (windowProcess(display, window, pidAtom) != pid || !takesCloseRequests(display, window, deleteWindow))
            {
                continue;
            }
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, window, False, NoEventMask, &event);
            ++asked;
        }
        if (children != nullptr)
        {
            XFree(children);
        }
    }
    XSync(display, False);
    XCloseDisplay(display);
    if (asked == 0)
    {
        std::cerr << "zq-close-window: no window of process " << pid << " takes a close request\n";
        return 1;
    }
    return 0;
}
