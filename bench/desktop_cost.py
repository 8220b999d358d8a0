#!/usr/bin/env python3
"""The desktop program's CPU from outside, beside a sox peer doing the same sound work.

Runs the real binary under Xvfb with SDL's file audio driver (the window mapped and focused) and
measures the whole process's CPU from /proc (every thread's run time) while it waits for a
command, plays a 1 kHz tone at rate codes 132, 200 and 255, and records at 132. The peer is sox
resampling the same bytes to 48 kHz S16 (or the captured 48 kHz to the recorder's rate) into a
pipe drained at the device's pace, 240 frames every 5 ms. Also: F1 to the first sound, from the
file driver's output placed on the wall clock by the moments its writes reach the file; the same
second of sound played with the bus's shortcuts and without (the file driver's output compared);
playing with --output-filter=smooth, its cost and how far the tone's images lie below it.
Usage: desktop_cost.py BUILD_DIR [RUNS]
"""
import math, os, statistics, subprocess, sys, tempfile, threading, time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
sampler8 = os.path.abspath(os.path.join(build, "sampler8"))
work = tempfile.mkdtemp(prefix="sampler8-cost-")
clock_hz = 1_193_182


def rate_hz(code):
    return clock_hz / (257 - code)


def cpu_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def share(pid, seconds):
    """CPU of `pid` over the next `seconds`, in % of one core."""
    c0, w0 = cpu_ns(pid), time.monotonic_ns()
    time.sleep(seconds)
    c1, w1 = cpu_ns(pid), time.monotonic_ns()
    return 100.0 * (c1 - c0) / (w1 - w0)


def start_x():
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    display = os.read(r, 16).decode().strip()
    os.environ["DISPLAY"] = ":" + display
    return xvfb


def tone_file(code, count=64000):
    """A raw file whose header slot names `code`: `count` samples of a 1 kHz tone at that rate."""
    path = os.path.join(work, f"tone{code}-{count}.raw")
    fs = rate_hz(code)
    samples = bytes(int(round(128 + 100 * math.sin(2 * math.pi * 1000 * n / fs))) for n in range(count))
    header = bytearray(16)
    header[9] = code
    with open(path, "wb") as f:
        f.write(bytes(header) + samples)
    with open(path + ".u8", "wb") as f:
        f.write(samples)
    return path


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "30", *names], check=True)


def typed(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)


class Program:
    def __init__(self, driver="disk", capture=None, args=(), **settings):
        env = dict(os.environ, SDL_AUDIODRIVER=driver, SDL_RENDER_DRIVER="software",
                   SDL_DISKAUDIOFILE=os.path.join(work, "out.raw"),
                   SDL_DISKAUDIOFILEIN=capture or os.path.join(work, "none.raw"), **settings)
        self.process = subprocess.Popen([sampler8, *args], env=env, cwd=work, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.pid = self.process.pid
        # Found by its class: the title changes with the file.
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--classname", "^sampler8$"],
                                capture_output=True, text=True, check=True, timeout=20).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)

    def load(self, path):
        keys("F4")
        time.sleep(0.2)
        typed(os.path.basename(path))
        keys("Return")
        time.sleep(0.5)

    def stop(self):
        try:
            os.kill(self.pid, 2)
        except ProcessLookupError:
            return
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def paced_drain(pipe, bytes_per_period=480, period_s=0.005):
    start = time.monotonic()
    n = 0
    while True:
        data = os.read(pipe, bytes_per_period)
        if not data:
            return
        n += 1
        delay = start + n * period_s - time.monotonic()
        if delay > 0:
            time.sleep(delay)


def peer_share(args, seconds, feed=None):
    """sox with `args`, its output drained at the device's pace (or its input fed at the
    capture's pace from `feed`), CPU over `seconds` after half a second."""
    if feed is None:
        r, w = os.pipe()
        sox = subprocess.Popen(args, stdout=w, stderr=subprocess.DEVNULL)
        os.close(w)
        t = threading.Thread(target=paced_drain, args=(r,), daemon=True)
    else:
        r, w = os.pipe()
        sox = subprocess.Popen(args, stdin=r, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(r)

        def paced_feed():
            start, n = time.monotonic(), 0
            with open(feed, "rb") as f:
                while sox.poll() is None:
                    data = f.read(960)
                    if not data:
                        break
                    try:
                        os.write(w, data)
                    except BrokenPipeError:
                        break
                    n += 1
                    delay = start + n * 0.01 - time.monotonic()
                    if delay > 0:
                        time.sleep(delay)
            os.close(w)
        t = threading.Thread(target=paced_feed, daemon=True)
    t.start()
    time.sleep(0.5)
    value = share(sox.pid, seconds)
    sox.kill()
    sox.wait()
    return value


class FileClock:
    """Watches the file driver's output grow: each time its stdio buffer reaches the file, the
    device has taken exactly that many frames, at that moment. A line fitted to those moments
    puts any frame of the file on the wall clock."""

    def __init__(self, path):
        self.path, self.points, self.done = path, [], False
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        last = -1
        while not self.done:
            try:
                size = os.stat(self.path).st_size
            except OSError:
                size = -1
            if size != last and last >= 0:
                self.points.append((time.monotonic_ns(), size // 2))
            last = size
            time.sleep(0.0002)

    def wall_ns_of(self, frame, near_ns):
        """The line is fitted to the moments within a second after `near_ns`, so that the file
        driver's drift over the rest of the run does not move it."""
        self.done = True
        self.thread.join()
        pts = [(t, f) for t, f in self.points if near_ns <= t <= near_ns + 1_000_000_000]
        n = len(pts)
        mt = sum(t for t, _ in pts) / n
        mf = sum(f for _, f in pts) / n
        slope = sum((t - mt) * (f - mf) for t, f in pts) / sum((t - mt) ** 2 for t, _ in pts)
        return mt + (frame - mf) / slope


def first_loud_frame(path, after_frame):
    with open(path, "rb") as f:
        data = f.read()
    for i in range(after_frame, len(data) // 2):
        v = int.from_bytes(data[2 * i:2 * i + 2], "little", signed=True)
        if abs(v) > 1000:
            return i
    return None


def played(path, args=(), **settings):
    """The file driver's output of the program playing `path` once, from its first sound to its
    last."""
    out = os.path.join(work, "out.raw")
    p = Program(args=args, **settings)
    p.load(path)
    time.sleep(0.3)
    keys("F1")
    time.sleep(1.8)
    p.stop()
    with open(out, "rb") as f:
        frames = memoryview(f.read()).cast("h")
    os.remove(out)
    loud = [i for i in range(len(frames)) if frames[i] != 0]
    return frames[loud[0]:loud[-1] + 1].tobytes() if loud else b""


def level_db(frames, hz, start, count):
    """The level of `hz` in `count` frames from `start` (Hann window), in dB."""
    turn, re, im = 2 * math.pi * hz / 48000, 0.0, 0.0
    for n in range(count):
        v = frames[start + n] * (0.5 - 0.5 * math.cos(2 * math.pi * n / count))
        re += v * math.cos(turn * n)
        im += v * math.sin(turn * n)
    return 20 * math.log10(math.hypot(re, im) + 1e-9)


def images_below_tone_db(sound):
    """How far the tone's loudest image at the sample rate (132: 9,545 Hz) lies below the 1 kHz
    tone, over half a second from a tenth of a second in."""
    frames = memoryview(sound).cast("h")
    fs = rate_hz(132)
    tone = level_db(frames, 1000, 4800, 24000)
    return tone - max(level_db(frames, fs - 1000, 4800, 24000), level_db(frames, fs + 1000, 4800, 24000))


def tone_measure(sound):
    """The loud stretch's length in frames and the tone's frequency, from a line fitted to its
    rising zero crossings: two plays of one sound compare within two frames and a few 1e-7, whatever
    the moment the key fell on against the 48 kHz frames and the timer's clock."""
    frames = memoryview(sound).cast("h")
    loud = [i for i in range(len(frames)) if abs(frames[i]) > 1000]
    crossings, armed = [], False  # a crossing counts once the wave has been well below zero
    for i in range(loud[0] + 4800, loud[-1] - 4800):
        armed = armed or frames[i] < -2000
        if armed and frames[i] < 0 <= frames[i + 1]:
            crossings.append(i + frames[i] / (frames[i] - frames[i + 1]))
            armed = False
    n = len(crossings)
    mean_k, mean_t = (n - 1) / 2, sum(crossings) / n
    slope = sum((k - mean_k) * (t - mean_t) for k, t in enumerate(crossings)) / sum((k - mean_k) ** 2 for k in range(n))
    gap = longest = 0  # a stretch near silence inside the sound: the queue ran dry, the host was late
    for i in range(loud[0], loud[-1]):
        gap = gap + 1 if abs(frames[i]) < 300 else 0
        longest = max(longest, gap)
    return loud[-1] - loud[0] + 1, 48000 / slope, longest / 48


def fmt(values):
    return f"{statistics.median(values):6.2f} % (runs {' '.join(f'{v:.2f}' for v in values)})"


def main():
    xvfb = start_x()
    try:
        results = {}
        files = {code: tone_file(code) for code in (132, 200, 255)}
        capture = os.path.join(work, "capture.raw")
        with open(capture, "wb") as f:  # 40 s of a 1 kHz tone at 48 kHz S16
            f.write(b"".join(int(8000 * math.sin(2 * math.pi * 1000 * n / 48000)).to_bytes(2, "little", signed=True)
                             for n in range(48000 * 40)))
        idle, idle_dummy, play = [], [], {132: [], 200: [], 255: [], "132 smooth": []}
        record, latency, peer = [], [], {"play 132": [], "play 200": [], "play 255": [], "record 132": []}
        for run in range(runs):
            for driver, into in (("disk", idle), ("dummy", idle_dummy)):
                p = Program(driver)
                time.sleep(2)
                into.append(share(p.pid, 5))
                p.stop()
            for code in (132, 200, 255):
                out = os.path.join(work, "out.raw")
                p = Program()
                p.load(files[code])
                time.sleep(1)
                clock = FileClock(out) if code == 132 else None
                time.sleep(0.3)
                before = os.stat(out).st_size // 2 if os.path.exists(out) else 0
                t0 = time.monotonic_ns()
                keys("F1")
                if code == 255:  # 0.1 s a play: played again and again, redraws between included
                    t_end = time.monotonic() + 3
                    c0, w0 = cpu_ns(p.pid), time.monotonic_ns()
                    while time.monotonic() < t_end:
                        time.sleep(0.25)
                        keys("F1")
                    play[code].append(100.0 * (cpu_ns(p.pid) - c0) / (time.monotonic_ns() - w0))
                else:
                    time.sleep(0.5)
                    play[code].append(share(p.pid, 2 if code == 200 else 4))
                if clock:
                    time.sleep(0.3)
                p.stop()
                if clock:
                    onset = first_loud_frame(out, before)
                    if onset is not None:
                        latency.append((clock.wall_ns_of(onset, t0) - t0) / 1e6)
                os.remove(out)
            p = Program(args=["--output-filter=smooth"])
            p.load(files[132])
            time.sleep(0.3)
            keys("F1")
            time.sleep(0.5)
            play["132 smooth"].append(share(p.pid, 4))
            p.stop()
            p = Program(capture=capture)
            keys("F3")
            time.sleep(0.3)
            typed("take.snd")
            keys("Return")
            time.sleep(0.3)
            typed("132")
            keys("Return")
            time.sleep(0.3)
            keys("Return")
            time.sleep(0.8)
            record.append(share(p.pid, 4))
            keys("space")
            time.sleep(1)
            p.stop()
            for code in (132, 200, 255):
                fs = rate_hz(code)
                peer[f"play {code}"].append(peer_share(
                    ["sox", "-t", "u8", "-r", f"{fs:.3f}", "-c", "1", files[code] + ".u8", "-t", "s16", "-r", "48000",
                     "-c", "1", "-", "repeat", "100"], 2))  # the file lasts 0.1 s at 255
            peer["record 132"].append(peer_share(
                ["sox", "-t", "s16", "-r", "48000", "-c", "1", "-", "-t", "u8", "-r", f"{rate_hz(132):.3f}", "-c", "1",
                 "-"], 4, feed=capture))
        # A second of the tone at 132, played with the bus's shortcuts, without them, and smoothed.
        second = tone_file(132, 9545)
        fast, plain = played(second), played(second, SAMPLER8_BUS_SHORTCUTS="off")
        smooth = played(second, args=["--output-filter=smooth"])
        load = os.getloadavg()
        print(f"{runs} runs, Xvfb, SDL's file audio driver; load average {load[0]:.1f} {load[1]:.1f} on "
              f"{os.cpu_count()} cores")
        print(f"waiting for a command      {fmt(idle_dummy)}   target under 0.3 %   (SDL's dummy driver: a sink that "
              "rests like a sound card's)")
        print(f"  with SDL's file driver   {fmt(idle)}   (its thread writes the file's silence, 100 times a second)")
        targets = {132: "under 1.5 %, at most 4x the peer", 200: "", 255: "no worse than 9.5 %"}
        for code in (132, 200, 255):
            mine, theirs = statistics.median(play[code]), statistics.median(peer[f"play {code}"])
            print(f"playing at {code}             {fmt(play[code])}   sox peer {theirs:.2f} %   ratio "
                  f"{mine / theirs:.1f}x   {targets[code] and 'target ' + targets[code]}")
        print(f"  at 132, smoothed         {fmt(play['132 smooth'])}   (--output-filter=smooth)")
        mine, theirs = statistics.median(record), statistics.median(peer["record 132"])
        print(f"recording at 132           {fmt(record)}   sox peer {theirs:.2f} %   ratio {mine / theirs:.1f}x   "
              "target under 2 %")
        if latency:
            print(f"F1 to the first sound      median {statistics.median(latency):.1f} ms, max {max(latency):.1f} ms "
                  f"(runs {' '.join(f'{v:.1f}' for v in latency)})   target median under 12 ms, every run under 20")
        print("  (play at 255: F1 every 0.25 s for 3 s, the redraws between plays included)")
        (fast_frames, fast_hz, fast_gap), (plain_frames, plain_hz, plain_gap) = tone_measure(fast), tone_measure(plain)
        print(f"a second at 132 through the file driver: bus shortcuts on {fast_frames} frames, {fast_hz:.5f} Hz, "
              f"longest gap {fast_gap:.1f} ms; off {plain_frames} frames, {plain_hz:.5f} Hz, longest gap "
              f"{plain_gap:.1f} ms   (the arithmetic: {9545 * 125 * 48000 / clock_hz:.1f} frames, 1000 Hz)")
        print(f"  1 kHz tone's loudest image at 132 below it: {images_below_tone_db(fast):.1f} dB as played, "
              f"{images_below_tone_db(smooth):.1f} dB smoothed   target at least 60 dB smoothed")
    finally:
        xvfb.kill()
        subprocess.run(["rm", "-rf", work])


main()
