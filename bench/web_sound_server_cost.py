#!/usr/bin/env python3
"""What the browser page costs through a real sound server, beside peers doing the same work.

A private PulseAudio server with a null sink (../shared/tools/sound-server, or SOUND_SERVER_TOOL) is
the browser's sound device (PULSE_SERVER): headless Chromium's, headless Firefox's, or WebKitGTK's
MiniBrowser's on an Xvfb of its own (ENGINE); each peer runs in the same engine. Every CPU figure is
all of the browser's processes (WebKit's Xvfb, which draws its window, too) and the server's, each
from /proc (every thread's run time); wake-ups are their context switches.
At rest the browser does its own work every few tens of seconds whatever page it shows (its
network service, its memory dumps, a garbage collection of the page's heap), each a burst of 0.3 to
2 % of a core for a few seconds where the rest read 0.02 to 0.05 %, mostly at the same moments
after its start for any page; over 64 s the mean of two pages swung between 0.45 and 1.7 times
the other's, over 3 minutes it held at about 1.07, and measured one after the other, minutes apart,
the two still read 1.51 times where side by side they read 1.00. So at rest the page and the
empty page run side by side, each in a browser of its own with a sound server of its own, started
together and given the same keys together, and a resting figure is the mean over 160 s, bursts
and all (the median of its 40 windows of 4 s, between bursts, is printed too). Playing, a figure
is the median of its windows.
In one run, each figure beside its peer:
  before the first key   sampler8's page, loaded and drawn, against an empty page (160 s from 40 s
                         after the load: for half a minute after a page's work its browser
                         compiles, caches and collects garbage, closes and sweeps the databases the
                         page let go, writes its caches' indexes 20 s after they changed and
                         animates an installable page's icon into the address bar, each once)
  waiting for a command  after the keys of a load (F4, the name, Enter), against the empty page after
                         the same keys; and the sink's state
  playing at 132         a 6.7 s tone, 4 s of each of 5 plays, against a minimal page
                         (bench/web/minimal_sound.html) playing the same samples through an
                         AudioWorklet it keeps running; each page has played a second of it before,
                         so that the browser has compiled the code that plays (WebAssembly's hot
                         functions are compiled anew)
  key to sound           F1 from rest to the tone's first frame on the sink's monitor (median of
  key to silence         PLAYS), and a key 1 s into the play to its last loud frame there, against
                         the minimal page's F1 and its key that empties the worklet's queue
Each key's moment is taken just before it is sent to the browser (DevTools, BiDi or WebDriver),
the same for both pages. Prints figures; asserts none.
Usage: web_sound_server_cost.py BUILD_DIR [PLAYS] [ENGINE]   (the browser build in BUILD_DIR/web/site;
ENGINE chromium, the default, firefox or webkit)
"""
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "web"))
import engine  # noqa: E402
import sound_monitor  # noqa: E402
from sound_monitor import cpu_and_switches, monitor_hz  # noqa: E402

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
plays = int(sys.argv[2]) if len(sys.argv) > 2 else 3
engine_name = sys.argv[3] if len(sys.argv) > 3 else "chromium"
site = os.path.join(build, "web", "site")
server_tool = os.environ.get("SOUND_SERVER_TOOL", os.path.join(here, "..", "..", "shared", "tools", "sound-server"))
work = tempfile.mkdtemp(prefix="sampler8-web-server-cost-")
server_dir = os.path.join(work, "server")
loud = 1000  # a monitor frame beyond this is the tone (it peaks at 12,800)


def process_tree(root):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    children.setdefault(int(f.read().rsplit(")", 1)[1].split()[1]), []).append(int(entry))
            except OSError:
                pass
    found, queue = [], [root]
    while queue:
        pid = queue.pop()
        found.append(pid)
        queue.extend(children.get(pid, []))
    return found


def over(seconds, *watched):
    """% of one core and wake-ups a second of all of Chromium's processes and the server, for each
    (browser, server) watched over the same stretch."""
    pids = [[p for root in getattr(browser, "roots", [browser.process.pid]) for p in process_tree(root)] + [server]
            for browser, server in watched]
    before = [[cpu_and_switches(p) for p in group] for group in pids]
    start = time.monotonic_ns()
    time.sleep(seconds)
    after = [[cpu_and_switches(p) for p in group] for group in pids]
    wall = time.monotonic_ns() - start
    figures = []
    for group_before, group_after in zip(before, after):
        cpu = sum(a[0] - b[0] for a, b in zip(group_after, group_before))
        switches = sum(a[1] - b[1] for a, b in zip(group_after, group_before))
        figures.append((100.0 * cpu / wall, 1e9 * switches / wall))
    return figures


def start_server(folder):
    """A private server in `folder`: the environment that reaches it (PULSE_SERVER, SOUND_SERVER_PID)."""
    out = subprocess.run([server_tool, "start", folder], stdout=subprocess.PIPE, text=True, check=True).stdout
    return dict(word.split("=", 1) for word in out.split() if "=" in word)


def sink_state():
    return subprocess.run([server_tool, "state", server_dir], capture_output=True, text=True).stdout.strip()


def wait_until(test, limit_s):
    start = time.monotonic()
    while time.monotonic() - start < limit_s:
        if test():
            return True
        time.sleep(0.05)
    return False


class Monitor(sound_monitor.Monitor):
    def close(self):
        super().close()
        self.loud = [i for i in range(len(self.frames)) if abs(self.frames[i]) > loud]

    def sound_after(self, at_ns):
        return self.arrival_ms(self.loud[0], at_ns) if self.loud else None

    def silence_after(self, at_ns):
        return self.arrival_ms(self.loud[-1], at_ns) if self.loud else None


def key(browser, name):
    """Sends F1, F4 or a space; gives the moment it was sent."""
    at = time.monotonic_ns()
    if name == " ":
        browser.key(" ", "Space", 32, text=" ")
    else:
        browser.key(name, name, {"F1": 112, "F4": 115}[name])
    return at


def key_to_sound_and_silence(browser, rested, results):
    """F1 once `rested` holds, and a key 1 s later, heard on the monitor."""
    for _ in range(plays):
        wait_until(rested, 6)
        monitor = Monitor()
        at_f1 = key(browser, "F1")
        time.sleep(1)
        at_stop = key(browser, " ")
        time.sleep(0.5)
        monitor.close()
        results["key to sound"].append(monitor.sound_after(at_f1))
        results["key to silence"].append(monitor.silence_after(at_stop))


def median_window(windows):
    return tuple(statistics.median(w[i] for w in windows) for i in range(2))


def rest_seconds(watched, results, figure):
    """The resting figure of each (browser, server) watched, over the same 160 s, into its results."""
    time.sleep(40)
    windows = [over(4, *watched) for _ in range(40)]
    for i, figures in enumerate(results):
        mine = [w[i] for w in windows]
        figures[figure] = tuple(statistics.mean(w[j] for w in mine) for j in range(2))
        figures[figure + " (median)"] = median_window(mine)


def play_seconds(browser, server):
    key(browser, "F1")
    time.sleep(1)
    key(browser, " ")
    windows = []
    for _ in range(5):
        time.sleep(1)
        key(browser, "F1")
        time.sleep(0.5)
        windows.append(over(4, (browser, server))[0])
        key(browser, " ")
    return median_window(windows)


def load_keys(browser):
    key(browser, "F4")
    for c in "tone.snd":
        browser.key(c, "Period" if c == "." else f"Key{c.upper()}", 190 if c == "." else ord(c.upper()), text=c)
    browser.key("Enter", "Enter", 13, text="\r")


def measure_sampler8(url, empty_url, server, empty_server, results, empty):
    """sampler8's page, at rest beside the empty page, then playing."""
    browser = engine.open_browser(engine_name, os.path.join(work, "profile-sampler8"))
    peer = engine.open_browser(engine_name, os.path.join(work, "profile-empty"), env={**os.environ, **empty_server})
    try:
        browser.load(url)
        peer.load(empty_url + "empty.html")
        browser.wait_for("sampler8Page.firstFrameMs()")
        watched = ((browser, server), (peer, int(empty_server["SOUND_SERVER_PID"])))
        rest_seconds(watched, (results, empty), "before the first key")
        browser.pick("#pick", [os.path.join(work, "tone.snd")])
        browser.wait_for("document.getElementById('file-note').textContent.includes('tone.snd')")
        load_keys(browser)
        load_keys(peer)
        rest_seconds(watched, (results, empty), "waiting for a command")  # once the trace is drawn
        results["sink at rest"] = sink_state()
        results["playing at 132"] = play_seconds(browser, server)
        key_to_sound_and_silence(browser, lambda: sink_state() == "SUSPENDED", results)
    finally:
        browser.close()
        peer.close()


def measure_minimal(url, server, results):
    browser = engine.open_browser(engine_name, os.path.join(work, "profile-minimal"))
    try:
        browser.load(url + "minimal_sound.html")
        time.sleep(1)
        key(browser, "F4")  # the first key: its sound starts
        time.sleep(40)  # as long as the others settle before their resting figures
        results["sink at rest"] = sink_state()
        results["playing at 132"] = play_seconds(browser, server)
        time.sleep(1)
        key_to_sound_and_silence(browser, lambda: True, results)
    finally:
        browser.close()


def serve(folder):
    process = subprocess.Popen([sys.executable, os.path.join(here, "..", "web", "serve.py"), folder, "0"],
                               stdout=subprocess.PIPE, text=True)
    return process, re.search(r"http://\S+", process.stdout.readline()).group(0)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def main():
    rate_hz = 1193182 / 125  # rate code 132
    header = bytes([0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 8, 132, 0, 0, 0, 0, 0, 0])
    peers_dir = os.path.join(work, "peers")
    shutil.copytree(os.path.join(here, "web"), peers_dir)
    for folder in (work, peers_dir):
        with open(os.path.join(folder, "tone.snd"), "wb") as out:
            out.write(header + bytes(round(128 + 100 * math.sin(2 * math.pi * 500 * n / rate_hz)) for n in range(64000)))
    empty_dir = os.path.join(work, "server-empty")
    empty_server = start_server(empty_dir)
    os.environ.update(start_server(server_dir))  # the page's server, the monitor's and the minimal page's
    server = int(os.environ["SOUND_SERVER_PID"])
    page, page_url = serve(site)
    peers, peers_url = serve(peers_dir)
    mine = {"key to sound": [], "key to silence": []}
    minimal = {"key to sound": [], "key to silence": []}
    empty = {}
    try:
        measure_sampler8(page_url, peers_url, server, empty_server, mine, empty)
        measure_minimal(peers_url, server, minimal)
    finally:
        page.kill()
        peers.kill()
        subprocess.run([server_tool, "stop", server_dir])
        subprocess.run([server_tool, "stop", empty_dir])
    print(f"{engine_name:24}{'sampler8':>22}{'peer':>22}  ratio   peer")
    for figure, peer, name in (("before the first key", empty, "an empty page"),
                               ("waiting for a command", empty, "an empty page"),
                               ("playing at 132", minimal, "the minimal page")):
        (cpu, wakes), (peer_cpu, peer_wakes) = mine[figure], peer[figure]
        print(f"{figure:24}{cpu:8.2f} % {wakes:6.0f} wake/s{peer_cpu:8.2f} % {peer_wakes:6.0f} wake/s"
              f"{cpu / peer_cpu:7.2f}  {name}")
    for figure in ("before the first key", "waiting for a command"):
        (cpu, wakes), (peer_cpu, peer_wakes) = mine[figure + " (median)"], empty[figure + " (median)"]
        print(f"{'  the median window':24}{cpu:8.3f} % {wakes:6.0f} wake/s{peer_cpu:8.3f} % {peer_wakes:6.0f} wake/s"
              f"{cpu / peer_cpu if peer_cpu else math.inf:7.2f}  an empty page: {figure}, a 4 s window between bursts")
    for figure in ("key to sound", "key to silence"):
        ms, peer_ms = median(mine[figure]), median(minimal[figure])
        ratio = f"{ms / peer_ms:7.2f}" if ms and peer_ms else "      -"
        print(f"{figure:24}{ms or 0:12.1f} ms{'':8}{peer_ms or 0:12.1f} ms{'':8}{ratio}  the minimal page"
              f"   (each: {' '.join(f'{v:.0f}' if v is not None else '-' for v in mine[figure])} | "
              f"{' '.join(f'{v:.0f}' if v is not None else '-' for v in minimal[figure])} ms)")
    print(f"the sink while waiting for a command: {mine['sink at rest']} (the minimal page's: {minimal['sink at rest']})")
    shutil.rmtree(work, ignore_errors=True)


main()
