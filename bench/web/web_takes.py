"""Takes in a held-up page, in headless Chromium with a 1 kHz tone as the microphone: three takes of
10 s at rate code 132 with another tab in front for all but their first 0.4 s and last 0.5 s, then
three with the page also frozen for 3 s in the middle; for each, the seconds the take holds and the
windows of 0.1 s in which the tone is whole.
Usage: web_takes.py BUILD_DIR   (the browser build in BUILD_DIR/web/site)"""
import math
import os
import re
import subprocess
import sys
import tempfile
import time
import wave

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "web"))
import cdp  # noqa: E402

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
site = os.path.join(build, "web", "site")
work = tempfile.mkdtemp(prefix="web-takes.")
tone_hz, rate_code = 1000, 132
sample_rate = 1193182 / (257 - rate_code)
keys = {"F3": ("F3", "F3", 114), "Enter": ("Enter", "Enter", 13), " ": (" ", "Space", 32), "1": ("1", "Digit1", 49),
        "2": ("2", "Digit2", 50), "3": ("3", "Digit3", 51), ".": (".", "Period", 190)}


def press(browser, key):
    name, code, key_code = keys[key] if key in keys else (key, f"Key{key.upper()}", ord(key.upper()))
    text = "\r" if key == "Enter" else "" if key == "F3" else key
    browser.key(name, code, key_code, text=text)
    time.sleep(0.1)


def tone_windows(take):
    """The 0.1 s windows of a take's samples, and those that hold the tone whole (32 steps)."""
    samples = [v - 128 for v in take[16:]]
    size, turn = int(0.1 * sample_rate), 2 * math.pi * tone_hz / sample_rate
    levels = [2 * math.hypot(sum(v * math.cos(turn * n) for n, v in enumerate(samples[at:at + size])),
                             sum(v * math.sin(turn * n) for n, v in enumerate(samples[at:at + size]))) / size
              for at in range(0, len(samples) - size + 1, size)]
    return len(levels), sum(1 for v in levels if abs(v - 32) <= 3)


def take(browser, name, freeze):
    for key in ["F3", *name, "Enter", "1", "3", "2", "Enter"]:
        press(browser, key)
    began = time.monotonic()
    press(browser, "Enter")
    time.sleep(0.3)
    front = browser.call("Target.createTarget", url="about:blank")["targetId"]
    if freeze:
        time.sleep(3)
        browser.call("Page.setWebLifecycleState", state="frozen")
        time.sleep(3)
        browser.call("Page.setWebLifecycleState", state="active")
    time.sleep(max(0.0, began + 9.5 - time.monotonic()))
    browser.call("Target.closeTarget", targetId=front)
    browser.wait_for("document.visibilityState === 'visible'")
    time.sleep(max(0.0, began + 10 - time.monotonic()))
    ended = time.monotonic()
    press(browser, " ")
    path = f"/sampler8/{name}"
    browser.wait_for(f"[...document.querySelectorAll('#written a')].some((a) => a.download === {name!r})")
    data = bytes(browser.evaluate(f"Array.from(FS.readFile({path!r}))"))
    windows, whole = tone_windows(data)
    print(f"{'hidden, frozen 3 s' if freeze else 'hidden':18}: a take of {ended - began:.2f} s holds "
          f"{(len(data) - 16) / sample_rate:.2f} s, the tone whole in {whole} of {windows} windows of 0.1 s")


mic = os.path.join(work, "mic.wav")
with wave.open(mic, "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(48000)
    out.writeframes(b"".join(round(8192 * math.sin(2 * math.pi * tone_hz * n / 48000)).to_bytes(2, "little", signed=True)
                             for n in range(480000)))
server = subprocess.Popen([sys.executable, os.path.join(here, "..", "..", "web", "serve.py"), site, "0"],
                          stdout=subprocess.PIPE, text=True)
url = re.search(r"http://\S+", server.stdout.readline()).group(0)
browser = cdp.Browser(os.path.join(work, "profile"), ["--use-fake-ui-for-media-stream",
                                                      "--use-fake-device-for-media-stream",
                                                      f"--use-file-for-fake-audio-capture={mic}"], size=(1366, 768))
try:
    browser.load(url)
    browser.wait_for("sampler8Page.firstFrameMs()")
    browser.evaluate("document.getElementById('screen').focus()")
    for freeze in (False, True):
        for n in range(3):
            take(browser, f"take{'hf'[freeze]}{'abc'[n]}.snd", freeze)
finally:
    browser.close()
    server.kill()
