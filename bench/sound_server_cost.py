#!/usr/bin/env python3
"""What the desktop program costs through a real sound server, beside a peer doing the same work.

A private PulseAudio server with a null sink (../shared/tools/sound-server, or SOUND_SERVER_TOOL)
stands for a desktop's; the program runs under Xvfb with evilwm and plays and records through its
own streams to that server (SDL_AUDIODRIVER=pulseaudio lets it). Every CPU figure is the client's
and the server's, each from /proc (every thread's run time), and each wake-up count their context
switches. In one run, medians of RUNS:
  waiting for a command  against a window with no sound (xmessage), and the sink's state
  playing at 132         against sox playing the same bytes at the same rate to the server
  playing at 255         F1 every 0.25 s for 3 s (0.107 s of sound a play), against sox playing the
                         same span padded with silence to 0.25 s, as many times: the same sound
  recording at 132       against `rec -r 9545`
  key to silence         a key during a play to the tone's last change on the sink's monitor (and
                         to the last sample above 1000, the held level's decay), and
  F1 from rest           the key to the first sound there, against a client writing 10 ms blocks
                         through pacat --latency-msec=10 as they are due, turning from silence to the
                         tone and back at the same moments
  sink suspended         how long after the end of a play the sink suspends, against sox's
  a PgDn                 the CPU the program spends on it beyond rest, against the same redraw
                         on the scripted host (bench_command_loop: the emulated drawing alone)
Keys go through XTest on a connection of our own, so the moment of each is known to the
millisecond. Prints figures; asserts none.
Usage: sound_server_cost.py BUILD_DIR [RUNS] [pulseaudio|pipewire] [recording]
  the third argument is the server the sound-server tool starts (PulseAudio by default); with
  "recording" after it only the recording and its peer are measured.
"""
import ctypes, math, os, statistics, subprocess, sys, tempfile, time

import program_window
import sound_monitor
from sound_monitor import cpu_and_switches, monitor_hz

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
server_kind = sys.argv[3] if len(sys.argv) > 3 else "pulseaudio"
only_recording = sys.argv[4:5] == ["recording"]
here = os.path.dirname(os.path.abspath(__file__))
sampler8 = os.path.abspath(os.path.join(build, "sampler8"))
server_tool = os.environ.get("SOUND_SERVER_TOOL", os.path.join(here, "..", "..", "shared", "tools", "sound-server"))
work = tempfile.mkdtemp(prefix="sampler8-server-cost-")
server_dir = os.path.join(work, "server")
clock_hz = 1_193_182
span_255_s = 0.25  # one play at 255 and what follows it, for program and peer alike


def rate_hz(code):
    return clock_hz / (257 - code)


# A process, or a tuple of them counted as one: PipeWire's server is three.
def cpu_ns(pids):
    return sum(cpu_and_switches(p)[0] for p in (pids if isinstance(pids, tuple) else (pids,)))


def switches(pids):
    return sum(cpu_and_switches(p)[1] for p in (pids if isinstance(pids, tuple) else (pids,)))


class Meter:
    """CPU (% of one core) and wake-ups per second of a set of processes over a stretch."""

    def __init__(self, *pids):
        self.pids = pids
        self.cpu = [cpu_ns(p) for p in pids]
        self.wakes = [switches(p) for p in pids]
        self.wall = time.monotonic_ns()

    def read(self):
        wall = time.monotonic_ns() - self.wall
        return [(100.0 * (cpu_ns(p) - c) / wall, 1e9 * (switches(p) - w) / wall)
                for p, c, w in zip(self.pids, self.cpu, self.wakes)]


def over(seconds, *pids):
    m = Meter(*pids)
    time.sleep(seconds)
    return m.read()


# Keys through XTest on our own connection: the moment the server has taken the press is known.
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = None


def key(name):
    """Presses and releases `name`; gives the monotonic time at which the press was taken."""
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    x11.XSync(display, 0)
    at = time.monotonic_ns()
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XSync(display, 0)
    return at


typed = program_window.typed


def start_display():
    global display
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    os.environ["DISPLAY"] = ":" + os.read(r, 16).decode().strip()
    os.close(r)
    wm = subprocess.Popen(["evilwm", "-fn", "fixed"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if b"window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True).stdout:
            break
        time.sleep(0.05)
    display = x11.XOpenDisplay(None)
    return xvfb, wm


def start_server():
    out = subprocess.run([server_tool, "start", server_dir, server_kind], stdout=subprocess.PIPE, text=True, check=True).stdout
    for word in out.split():
        if "=" in word:
            name, value = word.split("=", 1)
            os.environ[name] = value
    return tuple(int(pid) for pid in os.environ["SOUND_SERVER_PID"].split(","))


def sink_state():
    return subprocess.run([server_tool, "state", server_dir], capture_output=True, text=True).stdout.strip()


def wait_suspended(limit_s=4.0):
    """Seconds until the sink suspends, polled every 50 ms, or None within `limit_s`."""
    start = time.monotonic()
    while time.monotonic() - start < limit_s:
        if sink_state() == "SUSPENDED":
            return time.monotonic() - start
        time.sleep(0.05)
    return None


def suspended_after(start_ns, play_s):
    """Seconds from the end of a play of `play_s` started at `start_ns` until the sink suspends."""
    waited = wait_suspended(6.0)
    return None if waited is None else (time.monotonic_ns() - start_ns) / 1e9 - play_s


def settle(limit_s=5.0):
    """Waits for the sink to suspend, so that one measure's stream does not run into the next."""
    wait_suspended(limit_s)


def tone(code, count, pad_to_s=None):
    """A raw file whose header slot names `code`, `count` samples of a 1 kHz tone at that rate, and
    the same bytes for sox (padded with silence to `pad_to_s` seconds when asked)."""
    fs = rate_hz(code)
    samples = bytes(int(round(128 + 100 * math.sin(2 * math.pi * 1000 * n / fs))) for n in range(count))
    path = os.path.join(work, f"t{code}-{count}.raw")
    header = bytearray(16)
    header[9] = code
    with open(path, "wb") as f:
        f.write(bytes(header) + samples)
    peer = samples + bytes([128]) * (int(pad_to_s * fs) - count if pad_to_s else 0)
    with open(path + ".u8", "wb") as f:
        f.write(peer)
    return path


def sox_play(path, code, repeat=0):
    args = ["sox", "-q", "-t", "u8", "-r", f"{rate_hz(code):.3f}", "-c", "1", path + ".u8", "-t", "pulseaudio",
            "-r", "48000", "default"]
    return subprocess.Popen(args + (["repeat", str(repeat)] if repeat else []), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def Program():
    p = program_window.Program(sampler8, work, SDL_AUDIODRIVER="pulseaudio")
    time.sleep(1)  # past the start-up
    return p


class Monitor(sound_monitor.Monitor):
    def close(self):
        super().close()
        frames = self.frames
        self.loud = [i for i in range(len(frames)) if abs(frames[i]) > 1000]
        # The tone moves by more than 150 a frame; the level a stopped converter holds decays
        # through the coupling by less than 20 (a 10 Hz pole: no sound, but above 1000 for 40 ms).
        self.moving = [i for i in range(1, len(frames)) if abs(frames[i] - frames[i - 1]) > 150]

    # Milliseconds from `at_ns` to the first loud sample reaching the monitor, and to the last.
    def sound_after(self, at_ns):
        return self.arrival_ms(self.loud[0], at_ns) if self.loud else None

    def silence_after(self, at_ns):
        return self.arrival_ms(self.moving[-1], at_ns) if self.moving else None

    def quiet_after(self, at_ns):
        return self.arrival_ms(self.loud[-1], at_ns) if self.loud else None


def measure_program(server, files, results):
    # Waiting for a command, from the start.
    p = Program()
    time.sleep(2)
    (mine, wakes), (srv, srv_wakes) = over(5, p.pid, server)
    results["rest"].append((mine, wakes, srv, srv_wakes))
    results["rest state"].append(sink_state())
    # A PgDn beyond rest: the rest just measured taken off over the same stretch.
    p.load(files["pgdn"])
    for _ in range(3):
        base = over(1, p.pid)[0][0]
        m = Meter(p.pid)
        key("Next" if len(results["pgdn"]) % 2 == 0 else "Prior")
        time.sleep(0.6)
        (cpu, _), = m.read()
        results["pgdn"].append((cpu - base) / 100 * (time.monotonic_ns() - m.wall) / 1e6)
    p.stop()
    # Playing at 132: half a second in, four seconds measured.
    p = Program()
    p.load(files[132])
    settle()
    key("F1")
    time.sleep(0.5)
    (mine, wakes), (srv, srv_wakes) = over(4, p.pid, server)
    results["play 132"].append((mine, wakes, srv, srv_wakes))
    key("space")
    p.stop()
    # Playing at 255: a play every quarter second.
    p = Program()
    p.load(files[255])
    settle()
    m = Meter(p.pid, server)
    start = time.monotonic()
    for n in range(12):
        time.sleep(max(0.0, start + n * span_255_s - time.monotonic()))
        key("F1")
    time.sleep(max(0.0, start + 12 * span_255_s - time.monotonic()))
    (mine, wakes), (srv, srv_wakes) = m.read()
    results["play 255"].append((mine, wakes, srv, srv_wakes))
    p.stop()
    # F1 from rest, a key to silence, and the sink's rest after a short sound.
    p = Program()
    p.load(files[132])
    settle()
    monitor = Monitor()
    at_f1 = key("F1")
    time.sleep(1)
    at_stop = key("space")
    time.sleep(0.5)
    monitor.close()
    results["f1"].append(monitor.sound_after(at_f1))
    results["silence"].append(monitor.silence_after(at_stop))
    results["quiet"].append(monitor.quiet_after(at_stop))
    p.load(files["short"])
    # A key after the player has ended, while the sound's last frames are still to be heard: the sink
    # kept awake by a play just before, the key 0.92 s into a play of 1 s (the player ends 150 to
    # 300 ms before its sound is heard out).
    key("F1")
    time.sleep(0.3)
    key("space")
    time.sleep(0.2)
    monitor = Monitor()
    key("F1")
    time.sleep(0.92)
    at_late = key("space")
    time.sleep(0.5)
    monitor.close()
    results["late silence"].append(monitor.silence_after(at_late))
    # From rest, as sox's below: both wait the same for a suspended sink to start, which is counted
    # out with the play's length. The marks stay at 0 and 64,000 whatever the file: the play is 1 s
    # of tone and its silence.
    settle()
    at_f1 = key("F1")
    time.sleep(64000 / rate_hz(132))
    results["suspend"].append(suspended_after(at_f1, 64000 / rate_hz(132)))
    p.stop()


# 10 ms of a 1 kHz tone, and of silence, at the monitor's rate.
tone_block = b"".join(int(8000 * math.sin(2 * math.pi * 1000 * n / monitor_hz)).to_bytes(2, "little", signed=True)
                      for n in range(monitor_hz // 100))
silent_block = bytes(len(tone_block))


def paced_client(seconds, block_at):
    """pacat at 10 ms latency, written 10 ms blocks as they are due for `seconds`: block_at(seconds
    since the start) gives each."""
    pacat = subprocess.Popen(["pacat", "--raw", "--format=s16le", f"--rate={monitor_hz}", "--channels=1",
                              "--latency-msec=10"], stdin=subprocess.PIPE, stderr=subprocess.DEVNULL)
    start, n = time.monotonic(), 0
    while time.monotonic() - start < seconds:
        pacat.stdin.write(block_at(time.monotonic() - start))
        pacat.stdin.flush()
        n += 1
        time.sleep(max(0.0, start + n * 0.01 - time.monotonic()))
    pacat.kill()
    pacat.wait()


def measure_peers(server, files, results):
    viewer = subprocess.Popen(["xmessage", "a window with no sound"], stderr=subprocess.DEVNULL)
    time.sleep(2)
    (mine, wakes), (srv, srv_wakes) = over(5, viewer.pid, server)
    results["peer rest"].append((mine, wakes, srv, srv_wakes))
    results["peer rest state"].append(sink_state())
    viewer.kill()
    viewer.wait()
    for code, repeat, lead_s, seconds in ((132, 0, 0.5, 4), (255, 11, 0, 12 * span_255_s)):
        settle()
        sox = sox_play(files[code], code, repeat)
        time.sleep(lead_s)
        (mine, wakes), (srv, srv_wakes) = over(seconds, sox.pid, server)
        results[f"peer play {code}"].append((mine, wakes, srv, srv_wakes))
        sox.kill()
        sox.wait()
    # A client at the program's 10 ms latency, writing 10 ms blocks as they are due: silence, then
    # the tone from the "key" at 1 s, then silence from the one at 2 s.
    settle()
    monitor = Monitor()
    moments = {}

    def key_at_1_and_2(seconds):
        if seconds >= 1:
            moments.setdefault("start", time.monotonic_ns())
        if seconds >= 2:
            moments.setdefault("stop", time.monotonic_ns())
        return tone_block if 1 <= seconds < 2 else silent_block

    paced_client(2.5, key_at_1_and_2)
    time.sleep(0.3)
    monitor.close()
    at_stop = moments["stop"]
    results["peer silence"].append(monitor.silence_after(at_stop))
    results["peer quiet"].append(monitor.quiet_after(at_stop))
    # From rest, pacat started at the "key" with the tone, 10 ms blocks as they are due.
    settle()
    monitor = Monitor()
    at_start = time.monotonic_ns()
    paced_client(3, lambda seconds: tone_block)
    time.sleep(0.3)
    monitor.close()
    results["peer f1 rest"].append(monitor.sound_after(at_start))
    settle()
    at_start = time.monotonic_ns()
    sox = sox_play(files["short"], 132)
    sox.wait()
    results["peer suspend"].append(suspended_after(at_start, 9545 / rate_hz(132)))


def main_thread(pid):
    """Run time in ns and context switches of the main thread of `pid` alone."""
    task = f"/proc/{pid}/task/{pid}"
    with open(f"{task}/schedstat") as f:
        cpu = int(f.read().split()[0])
    with open(f"{task}/status") as f:
        return cpu, sum(int(line.split()[1]) for line in f if "ctxt_switches:" in line)


def measure_recording(server, results):
    """Recording at 132 from the sink's monitor (the server's default source), then `rec` doing the
    same, each 4 s from 0.8 s into the take."""
    p = Program()
    key("F3")
    time.sleep(0.3)
    typed("take.snd")
    key("Return")
    time.sleep(0.3)
    typed("132")
    key("Return")
    time.sleep(0.3)
    key("Return")
    time.sleep(0.8)
    main_before, wall_before = main_thread(p.pid), time.monotonic_ns()
    (mine, wakes), (srv, srv_wakes) = over(4, p.pid, server)
    main_after, wall = main_thread(p.pid), time.monotonic_ns() - wall_before
    results.setdefault("record 132 main thread", []).append(
        (100.0 * (main_after[0] - main_before[0]) / wall, 1e9 * (main_after[1] - main_before[1]) / wall))
    results["record 132"].append((mine, wakes, srv, srv_wakes))
    key("space")
    time.sleep(1)
    p.stop()
    settle()
    rec = subprocess.Popen(["rec", "-q", "-r", f"{rate_hz(132):.3f}", "-c", "1", "-t", "u8",
                            os.path.join(work, "peer.u8")], env=dict(os.environ, AUDIODRIVER="pulseaudio"),
                           stderr=subprocess.DEVNULL)
    time.sleep(0.8)
    (mine, wakes), (srv, srv_wakes) = over(4, rec.pid, server)
    results["peer record 132"].append((mine, wakes, srv, srv_wakes))
    rec.kill()
    rec.wait()
    settle()


def recording_lines(results):
    cost_line("recording at 132", results["record 132"], results["peer record 132"], "rec -r 9545")
    main_cpu, main_wakes = med(results["record 132 main thread"], 0), med(results["record 132 main thread"], 1)
    mine = results["record 132"]
    print(f"{'':22s} the program's main thread {main_cpu:.2f} %, {main_wakes:.0f} wakeups/s; its other threads (the "
          f"take's journal, written 4 times a second and synced twice) {med(mine, 0) - main_cpu:.2f} %, "
          f"{med(mine, 1) - main_wakes:.0f}/s")
    print(f"{'':22s} target at most 2.5x on PulseAudio, 1.5x on PipeWire; the program's wake-ups at most 20/s")


def scripted_redraw_ms():
    """The redraw of a PgDn on the scripted host, which presents nothing: the emulated drawing."""
    out = subprocess.run([os.path.join(build, "bench", "bench_command_loop")], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if "zigzag, whole-block" in line:
            return float(line.split(":")[1].split()[0]) / 1000
    return None


def med(values, index=None):
    values = [v if index is None else v[index] for v in values]
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def runs_of(values, index, form):
    return " ".join(form.format(v[index] if index is not None else v) if (v if index is None else v[index]) is not None
                    else "-" for v in values)


def ratio(a, b):
    return f"{a / b:7.1f}x" if a is not None and b is not None and b > 0 else "      -"


def cost_line(name, mine, theirs, peer_name):
    """program + server against peer + server, each with its parts and wake-ups."""
    m = [med(mine, i) for i in range(4)]
    t = [med(theirs, i) for i in range(4)]
    print(f"{name:22s} {m[0] + m[2]:6.2f} % ({m[0]:.2f} + server {m[2]:.2f}), {m[1]:5.0f} + {m[3]:5.0f} wakeups/s"
          f"   {peer_name} {t[0] + t[2]:5.2f} % ({t[0]:.2f} + server {t[2]:.2f}), {t[1]:4.0f} + {t[3]:4.0f}/s"
          f"   ratio {ratio(m[0] + m[2], t[0] + t[2])}")
    print(f"{'':22s} runs, program + server: {' '.join(f'{a[0] + a[2]:.2f}' for a in mine)}; "
          f"peer + server: {' '.join(f'{a[0] + a[2]:.2f}' for a in theirs)}")


def ms_line(name, mine, theirs, peer_name, target):
    m, t = med(mine), med(theirs) if theirs else None
    shown = f"{m:6.1f} ms" if m is not None else "  none   "
    peer = f"   {peer_name} {t:6.1f} ms   ratio {ratio(m, t)}" if t is not None else ""
    print(f"{name:22s} {shown} (runs {runs_of(mine, None, '{:.1f}')}){peer}   target {target}")


def main():
    if not os.access(server_tool, os.X_OK):
        print(f"no sound server tool at {server_tool} (SOUND_SERVER_TOOL names another): nothing measured")
        return
    xvfb, wm = start_display()
    server = start_server()
    try:
        files = {132: tone(132, 64000), 255: tone(255, 64000, pad_to_s=span_255_s), "short": tone(132, 9545),
                 "pgdn": tone(132, 64000)}
        keys = ["rest", "rest state", "pgdn", "play 132", "play 255", "record 132", "f1", "silence", "late silence",
                "quiet", "suspend", "f1 rest"]
        results = {k: [] for k in keys + ["peer " + k for k in keys]}
        for _ in range(runs):
            if not only_recording:
                measure_program(server, files, results)
                measure_peers(server, files, results)
            measure_recording(server, results)
        load = os.getloadavg()
        print(f"through a private {server_kind} server with a null sink, evilwm under Xvfb; medians of {runs} runs; "
              f"load average {load[0]:.1f} {load[1]:.1f} on {os.cpu_count()} cores")
        print("CPU in % of one core (the client + the server meanwhile), wake-ups per second (client + server)")
        if only_recording:
            recording_lines(results)
            return
        cost_line("waiting for a command", results["rest"], results["peer rest"], "a window with no sound")
        print(f"{'':22s} sink at the end: {' '.join(results['rest state'])}; beside the window with no sound: "
              f"{' '.join(results['peer rest state'])}   target under 0.1 %, the sink suspended")
        cost_line("playing at 132", results["play 132"], results["peer play 132"], "sox -t pulseaudio")
        print(f"{'':22s} target at most 4x")
        cost_line("playing at 255", results["play 255"], results["peer play 255"], "sox -t pulseaudio")
        print(f"{'':22s} (F1 every {span_255_s} s for 3 s, against sox playing each span padded to {span_255_s} s)")
        recording_lines(results)
        ms_line("key to silence", results["silence"], results["peer silence"], "10 ms client", "under 15 ms")
        ms_line("key to below 1000", results["quiet"], results["peer quiet"], "10 ms client",
                "(the held level's decay)")
        ms_line("late key to silence", results["late silence"], results["peer silence"], "10 ms client",
                "under 15 ms (the key after the player ended, before its sound)")
        ms_line("F1 from rest to sound", results["f1"], results["peer f1 rest"], "pacat started at the key",
                "no later than pacat's")
        suspends = [f"{v:.2f}" if v is not None else "never" for v in results["suspend"]]
        peer_suspends = [f"{v:.2f}" if v is not None else "never" for v in results["peer suspend"]]
        print(f"{'sink suspends after':22s} {' '.join(suspends)} s from the end of a 1 s sound, from rest; after sox's: "
              f"{' '.join(peer_suspends)} s   target within 0.5 s of sox's")
        drawn = scripted_redraw_ms()
        pgdn = med(results["pgdn"])
        print(f"{'a PgDn':22s} {pgdn:6.2f} ms of CPU beyond rest (runs {runs_of(results['pgdn'], None, '{:.2f}')})"
              f"   the same redraw on the scripted host {drawn:.2f} ms   ratio {ratio(pgdn, drawn)}   target under 2 ms")
    finally:
        subprocess.run([server_tool, "stop", server_dir])
        wm.kill()
        xvfb.kill()
        subprocess.run(["rm", "-rf", work])


main()
