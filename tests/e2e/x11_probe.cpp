// What the end-to-end tests and benchmarks need of X beyond xdotool:
//   x11_probe close WINDOW      asks the window to close, as a window manager's close button does
//   x11_probe first-frame PROG  starts PROG and prints "PID MS": its process id and the time from
//                               the start until its window of class "sampler8" shows the screen's light
//                               grey background at its centre; PROG keeps running
//   x11_probe close-on MOMENT PROG  starts PROG, asks its first window to close the moment the
//                               window is created or mapped (MOMENT: create, map) and prints PROG's
//                               exit status, or "running" (PROG is then killed) if it goes on
//   x11_probe mark WINDOW X Y   paints a small patch of a colour the program never shows at X, Y of
//                               WINDOW, as another client may; the program's next present there
//                               paints it over
//   x11_probe marked WINDOW X Y prints "marked" while the patch is still there, else "presented"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned long background_rgb = 0xAAAAAA;  // palette index 0 at 6-bit 42, 42, 42
constexpr double give_up_ms = 10'000;
constexpr unsigned long mark_rgb = 0xFF00FF;  // 6-bit components expand to 63 -> 255, 0 -> 0: never shown
constexpr unsigned mark_size = 8;

double now_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

Window find_window(Display* display, Window parent, const char* name) {
  Window root, parent_of, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &parent_of, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    // By its class: the title changes with the file, and in a UTF-8 locale it is not a Latin-1
    // string that XFetchName would give.
    XClassHint hint{};
    if (XGetClassHint(display, children[i], &hint)) {
      if (hint.res_name && std::strcmp(hint.res_name, name) == 0) found = children[i];
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    if (!found) found = find_window(display, children[i], name);
  }
  if (children) XFree(children);
  return found;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // the window may go while we look

bool centre_shows_background(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  XImage* image = XGetImage(display, window, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel == background_rgb;
}

unsigned long pixel_at(Display* display, Window window, int x, int y) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return ~0ul;
  unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

int mark(Display* display, Window window, int x, int y) {
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, mark_rgb);
  XFillRectangle(display, window, gc, x, y, mark_size, mark_size);
  XFreeGC(display, gc);
  XSync(display, False);
  return pixel_at(display, window, x, y) == mark_rgb ? 0 : 1;
}

int marked(Display* display, Window window, int x, int y) {
  std::printf("%s\n", pixel_at(display, window, x, y) == mark_rgb ? "marked" : "presented");
  return 0;
}

pid_t start_program(char** program) {
  pid_t pid = fork();
  if (pid == 0) {
    execv(program[0], program);
    std::perror("x11_probe: exec");
    _exit(127);
  }
  return pid;
}

int first_frame(Display* display, char** program) {
  double start = now_ms();
  pid_t pid = start_program(program);
  while (now_ms() - start < give_up_ms) {
    Window window = find_window(display, DefaultRootWindow(display), "sampler8");
    if (window && centre_shows_background(display, window)) {
      std::printf("%d %.1f\n", int(pid), now_ms() - start);
      return 0;
    }
    usleep(500);
  }
  std::fprintf(stderr, "x11_probe: no frame within %.0f ms\n", give_up_ms);
  return 1;
}

int close_window(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

// Whether the window is mapped by now, for a map that came before the probe listened for it.
bool is_mapped(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state != IsUnmapped;
}

// The first top-level window created after the start is the program's: the probe's display has
// no other client making windows.
int close_on(Display* display, bool at_create, char** program) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  double start = now_ms();
  pid_t pid = start_program(program);
  Window window = 0;
  for (bool sent = false; !sent;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == CreateNotify && !window && !event.xcreatewindow.override_redirect) {
      window = event.xcreatewindow.window;
      XSelectInput(display, window, StructureNotifyMask);
      sent = at_create || is_mapped(display, window);
    } else if (event.type == MapNotify && window && event.xmap.window == window) {
      sent = true;
    }
    if (sent) close_window(display, window);
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (now_ms() - start > give_up_ms) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      std::printf("running\n");
      return 0;
    }
    usleep(1000);
  }
  std::printf("%d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x11_probe: no display\n");
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  bool at_create = argc >= 4 && std::strcmp(argv[2], "create") == 0;
  int result = 2;
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
    result = close_window(display, Window(std::strtoul(argv[2], nullptr, 0)));
  } else if (argc == 5 && (std::strcmp(argv[1], "mark") == 0 || std::strcmp(argv[1], "marked") == 0)) {
    Window window = Window(std::strtoul(argv[2], nullptr, 0));
    int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    result = argv[1][4] == '\0' ? mark(display, window, x, y) : marked(display, window, x, y);
  } else if (argc >= 3 && std::strcmp(argv[1], "first-frame") == 0) {
    result = first_frame(display, argv + 2);
  } else if (argc >= 4 && std::strcmp(argv[1], "close-on") == 0 && (at_create || std::strcmp(argv[2], "map") == 0)) {
    result = close_on(display, at_create, argv + 3);
  } else {
    std::fprintf(stderr,
                 "usage: x11_probe close WINDOW | x11_probe first-frame PROGRAM [ARG...] |"
                 " x11_probe close-on create|map PROGRAM [ARG...] | x11_probe mark|marked WINDOW X Y\n");
  }
  XCloseDisplay(display);
  return result;
}
