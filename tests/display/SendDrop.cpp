// Drops a file on an X11 window as a file manager does: the XDND protocol
// (version 5) from a window of our own that offers the file as text/uri-list.
//   enter -> position -> (status) -> drop -> (selection request) -> (finished)
// usage: send_drop WINDOW_ID PATH; status 0 once the window reports the drop
// finished and accepted, 1 otherwise.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr long XdndVersion = 5;
constexpr auto Patience = std::chrono::seconds(10);

struct Atoms {
    explicit Atoms(Display* d)
        : Aware(XInternAtom(d, "XdndAware", False)), Enter(XInternAtom(d, "XdndEnter", False)),
          Position(XInternAtom(d, "XdndPosition", False)), StatusMessage(XInternAtom(d, "XdndStatus", False)),
          Drop(XInternAtom(d, "XdndDrop", False)), Finished(XInternAtom(d, "XdndFinished", False)),
          Selection(XInternAtom(d, "XdndSelection", False)), Copy(XInternAtom(d, "XdndActionCopy", False)),
          UriList(XInternAtom(d, "text/uri-list", False))
    {}
    Atom Aware, Enter, Position, StatusMessage, Drop, Finished, Selection, Copy, UriList;
};

// file:// and the absolute path, with every byte outside the unreserved
// set and '/' written as %XX.
std::string FileUri(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "\r\n";
}

void SendMessage(Display* d, Window target, Atom type, long l1, long l2, long l3, long l4, Window source)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &event);
    XFlush(d);
}

// The next event, or false when none came in time.
bool NextEvent(Display* d, XEvent& event, std::chrono::steady_clock::time_point end)
{
    while (!XPending(d)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
    XNextEvent(d, &event);
    return true;
}

// Hands the URI list to the window that asked for the selection.
void AnswerRequest(Display* d, const XSelectionRequestEvent& request, const Atoms& atoms, const std::string& uris)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    if (request.selection == atoms.Selection && request.target == atoms.UriList && request.property != None) {
        XChangeProperty(d, request.requestor, request.property, atoms.UriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
        reply.xselection.property = request.property;
    }
    XSendEvent(d, request.requestor, False, NoEventMask, &reply);
    XFlush(d);
}

bool IsAware(Display* d, Window target, const Atoms& atoms)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(d, target, atoms.Aware, 0, 1, False, AnyPropertyType, &type, &format, &count,
                                         &after, &data) == Success;
    if (data)
        XFree(data);
    return read && type != None && count == 1;
}

int Drop(Display* d, Window target, const std::string& path)
{
    const Atoms atoms(d);
    if (!IsAware(d, target, atoms)) {
        std::fputs("send_drop: the window takes no XDND drops\n", stderr);
        return 1;
    }
    const Window root = DefaultRootWindow(d);
    const Window source = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, atoms.Selection, source, CurrentTime);

    // Aim at the middle of the window, in root coordinates.
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, target, &attributes);
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(d, target, root, attributes.width / 2, attributes.height / 2, &x, &y, &child);

    SendMessage(d, target, atoms.Enter, XdndVersion << 24, static_cast<long>(atoms.UriList), None, None, source);
    SendMessage(d, target, atoms.Position, 0, (static_cast<long>(x) << 16) | y, CurrentTime,
                static_cast<long>(atoms.Copy), source);
    const std::string uris = FileUri(path);
    const auto end = std::chrono::steady_clock::now() + Patience;
    for (XEvent event; NextEvent(d, event, end);) {
        if (event.type == SelectionRequest) {
            AnswerRequest(d, event.xselectionrequest, atoms, uris);
        } else if (event.type == ClientMessage && event.xclient.message_type == atoms.StatusMessage) {
            if (!(event.xclient.data.l[1] & 1)) {
                std::fputs("send_drop: the window refuses the drop\n", stderr);
                return 1;
            }
            SendMessage(d, target, atoms.Drop, 0, CurrentTime, 0, 0, source);
        } else if (event.type == ClientMessage && event.xclient.message_type == atoms.Finished) {
            return (event.xclient.data.l[1] & 1) ? 0 : 1;
        }
    }
    std::fputs("send_drop: the window did not finish the drop in time\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: send_drop WINDOW_ID PATH\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const int status = Drop(display, static_cast<Window>(std::strtoul(argv[1], nullptr, 0)), argv[2]);
    XCloseDisplay(display);
    return status;
}
