#!/usr/bin/env python3
"""What scaling the screen to its window costs: the program's CPU at rest and for a PgDn's redraw
of a busy trace, with the window at a whole scale (1280x960, 2x), filled at 1200x900 (1.875x,
blended at pixel borders) and at 1600x1200 (2.5x), beside 1200x900 with --scale=integer, which
shows the screen at 1x in black as every window of that size did before the fill; the marks'
layer on, as by default (the start's marks tint the whole waveform), and off. Runs the real binary under Xvfb, no window manager; medians of RUNS.
Prints figures; asserts none.
Usage: window_scale_cost.py BUILD_DIR [RUNS]
"""
import os, random, statistics, subprocess, sys, tempfile, time

import program_window
from program_window import keys
from sound_monitor import cpu_and_switches

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
sampler8 = os.path.abspath(os.path.join(build, "sampler8"))
work = tempfile.mkdtemp(prefix="sampler8-scale-")
configurations = [("2x, 1280x960", (), (1280, 960)), ("2x, 1280x960, no marks", ("--no-show-marks",), (1280, 960)),
                  ("fill, 1200x900", (), (1200, 900)),
                  ("fill, 1600x1200", (), (1600, 1200)), ("fill, 1200x900, no marks", ("--no-show-marks",), (1200, 900)),
                  ("integer, 1200x900 (1x)", ("--scale=integer",), (1200, 900)),
                  ("integer, 1200x900, no marks", ("--scale=integer", "--no-show-marks"), (1200, 900))]


def cpu_ms_over(pid, seconds):
    c0 = cpu_and_switches(pid)[0]
    time.sleep(seconds)
    return (cpu_and_switches(pid)[0] - c0) / 1e6


def start_x():
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    os.environ["DISPLAY"] = ":" + os.read(r, 16).decode().strip()
    return xvfb


def main():
    # Four blocks of noise: each PgDn redraws a trace that crosses the whole waveform at every column.
    noisy = os.path.join(work, "noise.snd")
    random.seed(1)
    with open(noisy, "wb") as f:
        f.write(bytes(16) + bytes(random.randrange(256) for _ in range(256000)))
    xvfb = start_x()
    rest, pgdn = {}, {}
    try:
        for _ in range(runs):
            for name, args, (width, height) in configurations:
                p = program_window.Program(sampler8, work, args, SDL_AUDIODRIVER="dummy",
                                           XDG_STATE_HOME=os.path.join(work, "state"))
                window = subprocess.run(["xdotool", "search", "--classname", "^sampler8$"], capture_output=True,
                                        text=True).stdout.split()[0]
                subprocess.run(["xdotool", "windowsize", window, str(width), str(height)], check=True)
                p.load(noisy)
                time.sleep(0.5)
                rest.setdefault(name, []).append(cpu_ms_over(p.pid, 2) / 2)
                for turn in range(4):
                    base = cpu_ms_over(p.pid, 0.5) / 0.5
                    c0 = cpu_and_switches(p.pid)[0]
                    keys("Next" if turn % 2 == 0 else "Prior")
                    time.sleep(0.8)
                    pgdn.setdefault(name, []).append((cpu_and_switches(p.pid)[0] - c0) / 1e6 - base * 0.8)
                p.stop()
    finally:
        xvfb.kill()
        xvfb.wait()
    load = os.getloadavg()
    print(f"{runs} runs, Xvfb 1600x1200, no window manager; load average {load[0]:.1f} on {os.cpu_count()} cores")
    print(f"{'window':30s} {'at rest':>14s} {'a PgDn, beyond rest':>22s}")
    for name, _, _ in configurations:
        print(f"{name:30s} {statistics.median(rest[name]):8.3f} ms/s {statistics.median(pgdn[name]):15.2f} ms of CPU")


main()
