"""The browser version's figures in headless Chromium: the page's first frame (median of five
loads, on the page's own clock from navigation), the CPU of every Chromium process over ten
seconds of waiting for a command, before and after sound has started, with the page's own
busy time beside it, and the time from a key that plays to its sound leaving the browser
(median of five plays, as the browser dates its output).
Usage: web_page.py BUILD_DIR   (the browser build in BUILD_DIR/web/site)"""
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "web"))
import cdp  # noqa: E402

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
site = os.path.join(build, "web", "site")
work = tempfile.mkdtemp(prefix="web-bench.")


def cpu_ns(pids):
    """Nanoseconds that every thread of these processes has run."""
    total = 0
    for pid in pids:
        try:
            for task in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                    total += int(stat.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def chromium_pids(root):
    """The browser process and every process under it."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (FileNotFoundError, ProcessLookupError):
                pass
    found, queue = [], [root]
    while queue:
        pid = queue.pop()
        found.append(pid)
        queue.extend(children.get(pid, []))
    return found


def task_ms(browser):
    metrics = browser.call("Performance.getMetrics")["metrics"]
    return 1000 * next(m["value"] for m in metrics if m["name"] == "TaskDuration")


def idle_cpu(browser, seconds=10):
    pids = chromium_pids(browser.process.pid)
    before_cpu, before_task, before_wall = cpu_ns(pids), task_ms(browser), time.monotonic()
    time.sleep(seconds)
    cpu, task, wall = cpu_ns(pids) - before_cpu, task_ms(browser) - before_task, time.monotonic() - before_wall
    return 100 * cpu / 1e9 / wall, 100 * task / 1000 / wall


# The key's time and the first loud frame that the output gives after it, on the page's clock,
# as the browser dates that frame's leaving for the sound card.
fit_tap = """(async () => {
  const sound = sampler8Page.sound;
  const source = "class Tap extends AudioWorkletProcessor { process(inputs) { const c = inputs[0][0];" +
    " if (c) for (let i = 0; i < c.length; ++i) if (Math.abs(c[i]) > 0.04) {" +
    " this.port.postMessage(currentFrame + i); break; } return true; } } registerProcessor('tap', Tap);";
  await sound.context.audioWorklet.addModule(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
  const tap = new AudioWorkletNode(sound.context, 'tap');
  window.loudAt = [];
  tap.port.onmessage = (message) => {
    const stamp = sound.context.getOutputTimestamp();
    loudAt.push(stamp.performanceTime + (message.data / sound.context.sampleRate - stamp.contextTime) * 1000);
  };
  sound.output.connect(tap);
  tap.connect(sound.context.destination);
  window.keyAt = [];
  document.getElementById('screen').addEventListener('keydown', (event) => keyAt.push(event.timeStamp), true);
  return [sound.context.baseLatency, sound.context.outputLatency];
})()"""


def key_to_sound_ms(browser):
    latencies = []
    for _ in range(5):
        browser.evaluate("keyAt.length = 0, loudAt.length = 0")
        browser.key("F1", "F1", 112)
        time.sleep(0.6)
        browser.key(" ", "Space", 32, text=" ")
        time.sleep(3)  # the trace drawn again
        key_at, loud_at = browser.evaluate("[keyAt[0], loudAt.find((t) => t > keyAt[0])]")
        latencies.append(loud_at - key_at)
    return latencies


def main():
    rate = 1193182 / 125
    header = bytes([0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 8, 132, 0, 0, 0, 0, 0, 0])
    with open(os.path.join(work, "tone.snd"), "wb") as out:
        out.write(header + bytes(round(128 + 100 * math.sin(2 * math.pi * 500 * n / rate)) for n in range(64000)))
    server = subprocess.Popen([sys.executable, os.path.join(here, "..", "..", "web", "serve.py"), site, "0"],
                              stdout=subprocess.PIPE, text=True)
    url = re.search(r"http://\S+", server.stdout.readline()).group(0)
    browser = cdp.Browser(os.path.join(work, "profile"))
    try:
        browser.call("Performance.enable")
        first_frames = []
        for _ in range(5):
            browser.load(url)
            first_frames.append(browser.wait_for("sampler8Page.firstFrameMs()"))
        print(f"first frame after navigation: {statistics.median(first_frames):.1f} ms median of 5 loads "
              f"(all: {' '.join(f'{t:.1f}' for t in first_frames)} ms)")
        time.sleep(2)  # past the first drawing
        cpu, task = idle_cpu(browser)
        print(f"CPU while waiting for a command, sound not started: {cpu:.2f} % of one core "
              f"(all Chromium processes); the page's own tasks: {task:.2f} %")
        node = browser.call("DOM.querySelector", nodeId=browser.call("DOM.getDocument")["root"]["nodeId"], selector="#pick")
        browser.call("DOM.setFileInputFiles", files=[os.path.join(work, "tone.snd")], nodeId=node["nodeId"])
        browser.key("F4", "F4", 115)
        for c in "tone.snd":
            browser.key(c, "Period" if c == "." else f"Key{c.upper()}", 190 if c == "." else ord(c.upper()), text=c)
        browser.key("Enter", "Enter", 13, text="\r")
        time.sleep(4)  # the trace drawn
        cpu, task = idle_cpu(browser)
        print(f"CPU while waiting for a command, sound started: {cpu:.2f} % of one core "
              f"(all Chromium processes); the page's own tasks: {task:.2f} %")
        base, output = browser.evaluate(fit_tap)
        latencies = key_to_sound_ms(browser)
        print(f"key to sound: {statistics.median(latencies):.1f} ms median of 5 plays "
              f"(all: {' '.join(f'{t:.1f}' for t in latencies)} ms); the browser reports "
              f"{base * 1000:.1f} ms base and {output * 1000:.1f} ms output latency")
    finally:
        browser.close()
        server.kill()
        subprocess.run(["rm", "-rf", work])


main()
