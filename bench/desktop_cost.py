#!/usr/bin/env python3
"""The desktop program's sound as SDL's file audio driver takes it, and what the output filter costs.

Runs the real binary under Xvfb with SDL's file audio driver (the window mapped and focused): the
same second of a 1 kHz tone at rate code 132 played with the bus's shortcuts and without (the
file driver's output compared: its length, the tone's frequency, the longest gap), how far the
tone's images lie below it as played and with --output-filter=smooth, and the CPU of playing at
132 smoothed beside plain, both on this driver. What the program costs through a sound server,
beside its peers, is sound_server_cost.py's.
Usage: desktop_cost.py BUILD_DIR [RUNS]
"""
import math, os, statistics, subprocess, sys, tempfile, time

import program_window
from sound_monitor import cpu_and_switches
from program_window import keys

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
sampler8 = os.path.abspath(os.path.join(build, "sampler8"))
work = tempfile.mkdtemp(prefix="sampler8-cost-")
clock_hz = 1_193_182


def rate_hz(code):
    return clock_hz / (257 - code)


def cpu_ns(pid):
    return cpu_and_switches(pid)[0]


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


def Program(args=(), **settings):
    return program_window.Program(sampler8, work, args, SDL_AUDIODRIVER="disk",
                                  SDL_DISKAUDIOFILE=os.path.join(work, "out.raw"),
                                  SDL_DISKAUDIOFILEIN=os.path.join(work, "none.raw"), **settings)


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
        tone = tone_file(132)
        plain, smooth = [], []
        for run in range(runs):
            for args, into in (((), plain), (("--output-filter=smooth",), smooth)):
                p = Program(args=args)
                p.load(tone)
                time.sleep(0.3)
                keys("F1")
                time.sleep(0.5)
                into.append(share(p.pid, 4))
                p.stop()
                subprocess.run(["rm", "-f", os.path.join(work, "out.raw")])
        # A second of the tone at 132, played with the bus's shortcuts, without them, and smoothed.
        second = tone_file(132, 9545)
        fast, slow = played(second), played(second, SAMPLER8_BUS_SHORTCUTS="off")
        smoothed = played(second, args=["--output-filter=smooth"])
        load = os.getloadavg()
        print(f"{runs} runs, Xvfb, SDL's file audio driver; load average {load[0]:.1f} {load[1]:.1f} on "
              f"{os.cpu_count()} cores")
        mine, theirs = statistics.median(smooth), statistics.median(plain)
        print(f"playing at 132, smoothed   {fmt(smooth)}   plain {fmt(plain)}   ratio {mine / theirs:.1f}x")
        (fast_frames, fast_hz, fast_gap), (slow_frames, slow_hz, slow_gap) = tone_measure(fast), tone_measure(slow)
        print(f"a second at 132 through the file driver: bus shortcuts on {fast_frames} frames, {fast_hz:.5f} Hz, "
              f"longest gap {fast_gap:.1f} ms; off {slow_frames} frames, {slow_hz:.5f} Hz, longest gap "
              f"{slow_gap:.1f} ms   (the arithmetic: {9545 * 125 * 48000 / clock_hz:.1f} frames, 1000 Hz)")
        print(f"  1 kHz tone's loudest image at 132 below it: {images_below_tone_db(fast):.1f} dB as played, "
              f"{images_below_tone_db(smoothed):.1f} dB smoothed   target at least 60 dB smoothed")
    finally:
        xvfb.kill()
        subprocess.run(["rm", "-rf", work])

main()
