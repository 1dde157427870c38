// Closing windows by title on X11.
#include "windowcloser.h"

#ifdef CLOCKGUARD_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace clockguard {

#ifdef CLOCKGUARD_HAVE_X11
namespace {

// Windows come and go while the tree is walked; their errors are expected.
int ignoreXErrors(Display *, XErrorEvent *)
{
    // Returning zero swallows the error, for example from a window destroyed between XQueryTree
    // and reading its properties, instead of letting Xlib's default handler end the process.
    return 0;
}

// Prefers the _NET_WM_NAME property as UTF-8 and falls back to WM_NAME; an empty string comes back
// when neither yields a title.
QString windowTitle(Display *dpy, Window w)
{
    const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // At most 1024 32-bit units are read; the data is freed even when its type is not UTF8_STRING,
    // and then the WM_NAME path is tried.
    if (XGetWindowProperty(dpy, w, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        const QString title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
        XFree(data);
        if (type == utf8)
            return title;
    }
    XTextProperty prop{};
    if (XGetWMName(dpy, w, &prop) && prop.value) {
        char **list = nullptr;
        int n = 0;
        QString title;
        // A non-negative result counts as success, since positive values only report characters
        // that could not be converted; only the first string is used.
        if (Xutf8TextPropertyToTextList(dpy, &prop, &list, &n) >= Success && n > 0 && list) {
            title = QString::fromUtf8(list[0]);
            XFreeStringList(list);
        }
        XFree(prop.value);
        return title;
    }
    return {};
}

// Only windows listing WM_DELETE_WINDOW among their WM_PROTOCOLS are asked to close, as the client
// message means nothing to other windows.
bool acceptsDelete(Display *dpy, Window w, Atom deleteAtom)
{
    Atom *protocols = nullptr;
    int n = 0;
    bool found = false;
    if (XGetWMProtocols(dpy, w, &protocols, &n)) {
        for (int i = 0; i < n; ++i)
            found = found || protocols[i] == deleteAtom;
        XFree(protocols);
    }
    return found;
}

// Top-level client windows are the root's children, or, under a window manager, one level
// further down in the frames it puts around them.
void collect(Display *dpy, Window w, int depth, QList<Window> &out)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
        return;
    for (unsigned int i = 0; i < n; ++i) {
        out.append(children[i]);
        // With depth 1 from a root this gathers the root's children and their children, which
        // covers both bare clients and clients inside frames.
        if (depth > 0)
            collect(dpy, children[i], depth - 1, out);
    }
    if (children)
        XFree(children);
}

} // namespace
#endif

WindowCloser::WindowCloser(QStringList titles, const QString &display) : titles_(std::move(titles))
{
#ifdef CLOCKGUARD_HAVE_X11
    // The handler is process-wide and installed before the display is opened, so errors from every
    // later Xlib call are ignored.
    XSetErrorHandler(ignoreXErrors);
    // An empty display string passes null, so Xlib uses DISPLAY; if opening fails, display_ stays
    // null and available() is false.
    display_ = XOpenDisplay(display.isEmpty() ? nullptr : display.toLocal8Bit().constData());
#else
    Q_UNUSED(display)
#endif
}

WindowCloser::~WindowCloser()
{
#ifdef CLOCKGUARD_HAVE_X11
    if (display_)
        XCloseDisplay(static_cast<Display *>(display_));
#endif
}

int WindowCloser::closeMatching()
{
#ifdef CLOCKGUARD_HAVE_X11
    auto *dpy = static_cast<Display *>(display_);
    if (!dpy || titles_.isEmpty())
        return 0;
    const Atom protocolsAtom = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom deleteAtom = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    int closed = 0;
    for (int s = 0; s < ScreenCount(dpy); ++s) {
        QList<Window> windows;
        collect(dpy, RootWindow(dpy, s), 1, windows);
        for (Window w : windows) {
            // A title must equal one of titles_ exactly, case and whitespace included.
            if (!titles_.contains(windowTitle(dpy, w)) || !acceptsDelete(dpy, w, deleteAtom))
                continue;
            // The message mirrors a close request: type WM_PROTOCOLS, format 32, first word
            // WM_DELETE_WINDOW, then a timestamp; a zero event mask sends it to the window's
            // owner.
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            ev.xclient.window = w;
            ev.xclient.message_type = protocolsAtom;
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = long(deleteAtom);
            ev.xclient.data.l[1] = CurrentTime;
            XSendEvent(dpy, w, False, NoEventMask, &ev);
            ++closed;
        }
    }
    // Requests are only buffered until this flush; the count is of messages sent, not of windows
    // that actually closed.
    XFlush(dpy);
    return closed;
#else
    return 0;
#endif
}

} // namespace clockguard
