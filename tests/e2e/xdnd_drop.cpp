// Drops files on a window as a file manager does, by the XDND protocol (version 5): enter,
// position at the window's centre, drop once the window accepts, then the file list as
// text/uri-list when the window asks for the selection.
//   xdnd_drop WINDOW FILE...   exits 0 once the window says it finished, 1 when it refuses the
//                              drop or does not answer within a few seconds
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int xdnd_version = 5;
constexpr int give_up_ms = 8000;

struct Atoms {
  Atom enter, position, status, drop, finished, selection, action_copy, uri_list;
};

// "file://" and the absolute path, every byte beyond the unreserved ones in %XX.
std::string file_uri(const char* name) {
  char absolute[PATH_MAX];
  if (!realpath(name, absolute)) std::snprintf(absolute, sizeof absolute, "%s", name);
  std::string uri = "file://";
  for (const char* at = absolute; *at; ++at) {
    unsigned char byte = static_cast<unsigned char>(*at);
    if (std::strchr("/-._~", byte) || (byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z')) {
      uri += char(byte);
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      uri += escape;
    }
  }
  return uri;
}

void send_message(Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  long data[5] = {l0, l1, l2, l3, l4};
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

// The next event for the source, or false after the time left.
bool next_event(Display* display, XEvent& event) {
  while (!XPending(display)) {
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    if (poll(&fd, 1, give_up_ms) <= 0) return false;
  }
  XNextEvent(display, &event);
  return true;
}

// The whole exchange with `target`; 0 once it finished.
int drop(Display* display, Window target, int count, char** files) {
  const char* names[] = {"XdndEnter",    "XdndPosition",  "XdndStatus",     "XdndDrop",
                         "XdndFinished", "XdndSelection", "XdndActionCopy", "text/uri-list"};
  Atom atom[8];
  XInternAtoms(display, const_cast<char**>(names), 8, False, atom);
  Atoms a{atom[0], atom[1], atom[2], atom[3], atom[4], atom[5], atom[6], atom[7]};
  std::string list;
  for (int i = 0; i < count; ++i) list += file_uri(files[i]) + "\r\n";

  Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, a.selection, source, CurrentTime);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, target, &attributes);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2, &x,
                        &y, &child);
  send_message(display, target, a.enter, long(source), long(xdnd_version) << 24, long(a.uri_list), 0, 0);
  send_message(display, target, a.position, long(source), 0, long(x) << 16 | y, CurrentTime, long(a.action_copy));
  XEvent event;
  bool dropped = false;
  while (next_event(display, event)) {
    if (event.type == ClientMessage && event.xclient.message_type == a.status && !dropped) {
      if (!(event.xclient.data.l[1] & 1)) {
        std::fprintf(stderr, "xdnd_drop: the window refuses the drop\n");
        return 1;
      }
      send_message(display, target, a.drop, long(source), 0, CurrentTime, 0, 0);
      dropped = true;
    } else if (event.type == SelectionRequest) {
      XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      reply.xselection.property = None;
      if (request.target == a.uri_list) {
        XChangeProperty(display, request.requestor, request.property, a.uri_list, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
        reply.xselection.property = request.property;
      }
      XSendEvent(display, request.requestor, False, NoEventMask, &reply);
      XFlush(display);
    } else if (event.type == ClientMessage && event.xclient.message_type == a.finished) {
      return 0;
    }
  }
  std::fprintf(stderr, "xdnd_drop: no answer from the window\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: xdnd_drop WINDOW FILE...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  int status = drop(display, Window(std::strtoul(argv[1], nullptr, 0)), argc - 2, argv + 2);
  XCloseDisplay(display);
  return status;
}
