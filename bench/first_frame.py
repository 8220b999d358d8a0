#!/usr/bin/env python3
"""The desktop program's start: from its exec to its first frame on the screen, beside the least SDL
program that shows a frame the same way (bench/desktop/first_frame_peer.cpp: a window of the same
size drawn through its window surface).

Both run under one Xvfb with no window manager, one after the other, alternating, in a fresh home
folder each time. A damage report on the root window (the X server's, which covers every window
on it) is asked for before the exec, so the first drawing into the new window is seen however soon
it comes; the figure is the time from just before the exec to that report's arrival, the same
observer for both. The program's first frame is its whole screen as drawn, not a blank one. Each
is run RUNS times without a sound server and RUNS times with a private PulseAudio server named by
PULSE_SERVER (../shared/tools/sound-server, or SOUND_SERVER_TOOL), which the program connects to as
it starts, as on a desktop. Prints medians and every run; asserts none.
Usage: first_frame.py BUILD_DIR [RUNS] [DISPLAY_NUMBER]   (Xvfb picks a free display without one)
"""
import ctypes, os, select, signal, statistics, subprocess, sys, tempfile, time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
display_number = sys.argv[3] if len(sys.argv) > 3 else None
here = os.path.dirname(os.path.abspath(__file__))
sampler8 = os.path.abspath(os.path.join(build, "sampler8"))
peer = os.path.abspath(os.path.join(build, "bench", "first_frame_peer"))
server_tool = os.environ.get("SOUND_SERVER_TOOL", os.path.join(here, "..", "..", "shared", "tools", "sound-server"))
work = tempfile.mkdtemp(prefix="sampler8-first-frame-")
target_ratio = 1.3

x11 = ctypes.CDLL("libX11.so.6")
xdamage = ctypes.CDLL("libXdamage.so.1")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
xdamage.XDamageCreate.restype = ctypes.c_ulong
xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
damage_report_raw_rectangles = 0


class Rectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class DamageNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", Rectangle), ("geometry", Rectangle)]


class Event(ctypes.Union):
    _fields_ = [("damage", DamageNotify), ("pad", ctypes.c_long * 24)]


def start_display():
    if display_number:
        xvfb = subprocess.Popen(["Xvfb", ":" + display_number, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                                stderr=subprocess.DEVNULL)
        os.environ["DISPLAY"] = ":" + display_number
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{display_number}"):
                break
            time.sleep(0.05)
    else:
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                                pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        os.environ["DISPLAY"] = ":" + os.read(r, 16).decode().strip()
        os.close(r)
    for _ in range(100):
        display = x11.XOpenDisplay(None)
        if display:
            return xvfb, display
        time.sleep(0.05)
    raise RuntimeError("Xvfb did not start")


class Observer:
    """The root window's damage, as reports of drawing anywhere on the screen."""

    def __init__(self, display):
        self.display = display
        self.event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not xdamage.XDamageQueryExtension(display, ctypes.byref(self.event_base), ctypes.byref(error_base)):
            raise RuntimeError("the X server has no DAMAGE extension")
        xdamage.XDamageCreate(display, x11.XDefaultRootWindow(display), damage_report_raw_rectangles)
        self.fd = x11.XConnectionNumber(display)
        self.drain()

    def drain(self):
        """Forgets every report so far (the damage's creation reports the whole screen)."""
        x11.XSync(self.display, 0)
        event = Event()
        while x11.XPending(self.display):
            x11.XNextEvent(self.display, ctypes.byref(event))

    def first_drawing_ns(self, process, timeout_s=10):
        """The moment of the first report of drawing, or None if `process` ends or none comes."""
        event, end = Event(), time.monotonic() + timeout_s
        while time.monotonic() < end and process.poll() is None:
            while x11.XPending(self.display):
                x11.XNextEvent(self.display, ctypes.byref(event))
                if event.damage.type == self.event_base.value and event.damage.area.width > 0:
                    return time.monotonic_ns()
            select.select([self.fd], [], [], 0.05)
        return None


def first_frame_ms(observer, command, env):
    """Exec to first frame of one start of `command`, in ms; the process is then ended by SIGINT."""
    home = tempfile.mkdtemp(dir=work)
    observer.drain()
    start = time.monotonic_ns()
    process = subprocess.Popen(command, cwd=home, env=dict(env, HOME=home), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    drawn = observer.first_drawing_ns(process)
    # A moment for what the start does after its first frame, so that it does not overlap the next.
    time.sleep(0.3)
    process.send_signal(signal.SIGINT)
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    subprocess.run(["rm", "-rf", home])
    if drawn is None:
        raise RuntimeError(f"{command[0]} drew nothing")
    return (drawn - start) / 1e6


def measure(observer, env):
    mine, theirs = [], []
    for _ in range(runs):
        mine.append(first_frame_ms(observer, [sampler8], env))
        theirs.append(first_frame_ms(observer, [peer], env))
    return mine, theirs


def line(name, mine, theirs):
    m, t = statistics.median(mine), statistics.median(theirs)
    print(f"{name:28s} program {m:6.1f} ms   SDL window {t:6.1f} ms   ratio {m / t:.2f}x   target <= {target_ratio}x")
    print(f"{'':28s} program runs {' '.join(f'{v:.1f}' for v in mine)}")
    print(f"{'':28s} window runs  {' '.join(f'{v:.1f}' for v in theirs)}")


def start_server(directory):
    out = subprocess.run([server_tool, "start", directory], stdout=subprocess.PIPE, text=True, check=True).stdout
    env = {}
    for word in out.split():
        if "=" in word:
            name, value = word.split("=", 1)
            env[name] = value
    return env


def main():
    xvfb, display = start_display()
    server_dir = os.path.join(work, "server")
    try:
        observer = Observer(display)
        # Neither a desktop's server nor a test's sound driver from the caller's environment.
        env = {k: v for k, v in os.environ.items() if k not in ("PULSE_SERVER", "SDL_AUDIODRIVER")}
        alone = measure(observer, env)
        served = None
        if os.access(server_tool, os.X_OK):
            served = measure(observer, dict(env, **start_server(server_dir)))
        load = os.getloadavg()
        print(f"exec to first frame, Xvfb 1600x1200 with no window manager; medians of {runs} runs each, "
              f"alternating; load average {load[0]:.1f} {load[1]:.1f} on {os.cpu_count()} cores")
        line("no sound server", *alone)
        if served:
            line("private PulseAudio server", *served)
        else:
            print(f"no sound server tool at {server_tool} (SOUND_SERVER_TOOL names another): not measured with one")
    finally:
        if os.path.exists(os.path.join(server_dir, "server.pid")):
            subprocess.run([server_tool, "stop", server_dir])
        xvfb.kill()
        xvfb.wait()
        subprocess.run(["rm", "-rf", work])


main()
