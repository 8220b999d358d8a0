"""The browser version end to end in headless Chromium, with a tone file as the fake microphone:
offline starts and a new build's take-over; builds served in turn by a plain server whose files the
HTTP cache keeps stale, a tab of the old build beside the new; the layout at a laptop's and a 1080p
window's size and the file:// hint; a phone's touch alone (marks, zoom, play, a load typed in the
line field, a take with its time shown); the page's additions (the screen filling any viewport, the
marks' layer over an unchanged canvas, the screen's text in the accessibility tree, a load at a
tap, the rate's hint, full screen with the line field, the page installable); the screen pixel for pixel against the scripted host, a file picked and audio
files dropped and compared with the converter's, marks by clicks, zoom, a play heard on a tap of the
page's audio graph, a recording offered as a sound file and as to-audio's WAV and kept in the
browser's storage, files added over taken names kept beside them, tabs that share the kept files and
the storage full, takes that nothing loses (a reload mid-take, a hidden and frozen page, a name
outside the folder, a microphone taken away), a refused microphone, and the end with its words.
Usage: test_web.py SITE_DIR NATIVE_BUILD_DIR (its e2e_render_script; the work folder goes there)"""
import array
import base64
import json
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import cdp

site, native_build = map(os.path.abspath, sys.argv[1:3])
work = tempfile.mkdtemp(prefix="web-work.", dir=native_build)  # kept when the test fails
render_script = os.path.join(native_build, "tests", "e2e_render_script")
samples_dir = os.path.join(os.path.dirname(__file__), "..", "..", "samples")
web_dir = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "web"))
tone_hz, capture_hz, rate_code = 500, 1000, 132
laptop = (1366, 800)  # a window where the screen shows at 1x beside the legend
converter = os.path.join(native_build, "tools", "sampler8-convert")
# Audio files dropped on the page: name, rate, the tone of each channel, seconds; the rate code the
# converter's rule gives (the nearest to the rate), and whether the sound is cut. At 9545 Hz, rate
# code 132's own rate in whole Hz, the samples are taken as they stand, so the bytes must be the
# converter's exactly; at 44.1 kHz the browser's resampler stands in for libsoxr.
dropped_wavs = [("stereo 9545.wav", 9545, (700, 300), 28), ("tone44k.wav", 44100, (1000,), 2)]
dropped_sounds = {"stereo 9545.snd": (132, "26.8 s", True, 0), "tone44k.snd": (230, "2.0 s", False, 1000)}
sample_rate = 1193182 / (257 - rate_code)


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def write_fixtures():
    # A buffer's first block of a 500 Hz sine, 100 steps each side of 0x80, with its header.
    header = bytes([0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 8, rate_code, 0, 0, 0, 0, 0, 0])
    samples = bytes(round(128 + 100 * math.sin(2 * math.pi * tone_hz * n / sample_rate)) for n in range(64000))
    with open(os.path.join(work, "tone.snd"), "wb") as out:
        out.write(header + samples)
    # The fake microphone: 1000 Hz at a quarter of full scale, 16-bit mono at 48 kHz.
    write_wav("mic.wav", 48000, [[round(8192 * math.sin(2 * math.pi * capture_hz * n / 48000)) for n in range(480000)]])
    for name, rate_hz, tones_hz, seconds in dropped_wavs:
        write_wav(name, rate_hz, [[round(12000 * math.sin(2 * math.pi * hz * n / rate_hz)) for n in range(seconds * rate_hz)]
                                  for hz in tones_hz])
    subprocess.run(["cp", os.path.join(samples_dir, "demo.snd"), work], check=True)
    write_added_names()


def write_wav(name, rate_hz, channels):
    """A 16-bit PCM WAV of the channels' values."""
    frames = array.array("h", (channel[n] for n in range(len(channels[0])) for channel in channels))
    data = frames.tobytes()
    with open(os.path.join(work, name), "wb") as out:
        out.write(b"RIFF" + (36 + len(data)).to_bytes(4, "little") + b"WAVEfmt " + (16).to_bytes(4, "little"))
        out.write((1).to_bytes(2, "little") + len(channels).to_bytes(2, "little") + rate_hz.to_bytes(4, "little"))
        out.write((rate_hz * 2 * len(channels)).to_bytes(4, "little") + (2 * len(channels)).to_bytes(2, "little"))
        out.write((16).to_bytes(2, "little") + b"data" + len(data).to_bytes(4, "little") + data)


# render_script's key names as the page's keys: key, code, key code.
named_keys = {"F1": ("F1", "F1", 112), "F2": ("F2", "F2", 113), "F3": ("F3", "F3", 114), "F4": ("F4", "F4", 115),
              "Enter": ("Enter", "Enter", 13), "Esc": ("Escape", "Escape", 27), "PgUp": ("PageUp", "PageUp", 33),
              "PgDn": ("PageDown", "PageDown", 34)}


def type_text(browser, text):
    for c in text:
        if c.isalpha():
            code, key_code = f"Key{c.upper()}", ord(c.upper())
        elif c.isdigit():
            code, key_code = f"Digit{c}", ord(c)
        else:
            code, key_code = {".": ("Period", 190), " ": ("Space", 32), "/": ("Slash", 191), "_": ("Minus", 189)}[c]
        browser.key(c, code, key_code, text=c)


def rect_of(browser, element_id):
    return browser.evaluate(f"(() => {{ const r = document.getElementById('{element_id}').getBoundingClientRect(); "
                            "return [r.left, r.top, r.width, r.height]; })()")


class Page:
    def __init__(self, browser, url, whole=True):
        self.browser = browser
        browser.load(url)
        browser.wait_for("sampler8Page.firstFrameMs()")
        if whole:  # the screen pixel for pixel: at a whole factor, and nothing of the page's drawn over it
            browser.evaluate("for (const name of ['fill', 'marks']) { const option = document.getElementById(`option-${name}`); "
                             "if (option.getAttribute('aria-checked') === 'true') option.click(); }")
        self.left, self.top, self.width, height = rect_of(browser, "screen")
        self.factor = int(self.width // 640)
        if whole and (self.width != 640 * self.factor or height != 480 * self.factor):
            fail(f"the canvas is {self.width}x{height}, not a whole factor of 640x480")
        self.inputs = []  # everything sent since the start, for render_script

    def send(self, *inputs):
        for item in inputs:
            kind, _, value = item.partition(":")
            if kind == "key":
                key, code, key_code = named_keys[value]
                self.browser.key(key, code, key_code, text="\r" if key == "Enter" else "")
            elif kind == "text":
                type_text(self.browser, value)
            elif kind == "click":
                x, y, buttons = map(int, value.split(","))
                page_x = self.left + 640 * self.factor - 1 if x == 640 else self.left + x * self.factor
                page_y = self.top + y * self.factor + self.factor // 2
                button = "right" if buttons == 2 else "left"
                self.browser.mouse("mouseMoved", page_x, page_y)
                self.browser.mouse("mousePressed", page_x, page_y, button)
                time.sleep(0.02)
                self.browser.mouse("mouseReleased", page_x, page_y, button)
            self.inputs.append(item)
            time.sleep(0.1)

    def tap(self, x, y, buttons=1):
        """A finger on screen pixel x, y; noted for render_script as a click of `buttons`."""
        scale = self.width / 640
        tap(self.browser, self.left + (x + 0.5) * scale, self.top + (y + 0.5) * scale)
        self.inputs.append(f"click:{x},{y},{buttons}")
        time.sleep(0.1)

    def tap_bar(self, key):
        """A finger on the bar's key; noted for render_script as that key."""
        tap_element(self.browser, f"#bar [data-key={key}]")
        self.inputs.append("key:" + next(name for name, keys in named_keys.items() if keys[0] == key))
        time.sleep(0.1)

    def type_line(self, text):
        """Text as a phone's keyboard enters it into the focused field."""
        if self.browser.evaluate("document.activeElement.id") != "line":
            fail(f"the line field does not have the focus for {text!r}")
        self.browser.call("Input.insertText", text=text)
        self.inputs.append(f"text:{text}")
        time.sleep(0.1)

    def expect_canvas(self, name):
        """The canvas's own pixels equal the scripted host's picture after the same inputs."""
        expected = os.path.join(work, f"{name}-expected-1x.png")
        shot = os.path.join(work, f"{name}-canvas.png")
        subprocess.run([render_script, expected, *self.inputs], cwd=work, capture_output=True)

        def shoot():
            data = self.browser.evaluate("document.getElementById('screen').toDataURL('image/png')")
            with open(shot, "wb") as out:
                out.write(base64.b64decode(data.split(",", 1)[1]))
        expect_picture(name, shoot, shot, expected)

    def expect_screen(self, name):
        """The canvas as shown, scaled, equals the scripted host's picture after the same inputs."""
        expected_1x = os.path.join(work, f"{name}-expected-1x.png")
        expected = os.path.join(work, f"{name}-expected.png")
        shot = os.path.join(work, f"{name}-shot.png")
        subprocess.run([render_script, expected_1x, *self.inputs], cwd=work, capture_output=True)
        if not os.path.exists(expected_1x):
            fail(f"render_script gave no picture for {name}")
        subprocess.run(["convert", expected_1x, "-sample", f"{self.factor * 100}%", expected], check=True)
        clip = {"x": self.left, "y": self.top, "width": 640 * self.factor, "height": 480 * self.factor}
        expect_picture(name, lambda: self.browser.screenshot(shot, clip), shot, expected)


def expect_picture(name, shoot, shot, expected):
    """`shoot()` writes `shot` until it equals `expected`, for up to 8 s."""
    difference = ""
    for _ in range(80):
        shoot()
        compared = subprocess.run(["compare", "-metric", "AE", shot, expected, os.path.join(work, f"{name}-diff.png")],
                                  capture_output=True, text=True)
        difference = compared.stderr.strip()
        if difference == "0":
            return
        time.sleep(0.1)
    fail(f"{name}: the canvas differs from the scripted picture in {difference} pixels (see {work})")


def tap(browser, x, y):
    browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
    browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def tap_element(browser, selector):
    left, top, width, height = browser.evaluate(
        f"(() => {{ const e = document.querySelector({selector!r}); e.scrollIntoView({{ block: 'nearest' }}); "
        "const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
    tap(browser, left + width / 2, top + height / 2)


def tapped_frames(browser):
    """The frames the page's sound output produced since the tap was fitted, as 16-bit values."""
    encoded = browser.evaluate("(() => { const all = new Int16Array(tapped.reduce((n, c) => n + c.length, 0)); "
                               "let at = 0; for (const c of tapped) for (const v of c) all[at++] = Math.round(v * 32767); "
                               "let text = ''; const bytes = new Uint8Array(all.buffer); "
                               "for (let i = 0; i < bytes.length; i += 8192) "
                               "text += String.fromCharCode(...bytes.subarray(i, i + 8192)); return btoa(text); })()")
    return array.array("h", base64.b64decode(encoded))


# A tap on the output node: every frame it gives, kept in the page for the test to read.
tap_source = ("class Tap extends AudioWorkletProcessor { process(inputs) { const c = inputs[0][0]; "
              "if (c) this.port.postMessage(c.slice()); return true; } } registerProcessor('tap', Tap);")
fit_tap = f"""(async () => {{
  const sound = sampler8Page.sound;
  const url = URL.createObjectURL(new Blob([{tap_source!r}], {{ type: 'text/javascript' }}));
  await sound.context.audioWorklet.addModule(url);
  const tap = new AudioWorkletNode(sound.context, 'tap');
  window.tapped = [];
  tap.port.onmessage = (message) => tapped.push(message.data);
  sound.output.connect(tap);
  tap.connect(sound.context.destination);
  return true;
}})()"""


def suspended_at_rest(browser):
    """Waits for the page's sound to be suspended, as it is while nothing plays."""
    try:
        browser.wait_for("sampler8Page.sound.context.state === 'suspended'", timeout_s=5)
    except AssertionError:
        fail(f"at rest the page's sound is {browser.evaluate('sampler8Page.sound.context.state')}, not suspended")


def check_storage_let_go(browser):
    """At rest the page holds its databases closed: a new version asked for elsewhere is not held up
    (and is then given up, so the page's own version stays)."""
    for name in ("sampler8", "sampler8-takes"):
        held = browser.evaluate(f"""new Promise((resolve) => {{ const request = indexedDB.open({name!r}, 1000);
            request.onblocked = () => resolve(true);
            request.onupgradeneeded = () => request.transaction.abort();
            request.onerror = () => resolve(false); }})""")
        if held:
            fail(f"at rest the page still holds its database {name} open")


def check_play(page):
    browser = page.browser
    browser.wait_for("sampler8Page.soundRunning()")
    if not browser.evaluate("document.getElementById('sound-note').hidden"):
        fail("the page still says that sound waits for a click or key")
    suspended_at_rest(browser)
    browser.evaluate(fit_tap)
    # Listened to after the page's own listener: F1 must not reach the browser's help.
    browser.evaluate("addEventListener('keydown', (e) => (window.lastKey = [e.key, e.defaultPrevented]))")
    page.send("key:F1")
    if browser.evaluate("lastKey") != ["F1", True]:
        fail(f"F1 was left to the browser: {browser.evaluate('lastKey')}")
    time.sleep(2.5)
    frames = tapped_frames(browser)
    loud = [i for i, f in enumerate(frames) if abs(f) > 1280]
    if not loud:
        fail(f"the tap heard nothing in {len(frames)} frames")
    start, end = loud[0], loud[-1]
    # From the tone's first zero crossing to its last: after the last sample the converter holds
    # its level, which the output's coupling lets decay without a crossing.
    crossings = [i for i in range(start + 1, end) if (frames[i - 1] < 0) != (frames[i] < 0)]
    duration_s = (crossings[-1] - crossings[0]) / 48000
    expected_s = 10000 / sample_rate
    gap = longest_gap = 0
    for f in frames[start:end]:
        gap = gap + 1 if abs(f) < 300 else 0
        longest_gap = max(longest_gap, gap)
    if abs(duration_s - expected_s) > 0.02 * expected_s:
        fail(f"the tone lasts {duration_s} s, not {expected_s} s")
    if longest_gap > 96:
        fail(f"the tone breaks off for {longest_gap / 48} ms")
    raw = os.path.join(work, "played.raw")
    frames[start:end].tofile(open(raw, "wb"))
    stat = subprocess.run(["sox", "-t", "raw", "-r", "48000", "-e", "signed", "-b", "16", "-c", "1", raw, "-n",
                           "trim", "0.1", str(duration_s - 0.2), "lowpass", "1500", "stat"],
                          capture_output=True, text=True).stderr
    frequency_hz = float(re.search(r"Rough\s+frequency:\s+(\S+)", stat).group(1))
    if abs(frequency_hz - tone_hz) > 2.5:
        fail(f"the tone is at {frequency_hz} Hz, not {tone_hz} Hz")
    print(f"played: {frequency_hz} Hz for {duration_s:.4f} s (expected {tone_hz} Hz for {expected_s:.4f} s), "
          f"longest gap {longest_gap / 48:.2f} ms")


# A tap that tells of every loud render quantum of the output: before the key (-1), or how many
# frames after the quantum at which the audio thread learnt of the space key, which it learns right
# after the page's own listener has told the output.
fit_key_tap = """(async () => {
  const sound = sampler8Page.sound;
  const source = "class KeyTap extends AudioWorkletProcessor { constructor() { super(); this.keyAt = null;" +
    " this.port.onmessage = () => (this.keyAt = currentFrame); } process(inputs) { const c = inputs[0][0];" +
    " if (c && c.some((v) => Math.abs(v) > 0.04)) this.port.postMessage(this.keyAt === null ? -1 :" +
    " currentFrame - this.keyAt); return true; } } registerProcessor('key-tap', KeyTap);";
  await sound.context.audioWorklet.addModule(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
  const tap = new AudioWorkletNode(sound.context, 'key-tap');
  window.heardBeforeKey = false;
  window.loudAfterKey = [];
  tap.port.onmessage = (message) => (message.data < 0 ? (heardBeforeKey = true) : loudAfterKey.push(message.data));
  sound.output.connect(tap);
  tap.connect(sound.context.destination);
  addEventListener('keydown', (event) => event.key === ' ' && tap.port.postMessage('key'));
  return true;
})()"""


def check_key_silences(page):
    """A key during a play silences it at once: what the output had queued is not heard, nor what
    the play went on to render before it took the key. Then the page's sound rests again."""
    browser = page.browser
    suspended_at_rest(browser)
    browser.evaluate(fit_key_tap)
    page.send("key:F1")
    browser.wait_for("heardBeforeKey", timeout_s=5)
    time.sleep(0.2)
    page.send("text: ")
    time.sleep(0.5)
    after = browser.evaluate("loudAfterKey")
    if after:
        fail(f"after the key the output played on: loud quanta {after[:3]}... up to {after[-1]} frames after it")
    suspended_at_rest(browser)
    print("a key silenced a play at once, and the page's sound rested again")


def page_bytes(browser, expression):
    """The bytes of the Uint8Array a JavaScript expression gives (a promise awaited), or None for null."""
    encoded = browser.evaluate(f"""(async () => {{
  const bytes = await ({expression});
  if (!bytes) return null;
  let text = ''; for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return btoa(text);
}})()""")
    return None if encoded is None else base64.b64decode(encoded)


def downloaded(browser, name):
    """The bytes of the page's download link for `name`."""
    return page_bytes(browser, f"""(async () => {{
  const link = [...document.querySelectorAll('#written a')].find((a) => a.download === {name!r});
  return link && new Uint8Array(await (await fetch(link.href)).arrayBuffer());
}})()""")


def begin_take(page, name):
    """Begins a take to `name` at rate code 132; the monotonic time its Enter was sent."""
    page.send("key:F3", f"text:{name}", "key:Enter", "text:132", "key:Enter")
    began = time.monotonic()
    page.send("key:Enter")
    return began


def end_take(page, name):
    """Stops the take by a key and waits for the page to offer it; its bytes as downloaded, or None."""
    page.send("text: ")
    page.browser.wait_for(f"[...document.querySelectorAll('#written a')].some((a) => a.download === '{name}')",
                          timeout_s=10)
    return downloaded(page.browser, name)


def record(page, name, seconds):
    """Records `name` at rate code 132 for `seconds`; its bytes as downloaded, or None."""
    begin_take(page, name)
    time.sleep(seconds)
    return end_take(page, name)


def kept_bytes(browser, name):
    """The size of `name` in the browser's storage; -1 when it is not kept."""
    return browser.evaluate(f"""new Promise((resolve) => {{ const open = indexedDB.open('sampler8');
  open.onsuccess = () => {{ const get = open.result.transaction('files').objectStore('files').get({name!r});
  get.onsuccess = () => resolve(get.result ? get.result.length : -1); }}; }})""")


def tone_levels(take, skip_s=0.2):
    """The level of mic.wav's 1000 Hz in each 0.1 s of a take's samples after its first `skip_s`:
    32 steps (8192 of 32768) where the tone was taken whole, which also holds it within about
    1.5 Hz of 1000 Hz."""
    samples = [v - 128 for v in take[16 + int(skip_s * sample_rate):]]
    turn = 2 * math.pi * capture_hz / sample_rate
    size = int(0.1 * sample_rate)
    levels = []
    for at in range(0, len(samples) - size + 1, size):
        window = samples[at:at + size]
        re_part = sum(v * math.cos(turn * n) for n, v in enumerate(window))
        im_part = sum(v * math.sin(turn * n) for n, v in enumerate(window))
        levels.append(2 * math.hypot(re_part, im_part) / size)
    return levels


def click_written_link(browser, download):
    """Clicks the list's link for `download` where it is drawn. The list can still move as a take's
    line settles, so a click that the link did not get is given again."""
    for _ in range(3):
        x, y = browser.evaluate("(() => { const link = [...document.querySelectorAll('#written a')]"
                                f".find((a) => a.download === {download!r}); link.scrollIntoView({{ block: 'nearest' }}); "
                                "const r = link.getBoundingClientRect(); window.clicked_download = null; "
                                "addEventListener('click', (e) => { window.clicked_download = e.target.download || ''; }, "
                                "{ capture: true, once: true }); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        browser.mouse("mousePressed", x, y, "left")
        browser.mouse("mouseReleased", x, y, "left")
        browser.wait_for("window.clicked_download !== null", timeout_s=5)
        if browser.evaluate("window.clicked_download") == download:
            return
    fail(f"three clicks on the link for {download} missed it")


def check_recording(page):
    browser = page.browser
    data = record(page, "rec.snd", 2)
    if data is None:
        fail("no download of rec.snd is offered")
    with open(os.path.join(work, "rec.snd"), "wb") as out:
        out.write(data)
    if list(data[:10]) != [0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 8, rate_code]:
        fail(f"the recording's header is {list(data[:10])}")
    if len(data) - 16 < 1.2 * sample_rate:
        fail(f"only {len(data) - 16} samples were recorded")
    # A page held up past the input's latency skips a few ms, as a late capture does on the
    # desktop; most windows must be whole.
    levels = tone_levels(data)
    whole = [v for v in levels if abs(v - 32) <= 3]
    if len(whole) < 0.8 * len(levels):
        fail(f"{capture_hz} Hz was recorded whole in {len(whole)} of {len(levels)} windows: "
             f"{' '.join(f'{v:.1f}' for v in levels)} steps")
    # A download clicked leaves the next key to the program.
    browser.call("Browser.setDownloadBehavior", behavior="deny")
    click_written_link(browser, "rec.wav")
    browser.wait_for("document.activeElement.id === 'screen'", timeout_s=5)
    wav = downloaded(browser, "rec.wav")
    subprocess.run([converter, "to-audio", os.path.join(work, "rec.snd"), os.path.join(work, "rec.wav")], check=True,
                   capture_output=True)
    if wav != open(os.path.join(work, "rec.wav"), "rb").read():
        fail(f"the WAV download of rec.snd ({wav and len(wav)} bytes) is not what to-audio writes")
    kept = kept_bytes(browser, "rec.snd")
    if kept != len(data):
        fail(f"the browser's storage keeps {kept} bytes of rec.snd, not {len(data)}")
    check_added_names(page, data)
    print(f"recorded: {len(data) - 16} samples, {capture_hz} Hz at {statistics.median(levels):.1f} steps "
          f"(whole in {len(whole)} of {len(levels)} windows of 0.1 s), kept in storage; its WAV is to-audio's")


# Files added over names already taken, in one pick, after rec.snd was recorded: the name each is
# kept under and what the page says of it ("" for a name free). A sound file from another folder,
# names that differ only in case or by a trailing dot, a name of 255 bytes.
long_stem = "x" * 251
added_names = [
    ("rec.wav", "rec (2).snd", "rec.wav was converted to rec (2).snd (rec.snd is taken): 1.0 s at rate code 132; load it with F4"),
    ("other/rec.snd", "rec (3).snd", "Added rec.snd as rec (3).snd (rec.snd is taken): load it with F4"),
    ("speech.wav", "speech.snd", "speech.wav was converted to speech.snd: 1.0 s at rate code 132; load it with F4"),
    ("case/SPEECH.wav", "SPEECH (2).snd",
     "SPEECH.wav was converted to SPEECH (2).snd (SPEECH.snd is taken): 1.0 s at rate code 132; load it with F4"),
    ("rec.snd.", "rec (4).snd", "Added rec.snd. as rec (4).snd (rec.snd is taken): load it with F4"),
    (f"{long_stem}.snd", f"{long_stem}.snd", f"Added {long_stem}.snd: load it with F4"),
    (f"other/{long_stem}.snd", f"{long_stem[:247]} (2).snd",
     f"Added {long_stem}.snd as {long_stem[:247]} (2).snd ({long_stem}.snd is taken): load it with F4"),
]


def write_added_names():
    for path, *_ in added_names:
        os.makedirs(os.path.join(work, "names", os.path.dirname(path)), exist_ok=True)
        target = os.path.join(work, "names", path)
        if path.endswith(".wav"):
            write_wav(os.path.join("names", path), 9545, [[round(12000 * math.sin(2 * math.pi * 700 * n / 9545)) for n in range(9545)]])
        else:
            shutil.copyfile(os.path.join(work, "tone.snd"), target)


def pick(browser, paths):
    """Files given to the page's file button at once."""
    node = browser.call("DOM.querySelector", nodeId=browser.call("DOM.getDocument")["root"]["nodeId"], selector="#pick")
    browser.call("DOM.setFileInputFiles", files=paths, nodeId=node["nodeId"])


def file_notes(browser, count, timeout_s=30):
    return browser.wait_for("(() => { const n = [...document.querySelectorAll('#file-note span')].map((s) => s.textContent); "
                            f"return n.length === {count} && n; }})()", timeout_s=timeout_s)


def check_added_names(page, take):
    """An added file never replaces one kept: over the take rec.snd, and over each other, each is
    kept beside the name taken, the page says so, and the take is as it was in the folder, the
    list and the storage."""
    browser = page.browser
    browser.evaluate("document.getElementById('file-note').replaceChildren()")
    pick(browser, [os.path.join(work, "names", path) for path, *_ in added_names])
    notes = file_notes(browser, len(added_names))
    for (path, name, said), note in zip(added_names, notes):
        if note != said:
            fail(f"adding {path} the page says {note!r}, not {said!r}")
        made = page_file(browser, name)
        if made is None or kept_bytes(browser, name) != len(made) or downloaded(browser, name) != made:
            fail(f"{path} is not kept whole as {name}")
    if page_file(browser, "rec.snd") != take or downloaded(browser, "rec.snd") != take or kept_bytes(browser, "rec.snd") != len(take):
        fail("an added file changed the take rec.snd")
    print(f"added over taken names: {', '.join(name[:20] for _, name, _ in added_names)}; the take rec.snd as it was")


def take_seconds(take):
    return (len(take) - 16) / sample_rate


def stored_takes(browser):
    """How many takes in progress the browser's storage holds."""
    return browser.evaluate("""new Promise((resolve) => { const open = indexedDB.open('sampler8-takes');
  open.onsuccess = () => { if (!open.result.objectStoreNames.contains('takes')) return resolve(0);
    const count = open.result.transaction('takes').objectStore('takes').count();
    count.onsuccess = () => resolve(count.result); }; })""")


def reload_during_take(browser):
    """Reloads the page as a user would, saying yes to the browser's question, and waits for the
    program to start again."""
    browser.events.clear()
    browser.ws.send(json.dumps({"id": 0, "method": "Runtime.evaluate",
                                "params": {"expression": "setTimeout(() => location.reload())"}}))
    browser.wait_for_dialog()
    browser.call("Page.handleJavaScriptDialog", accept=True)
    time.sleep(0.5)
    browser.wait_for("document.readyState === 'complete' && typeof sampler8Page !== 'undefined' && "
                     "sampler8Page.firstFrameMs()")


def check_take_reloaded(page):
    """A reload in the middle of a take to a name that has a file: the next visit keeps the take
    beside it, all but its last half second, says so, and leaves the old file as it was."""
    browser = page.browser
    first = record(page, "keep.snd", 1)
    began = begin_take(page, "keep.snd")
    time.sleep(3)
    cut_at = time.monotonic()
    reload_during_take(browser)
    note = browser.evaluate("document.querySelector('#take-note:not([hidden])')?.textContent ?? null")
    said = re.fullmatch(r"A recording to keep\.snd was cut short at (\d+\.\d) s: it is kept as "
                        r"(keep \(recovered \d{4}-\d\d-\d\d \d\d:\d\d\)\.snd)", note or "")
    if not said:
        fail(f"after a reload during a take the page says {note!r}")
    kept = downloaded(browser, said.group(2))
    if kept is None or list(kept[:10]) != [0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 8, rate_code]:
        fail(f"the take kept as {said.group(2)} is {kept and list(kept[:10])}")
    least_s = cut_at - began - 0.5
    whole = sum(1 for v in tone_levels(kept) if abs(v - 32) <= 3)
    if take_seconds(kept) < least_s or f"{take_seconds(kept):.1f}" != said.group(1) or whole < 0.8 * least_s * 10:
        fail(f"the take cut short after {cut_at - began:.2f} s keeps {take_seconds(kept):.2f} s (the page says "
             f"{said.group(1)} s), the tone whole in {whole} windows of 0.1 s")
    if downloaded(browser, "keep.snd") != first or page_file(browser, "keep.snd") != first:
        fail("the take cut short changed the old keep.snd")
    if stored_takes(browser) != 0:
        fail(f"after it was kept, the storage still holds {stored_takes(browser)} takes in progress")
    Page(browser, page_url(browser))
    wav_of_kept = said.group(2)[:-4] + ".wav"
    listed = browser.evaluate("[...document.querySelectorAll('#written a')].map((a) => a.download)")
    if downloaded(browser, said.group(2)) != kept or [n for n in listed if "recovered" in n] != [said.group(2), wav_of_kept]:
        fail(f"at the visit after, the kept files are {listed}")
    print(f"reload during a take: {take_seconds(kept):.2f} s of {cut_at - began:.2f} s kept as {said.group(2)}; "
          f"keep.snd as it was")


def page_url(browser):
    return browser.evaluate("location.href")


def check_take_hidden(page):
    """A take of 10 s with another tab in front, and the page frozen for 3 s of it, holds its whole time
    of the tone: the microphone's frames are kept while the page is held up and taken after."""
    browser = page.browser
    began = begin_take(page, "hidden.snd")
    time.sleep(1)
    front = browser.call("Target.createTarget", url="about:blank")["targetId"]
    browser.wait_for("document.visibilityState === 'hidden'")
    time.sleep(2)
    browser.call("Page.setWebLifecycleState", state="frozen")
    time.sleep(3)
    browser.call("Page.setWebLifecycleState", state="active")
    time.sleep(2)
    browser.call("Target.closeTarget", targetId=front)
    browser.wait_for("document.visibilityState === 'visible'")
    time.sleep(max(0.0, began + 10 - time.monotonic()))
    ended = time.monotonic()
    take = end_take(page, "hidden.snd")
    # 10 s +- 0.1 s of the tone: the take as long as its time, and whole in every 0.1 s, the thaw's
    # too, when the program catches up faster than the page hands over the frames it kept.
    levels = tone_levels(take)
    whole = sum(1 for v in levels if abs(v - 32) <= 3)
    if abs(take_seconds(take) - (ended - began)) > 0.1 or whole < len(levels):
        fail(f"a take of {ended - began:.2f} s, hidden and frozen, holds {take_seconds(take):.2f} s, the tone whole "
             f"in {whole} of {len(levels)} windows of 0.1 s: {' '.join(f'{v:.0f}' for v in levels)}")
    print(f"hidden and frozen: a take of {ended - began:.2f} s holds {take_seconds(take):.2f} s, "
          f"the tone whole in {whole} of {len(levels)} windows of 0.1 s")


def check_names_outside(page):
    """A take named outside the page's folder, which the page could not keep, cannot be made: the
    program says it could not open the name, and no file appears there."""
    browser = page.browser
    for name, path in (("/tmp/t.snd", "/tmp/t.snd"), ("../up.snd", "/up.snd"), ("/home/web_user/h.snd",
                                                                                  "/home/web_user/h.snd")):
        page.send("key:F3", f"text:{name}", "key:Enter", "text:132", "key:Enter", "key:Enter")
        time.sleep(0.5)
        page.send("text: ")
        made = browser.evaluate(f"FS.readdir({os.path.dirname(path)!r}).filter((n) => n !== '.' && n !== '..' && "
                                f"!FS.isDir(FS.lstat({os.path.dirname(path).rstrip('/') + '/'!r} + n).mode))")
        if made:
            fail(f"a take named {name} made {made} outside the page's folder")
    print("names outside the folder: refused, nothing made there")


# Every microphone stream the page is given, for the test to take away.
keep_streams = """(() => { const get = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
  navigator.mediaDevices.getUserMedia = async (wanted) => { const stream = await get(wanted);
    (window.streams ||= []).push(stream); return stream; }; })()"""


def check_microphone_lost(page):
    """A microphone taken away mid-take: the page says so at once, and the take keeps the tone it
    had recorded."""
    browser = page.browser
    began = begin_take(page, "lost.snd")
    time.sleep(1.5)
    browser.evaluate("streams.at(-1).getAudioTracks()[0].stop()")
    lost_at = time.monotonic()
    browser.wait_for("!document.getElementById('microphone-note').hidden", timeout_s=2)
    note = browser.evaluate("document.getElementById('microphone-note').textContent")
    time.sleep(0.5)
    take = end_take(page, "lost.snd")
    before = tone_levels(take)[:int((lost_at - began - 0.4) * 10)]
    if "microphone went away" not in note or sum(1 for v in before if abs(v - 32) <= 3) < 0.8 * len(before):
        fail(f"with the microphone taken away the page says {note!r}; the tone before it: "
             f"{' '.join(f'{v:.0f}' for v in before)}")
    print(f"microphone taken away: the page says {note!r}; the take keeps {len(before) * 0.1:.1f} s of tone before")


def page_file(browser, name):
    """The bytes of a file in the program's folder (or at an absolute path in the page), or None."""
    path = name if name.startswith("/") else f"/sampler8/{name}"
    return page_bytes(browser, f"FS.analyzePath({path!r}).exists ? FS.readFile({path!r}) : null")


def check_dropped_audio(page):
    """Audio files dropped on the page become sound files as `sampler8-convert to-sound` makes them,
    and the page says what it did. Compared with the converter's file of the same WAV: the same
    header; at the source's own rate the same bytes; resampled, lengths within 2 samples and, where
    both are there, at most 1 step apart in at most 1 % of the samples (the two resamplers' output
    differs by far less than a step, so only a dither threshold can tip a byte); the tone's
    frequency from its zero crossings."""
    browser = page.browser
    drop = {"items": [], "files": [os.path.join(work, name) for name, *_ in dropped_wavs], "dragOperationsMask": 1}
    for kind in ("dragEnter", "dragOver", "drop"):
        browser.call("Input.dispatchDragEvent", type=kind, x=page.left + 100, y=page.top + 100, data=drop)
    notes = browser.wait_for("(() => { const n = [...document.querySelectorAll('#file-note span')].map((s) => s.textContent); "
                             "return n.length === 2 && n; })()", timeout_s=60)
    # The first file of a drop is loaded, as the desktop's window loads it.
    browser.wait_for("document.getElementById('message-text').textContent === 'File to load: stereo 9545.snd'")
    for (wav, *_), note in zip(dropped_wavs, notes):
        name = wav[:-4] + ".snd"
        code, seconds, cut, tone_hz = dropped_sounds[name]
        said = (f"{wav} was converted to {name}: {seconds} at rate code {code}"
                f"{' (cut to the 255,968 samples a sound file holds)' if cut else ''}; load it with F4")
        if note != said:
            fail(f"the page says {note!r}, not {said!r}")
        made = page_file(browser, name)
        expected_path = os.path.join(work, "converted-" + name)
        subprocess.run([converter, "to-sound", os.path.join(work, wav), expected_path], check=True, capture_output=True)
        expected = open(expected_path, "rb").read()
        if made is None or made[:16] != expected[:16] or made[9] != code:
            fail(f"{name}: header {made and list(made[:16])}, the converter's {list(expected[:16])}")
        ours, theirs = made[16:], expected[16:]
        apart = [abs(a - b) for a, b in zip(ours, theirs)]
        if not tone_hz:
            if ours != theirs:
                fail(f"{name}: {sum(1 for a in apart if a)} of {len(theirs)} samples differ from the converter's")
            continue
        crossings = sum(1 for a, b in zip(ours, ours[1:]) if (a < 128) != (b < 128))
        heard_hz = crossings / 2 / (len(ours) / (1193182 / (257 - code)))
        if abs(len(ours) - len(theirs)) > 2 or max(apart) > 1 or sum(apart) > 0.01 * len(apart) or abs(heard_hz - tone_hz) > 5:
            fail(f"{name}: {len(ours)} samples (the converter {len(theirs)}), {sum(apart)} a step apart, "
                 f"at most {max(apart)}; {heard_hz:.1f} Hz")
        print(f"dropped {wav}: {len(ours)} samples (the converter {len(theirs)}), {sum(apart)} of them a step apart, "
              f"{heard_hz:.1f} Hz")
    print("dropped stereo 9545.wav: the converter's bytes exactly, cut to 255,968 samples")


def expect_end(browser, text, status_text):
    shown = browser.wait_for("!document.getElementById('ended').hidden && "
                             "[document.getElementById('ended-text').textContent, "
                             "document.getElementById('ended-status').textContent]")
    if shown != [text, status_text]:
        fail(f"the page says {shown} at the end, not {[text, status_text]}")


def check_refused_microphone(page):
    """A browser that is refused the microphone records silence, and the page says why."""
    browser = page.browser
    data = record(page, "quiet.snd", 1)
    levels = set(data[16:])
    if len(data) <= 16 + sample_rate / 2 or len(levels) != 1:
        fail(f"without a microphone the recording has {len(data) - 16} samples at levels {sorted(levels)[:8]}")
    note = browser.evaluate("document.getElementById('microphone-note').textContent")
    if "refused" not in note:
        fail(f"without a microphone the page says {note!r}")
    print(f"refused microphone: {len(data) - 16} samples all at {levels.pop()}; the page says {note!r}")


def viewport(browser, width, height, touch=False):
    browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=touch)
    browser.call("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5 if touch else 1)


def in_view(browser, element_id, width, height):
    left, top, w, h = rect_of(browser, element_id)
    return w > 0 and h > 0 and left >= 0 and top >= 0 and left + w <= width and top + h <= height


def microphone_browser(profile, **options):
    """Chromium whose microphone, given without asking, plays mic.wav's tone over and over."""
    return cdp.Browser(os.path.join(work, profile), [
        "--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream",
        f"--use-file-for-fake-audio-capture={os.path.join(work, 'mic.wav')}"], **options)


def shot_pixels(browser, name, width, height):
    """The viewport as shown, its RGB bytes row by row."""
    shot = os.path.join(work, f"{name}.png")
    browser.screenshot(shot, {"x": 0, "y": 0, "width": width, "height": height})
    return subprocess.run(["convert", shot, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout


def screen_text(browser):
    return browser.evaluate("[document.getElementById('status-text').textContent, "
                            "document.getElementById('message-text').textContent]")


def ax_names(browser):
    """Every node's role and name in the engine's accessibility tree, and the live regions' text."""
    nodes = browser.call("Accessibility.getFullAXTree")["nodes"]
    named = [(node.get("role", {}).get("value"), node.get("name", {}).get("value", "")) for node in nodes
             if not node.get("ignored")]
    return named


def check_page_ui(url):
    """The page's own additions: the screen filling any viewport at 4:3 and the clicks mapped
    through the scale; the marks' layer over the wave at the marks' columns, the canvas beneath as
    the scripted host draws it, and the layer off at its switch; the screen's text in a live region
    of the accessibility tree, every button named; the demo loaded at a tap; the rate's hint; full
    screen on a phone with the line field and the bar in reach; and the page installable."""
    browser = cdp.Browser(os.path.join(work, "profile-ui"))
    try:
        for width, height, touch in ((1920, 937, False), (820, 1180, True), (390, 844, True)):
            viewport(browser, width, height, touch)
            page = Page(browser, url, whole=False)
            time.sleep(0.3)
            left, top, w, h = rect_of(browser, "screen")
            wide = browser.evaluate("document.documentElement.scrollWidth")
            if abs(w * 3 - h * 4) > 4 or min(abs(w - width), abs(h - height)) > 2 or left < 0 or left + w > width or wide > width:
                fail(f"at {width}x{height} the screen is {w}x{h} at {left},{top}, the page {wide} px wide")
            print(f"scale: at {width}x{height} the screen is {w:.1f}x{h:.1f}")
        # 390x844 by touch: a mark at x 100 and the right one at x 300, a step of 100 samples a column.
        page.tap(100, 100)
        tap_element(browser, "#mark-side")
        page.tap(300, 100, buttons=2)
        browser.wait_for("document.getElementById('status-text').textContent.startsWith('Left: 10000 Right: 30000')")
        page.expect_canvas("ui-marks")
        scale = page.width / 640

        def colour(pixels, x):
            at = (int(page.top + 200 * scale) * 390 + int(page.left + (x + 0.5) * scale)) * 3
            return tuple(pixels[at:at + 3])
        pixels = shot_pixels(browser, "ui-marks-shown", 390, 844)
        grey = colour(pixels, 50)
        shown = {x: colour(pixels, x) for x in (100, 200, 300, 400)}
        if grey != (170, 170, 170) or shown[400] != grey or shown[100] == grey or shown[300] == grey or \
                shown[200] == grey or shown[100] == shown[200] or shown[300] == shown[200]:
            fail(f"the marks' layer shows {shown} beside the screen's {grey}")
        page.tap(2 * 90 + 45, 325)  # zoomed at the left mark: section 15 from 9600, the mark at column 400
        browser.wait_for("document.getElementById('status-text').textContent.endsWith('Section: 15')")
        time.sleep(0.2)
        hidden = browser.evaluate("['mark-left', 'mark-right'].map((id) => document.getElementById(id).hidden)")
        pixels = shot_pixels(browser, "ui-zoomed", 390, 844)
        zoomed = {x: colour(pixels, x) for x in (200, 400, 500)}
        if hidden != [False, True] or zoomed[200] != grey or zoomed[400] == grey or zoomed[500] == grey:
            fail(f"zoomed, the marks' lines are hidden {hidden} and the layer shows {zoomed}")
        browser.evaluate("document.getElementById('option-marks').click()")
        time.sleep(0.2)
        pixels = shot_pixels(browser, "ui-marks-off", 390, 844)
        if colour(pixels, 500) != grey:
            fail(f"with the marks turned off the wave shows {colour(pixels, 500)} at column 500")
        page.tap(2 * 90 + 45, 325)
        # The screen's text, as a screen reader has it.
        tap_element(browser, "#demo")
        page.inputs += ["key:F4", "text:demo.snd", "key:Enter"]
        browser.wait_for("document.getElementById('message-text').textContent === 'File to load: demo.snd'")
        page.expect_canvas("ui-demo")
        page.tap_bar("F4")
        page.type_line("nosuch.snd")
        page.tap_bar("Enter")
        browser.wait_for("document.getElementById('message-text').textContent === 'Could not open nosuch.snd'")
        names = ax_names(browser)
        live = browser.evaluate("document.getElementById('screen-text').getAttribute('aria-live')")
        unnamed = [role for role, name in names if role == "button" and not name.strip()]
        if live != "polite" or ("StaticText", "Could not open nosuch.snd") not in names or unnamed:
            fail(f"the live region is {live!r}, the tree's text {[n for r, n in names if r == 'StaticText'][:12]}, "
                 f"buttons without a name: {len(unnamed)}")
        page.tap_bar("F3")
        page.type_line("hint.snd")
        page.tap_bar("Enter")
        browser.wait_for("document.getElementById('message-text').textContent === 'Rate:'")
        hint = browser.evaluate("!document.getElementById('prompt-hint').hidden && document.getElementById('prompt-hint').textContent")
        if not hint or "1 to 255" not in hint or "132" not in hint:
            fail(f"at the Rate prompt the page says {hint!r}")
        page.tap_bar("Escape")  # the rate line emptied; Enter then records at 132 until a key
        page.tap_bar("Enter")
        page.tap_bar("Enter")
        time.sleep(0.5)
        page.tap_bar("Escape")
        time.sleep(0.5)
        # Full screen on the phone: a tap on <load> brings the line field, focused, with the bar.
        tap_element(browser, "#fullscreen")
        browser.wait_for("document.fullscreenElement !== null")
        time.sleep(0.3)
        before = rect_of(browser, "screen")
        page.left, page.top, page.width = before[:3]
        page.tap(4 * 90 + 45, 325)
        browser.wait_for("document.getElementById('message-text').textContent === 'File to load:'")
        time.sleep(0.3)
        reach = [name for name in ("screen", "line", "bar") if not in_view(browser, name, 390, 844)]
        focused = browser.evaluate("document.activeElement.id")
        if reach or focused != "line":
            fail(f"in full screen at a prompt out of view: {reach}; the focus on {focused!r}")
        page.type_line("demo.snd")
        page.tap_bar("Enter")
        browser.wait_for("document.getElementById('message-text').textContent === 'File to load: demo.snd'")
        errors = browser.call("Page.getInstallabilityErrors")["installabilityErrors"]
        if errors:
            fail(f"Chromium finds the page not installable: {errors}")
        print(f"page: the marks' layer at its columns over an unchanged canvas, zoomed and off; the screen's "
              f"text in the accessibility tree; the rate's hint {hint!r}; full screen keeps the field; installable")
    finally:
        browser.close()


def check_touch(url):
    """A phone: the whole screen in view upright and on its side, and touch alone sets both marks,
    zooms at a tap on the menu row, plays, loads a file by a name typed into the page's field and
    records a take ended by a tap on the bar."""
    browser = microphone_browser("profile-touch")
    try:
        viewport(browser, 844, 390, touch=True)
        Page(browser, url, whole=False)
        for width, height in ((844, 390), (390, 844)):  # on its side, then turned upright
            viewport(browser, width, height, touch=True)
            time.sleep(0.3)
            wide = browser.evaluate("document.documentElement.scrollWidth")
            if not in_view(browser, "screen", width, height) or wide > width:
                fail(f"at {width}x{height} the screen is at {rect_of(browser, 'screen')}, the page {wide} px wide")
        page = Page(browser, url, whole=False)
        page.tap_bar("F4")
        # More at once than the keyboard buffer's 15 keys: the page holds the rest back, not the BIOS.
        page.type_line("./././././././demo.")
        browser.call("Input.dispatchKeyEvent", type="rawKeyDown", key="Backspace", code="Backspace",
                     windowsVirtualKeyCode=8, commands=["deleteBackward"])
        page.type_line(".snd")
        page.inputs[-2:] = ["text:./././././././demo.snd"]
        browser.call("Input.dispatchKeyEvent", type="keyDown", key="Enter", code="Enter", windowsVirtualKeyCode=13,
                     text="\r")
        page.inputs.append("key:Enter")
        page.expect_canvas("touch-load")
        if browser.evaluate("document.activeElement.id") != "screen":
            fail(f"after the load the focus is on {browser.evaluate('document.activeElement.id')!r}")
        page.tap(0, 100)
        tap_element(browser, "#mark-side")
        page.tap(100, 100, buttons=2)
        page.tap(2 * 90 + 45, 325)  # <zoom>: a tap handled twice would zoom in and out again
        page.expect_canvas("touch-marks-zoom")
        browser.wait_for("sampler8Page.soundRunning()")
        browser.evaluate(fit_tap)
        page.tap_bar("F1")
        browser.wait_for("tapped.some((chunk) => chunk.some((v) => Math.abs(v) > 0.1))", timeout_s=5)
        time.sleep(1.2)
        page.tap_bar("F3")
        page.type_line("take.snd")
        page.tap_bar("Enter")
        page.type_line("132")
        page.tap_bar("Enter")
        page.tap_bar("Enter")
        time.sleep(1)
        during = browser.evaluate("[document.title, document.getElementById('take-text').textContent, "
                                  "document.getElementById('take-level').value]")
        page.tap_bar("Escape")
        browser.wait_for("[...document.querySelectorAll('#written a')].some((a) => a.download === 'take.snd')")
        take = downloaded(browser, "take.snd")
        if take[9] != 132 or len(take) < 16 + sample_rate / 2:
            fail(f"the take by touch has rate code {take[9]} and {len(take) - 16} samples")
        after = browser.evaluate("[document.title, document.getElementById('take-text').textContent]")
        # The fake microphone's tone at a quarter of full scale: 32 steps each side of 0x80.
        if during[0] != "sampler8 - recording" or not re.fullmatch(r"Recording \d+\.\d s to take\.snd ", during[1]) or \
                not 24 <= during[2] <= 40 or after != ["sampler8", f"Recorded {(len(take) - 16) / sample_rate:.1f} s to take.snd"]:
            fail(f"during the take the page shows {during}, after it {after}")
        print(f"touch: both marks, zoom, play, a load and a take of {len(take) - 16} samples, by touch alone")
    finally:
        browser.close()


def check_takes(url):
    """Takes that nothing loses: a name outside the folder, a microphone taken away, a hidden and
    frozen page, a reload."""
    browser = microphone_browser("profile-takes", size=laptop)
    try:
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=keep_streams)
        page = Page(browser, url)
        check_names_outside(page)
        check_microphone_lost(page)
        check_take_hidden(page)
        check_take_reloaded(page)
    finally:
        browser.close()


def listed_names(browser):
    return browser.evaluate("[...document.querySelectorAll('#written a')].map((a) => a.download)")


def check_tabs(url):
    """Tabs of the page share one folder: a take recorded in one is listed in another opened
    before it, and a tab that missed the news (no BroadcastChannel) still keeps an added file
    beside it, never over it. With the storage full, an added file is kept in the folder, listed,
    and said to be unkept, and what was stored stays."""
    browser = microphone_browser("profile-tabs", size=laptop)
    try:
        first = Page(browser, url)
        second_tab = browser.open_tab()
        Page(second_tab, url)
        deaf_tab = browser.open_tab()
        deaf_tab.call("Page.addScriptToEvaluateOnNewDocument", source="delete window.BroadcastChannel;")
        deaf = Page(deaf_tab, url)
        take = record(first, "duo.snd", 1)
        second_tab.wait_for("[...document.querySelectorAll('#written a')].some((a) => a.download === 'duo.snd')", timeout_s=5)
        if page_file(second_tab, "duo.snd") != take:
            fail("a take of another tab is listed but not in this tab's folder as it was recorded")
        # Taken again in the first tab while the second's program has the first take open: it
        # reads that take whole, and its folder has the new one.
        second_tab.evaluate("window.reading = FS.open('/sampler8/duo.snd', 'r'), true")
        first.browser.call("Page.bringToFront")
        record(first, "duo.snd", 2)  # longer: the fake microphone starts each take alike
        for _ in range(100):  # the list offered the first take until the second is written
            again = downloaded(first.browser, "duo.snd")
            if again != take:
                break
            time.sleep(0.1)
        second_tab.wait_for(f"FS.stat('/sampler8/duo.snd').size === {len(again)}", timeout_s=5)
        time.sleep(0.5)
        read = page_bytes(second_tab, f"(() => {{ const bytes = new Uint8Array({len(again)}); "
                                      f"return bytes.subarray(0, FS.read(reading, bytes, 0, bytes.length, 0)); }})()")
        if read != take or page_file(second_tab, "duo.snd") != again:
            fail("a take of another tab written over a file open in this one changed what it reads")
        take = again
        os.makedirs(os.path.join(work, "tabs"), exist_ok=True)
        shutil.copyfile(os.path.join(work, "tone.snd"), os.path.join(work, "tabs", "duo.snd"))
        pick(deaf_tab, [os.path.join(work, "tabs", "duo.snd")])
        note = file_notes(deaf_tab, 1)[0]
        if note != "Added duo.snd as duo (2).snd (duo.snd is taken): load it with F4" or kept_bytes(first.browser, "duo.snd") != len(take):
            fail(f"a tab that did not hear of another's take duo.snd added one over it: {note!r}")
        # The storage full, as the browser refuses a file beyond its quota: a file of 2 MB added.
        first.browser.evaluate("(() => { const put = IDBObjectStore.prototype.put; IDBObjectStore.prototype.put = "
                               "function (value, key) { if (value.length > 1000000) throw new DOMException("
                               "'The quota has been exceeded.', 'QuotaExceededError'); return put.call(this, value, key); }; })()")
        big = os.path.join(work, "big.raw")
        with open(big, "wb") as out:
            out.write(bytes(range(256)) * 8192)
        pick(first.browser, [big])
        first.browser.wait_for("document.getElementById('take-note').textContent.includes('big.raw')", timeout_s=10)
        unkept = first.browser.evaluate("document.getElementById('take-note').textContent")
        if ("big.raw could not be kept in this browser (its storage for this page is full)" not in unkept
                or page_file(first.browser, "big.raw") != open(big, "rb").read() or "big.raw" not in listed_names(first.browser)
                or kept_bytes(first.browser, "big.raw") != -1 or kept_bytes(first.browser, "duo.snd") != len(take)):
            fail(f"with the storage full, adding big.raw: the page says {unkept!r}; listed {listed_names(first.browser)}")
        print("tabs: a take of one listed in another; a tab that missed it keeps an added duo.snd beside it; "
              "the storage full, an added file is kept for the visit and said unkept")
    finally:
        browser.close()


def serve(folder):
    """A local server of `folder`, and its address."""
    server = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "..", "..", "web", "serve.py"),
                               folder, "0"], stdout=subprocess.PIPE, text=True)
    return server, re.search(r"http://\S+", server.stdout.readline()).group(0)


def check_offline():
    """After one visit the page starts with the network off and can be installed; a new build's
    files replace the kept ones, whole, once the page lets them."""
    copy = os.path.join(work, "site")
    shutil.copytree(site, copy)
    server, url = serve(copy)
    browser = cdp.Browser(os.path.join(work, "profile-offline"), size=laptop)
    try:
        Page(browser, url)
        browser.wait_for("navigator.serviceWorker.controller !== null")
        errors = browser.call("Page.getInstallabilityErrors")["installabilityErrors"]
        if errors:
            fail(f"the page cannot be installed: {errors}")
        browser.call("Network.enable")
        browser.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                     uploadThroughput=-1)
        Page(browser, url)
        browser.call("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                     uploadThroughput=-1)
        # A new build: a changed page, and the worker written for it as the build writes it.
        with open(os.path.join(copy, "page.js"), "a") as out:
            out.write("\nwindow.rebuilt = true;\n")
        subprocess.run(["cmake", f"-Dsite={copy}", f"-Dtemplate={web_dir}/service_worker.js.in", "-P",
                        f"{web_dir}/service_worker.cmake"], check=True)
        Page(browser, url)
        browser.wait_for("!document.getElementById('update-note').hidden")
        if browser.evaluate("window.rebuilt === true"):
            fail("the new build's page ran before the old one let it take over")
        browser.evaluate("document.getElementById('update').click()")
        browser.wait_for("window.rebuilt === true && typeof sampler8Page !== 'undefined' && sampler8Page.firstFrameMs()")
        caches = browser.evaluate("caches.keys()")
        build = re.search(r'"(sampler8-[0-9a-f]+)"', open(os.path.join(copy, "sw.js")).read()).group(1)
        if caches != [build]:
            fail(f"after the new build the page keeps {caches}, not {[build]}")
        print(f"offline: a reload without the network starts the program; installable; a new build replaces "
              f"the kept files ({build})")
    finally:
        browser.close()
        server.kill()


def make_build(folder, mark):
    """`folder`, a copy of the site, made another build: its WebAssembly given a custom section of
    `mark` (so its bytes and hash are its own), the program's JavaScript stamped with that hash,
    the page and the audio thread's code marked, and the worker written for it as the build writes
    it."""
    section = bytes([len("sampler8-build")]) + b"sampler8-build" + mark.encode()
    with open(os.path.join(folder, "sampler8.wasm"), "ab") as out:
        out.write(bytes([0, len(section)]) + section)
    subprocess.run(["cmake", f"-Dsite={folder}", "-P", f"{web_dir}/program_stamp.cmake"], check=True)
    with open(os.path.join(folder, "page.js"), "a") as out:
        out.write(f"\nwindow.build = {mark!r};\n")
    with open(os.path.join(folder, "audio_worklet.js"), "a") as out:
        out.write(f"\nregisterProcessor('build-{mark}', class extends AudioWorkletProcessor {{ process() {{ return false; }} }});\n")
    subprocess.run(["cmake", f"-Dsite={folder}", f"-Dtemplate={web_dir}/service_worker.js.in", "-P",
                    f"{web_dir}/service_worker.cmake"], check=True)


def copy_over(source, folder, old_files=()):
    """A build copied over the served folder, as `cp` copies: every file new by its time, but
    `old_files` a month old, which the browser's HTTP cache then takes for fresh for days."""
    shutil.copytree(source, folder, dirs_exist_ok=True, copy_function=shutil.copyfile)
    month_ago = time.time() - 30 * 86400
    for name in old_files:
        os.utime(os.path.join(folder, name), (month_ago, month_ago))


def cached_build(browser):
    """The cache names, and each cached file's SHA-256 by its name."""
    return browser.evaluate("""(async () => {
  const hashes = {};
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    for (const request of await cache.keys()) {
      const bytes = await (await cache.match(request)).arrayBuffer();
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      hashes[new URL(request.url).pathname.slice(1) || './'] = [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
    }
  }
  return [await caches.keys(), hashes];
})()""")


def site_hashes(folder):
    import hashlib
    hashes = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            hashes[os.path.relpath(path, folder)] = hashlib.sha256(open(path, "rb").read()).hexdigest()
    hashes["./"] = hashes["index.html"]
    return hashes


def check_builds():
    """Builds served one after another by a plain server (Last-Modified, no Cache-Control), whose
    files the browser's HTTP cache keeps as it likes. B over A, with A's files but its program's
    JavaScript a month old and so fresh in that cache: the worker's cache holds B whole, the page runs B, and a tab of A
    left open runs on with A's own audio code, then starts B. C over B with B's WebAssembly a month
    old, and a page not served by the worker: the page says its code and WebAssembly came from two
    builds, fetches the WebAssembly again, and runs C."""
    builds = {}
    for mark in "ABC":
        builds[mark] = os.path.join(work, f"build-{mark}")
        shutil.copytree(site, builds[mark])
        make_build(builds[mark], mark)
    served = os.path.join(work, "served")
    copy_over(builds["A"], served, [name for name in site_hashes(builds["A"]) if name not in ("./", "sampler8.js")])
    server = subprocess.Popen([sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", served],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = re.search(r"port (\d+)", server.stdout.readline()).group(1)
    url = f"http://localhost:{port}/"
    browser = cdp.Browser(os.path.join(work, "profile-builds"), size=laptop)
    try:
        Page(browser, url)
        browser.wait_for("navigator.serviceWorker.controller !== null")
        Page(browser, url)
        old_tab = browser.open_tab()
        Page(old_tab, url)
        copy_over(builds["B"], served)
        Page(browser, url)
        browser.wait_for("!document.getElementById('update-note').hidden")
        browser.evaluate("document.getElementById('update').click()")
        browser.wait_for("window.build === 'B' && typeof sampler8Page !== 'undefined' && sampler8Page.firstFrameMs()")
        names, hashes = cached_build(browser)
        build_b = site_hashes(builds["B"])
        stale = sorted(name for name in build_b if name != "sw.js" and hashes.get(name) != build_b[name])
        if len(names) != 1 or stale or not browser.evaluate("document.getElementById('ended').hidden"):
            fail(f"after B over A the worker's caches {names} hold other files than B's: {stale}")
        # The tab of A: told of B, its sound from A's code, and B once it starts it.
        old_tab.wait_for("!document.getElementById('update-note').hidden", timeout_s=5)
        type_text(old_tab, "x")
        old_tab.wait_for("sampler8Page.soundRunning()", timeout_s=5)
        audio_code = old_tab.evaluate("(() => { try { new AudioWorkletNode(sampler8Page.sound.context, 'build-A'); "
                                      "return 'A'; } catch (error) { return 'not A'; } })()")
        if audio_code != "A" or old_tab.evaluate("window.build") != "A":
            fail(f"a tab of build A left open beside B plays with the audio code of {audio_code}")
        old_tab.evaluate("document.getElementById('update').click()")
        old_tab.wait_for("window.build === 'B' && typeof sampler8Page !== 'undefined' && sampler8Page.firstFrameMs()")
        # B again with its WebAssembly a month old, seen past the worker; then C over it.
        browser.close()
        browser = cdp.Browser(os.path.join(work, "profile-builds-past"), size=laptop)
        browser.call("Network.enable")
        browser.call("Network.setBypassServiceWorker", bypass=True)
        copy_over(builds["B"], served, ["sampler8.wasm"])
        Page(browser, url)
        # The server tells a file's time in whole seconds: C's must be a second later than B's,
        # whose other files are stale in the HTTP cache by then.
        time.sleep(1.5)
        copy_over(builds["C"], served)
        Page(browser, url)
        note = browser.evaluate("document.getElementById('build-note').textContent")
        wasm = page_bytes(browser, "fetch('sampler8.wasm').then((r) => r.arrayBuffer()).then((b) => new Uint8Array(b))")
        if (browser.evaluate("window.build") != "C" or "came from two builds" not in note
                or wasm != open(os.path.join(builds["C"], "sampler8.wasm"), "rb").read()
                or not browser.evaluate("document.getElementById('ended').hidden")):
            fail(f"C over B, past the worker, the page runs {browser.evaluate('window.build')}, says {note!r}, "
                 f"and has a WebAssembly of {len(wasm)} bytes")
        print(f"builds: B over A's month-old files cached whole and run, a tab of A ran on with A's audio code; "
              f"a page past the worker with B's WebAssembly said {note!r} and ran C")
    finally:
        browser.close()
        server.kill()


def check_layout(url):
    """The heading, the legend and the whole screen in view at a laptop's 1366x768, the screen at the
    largest whole factor on a maximised 1080p window; the fullscreen button only where the browser
    has the API; from a file, the words that the page must be served."""
    browser = cdp.Browser(os.path.join(work, "profile-layout"))
    try:
        for width, height, factor in ((1366, 768, 1), (1920, 969, 2)):
            viewport(browser, width, height)
            page = Page(browser, url)
            hidden = [name for name in ("about", "legend", "screen") if not in_view(browser, name, width, height)]
            if page.factor != factor or hidden:
                fail(f"at {width}x{height} the screen is at {page.factor}x, not {factor}x; out of view: {hidden}")
        # A browser's form filler sends a page's inputs to its server, retrying while it cannot reach it.
        fields = browser.evaluate("[...document.querySelectorAll('input:not([type=file]), textarea, select')]"
                                  ".map((field) => field.id)")
        if fields:
            fail(f"the page has fields a form filler takes: {fields}")
        if browser.evaluate("document.getElementById('fullscreen').hidden"):
            fail("the fullscreen button is hidden in a browser with the Fullscreen API")
        script = browser.call("Page.addScriptToEvaluateOnNewDocument", source=(
            "Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false });"))
        Page(browser, url)
        if not browser.evaluate("document.getElementById('fullscreen').hidden"):
            fail("the fullscreen button is shown in a browser without the Fullscreen API")
        browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script["identifier"])
        browser.load(f"file://{site}/index.html")
        hint = browser.evaluate("(() => { const hint = document.getElementById('served-hint'); "
                                "return !hint.hidden && hint.textContent; })()")
        if not hint or "make web-run" not in hint:
            fail(f"opened as a file the page says {hint!r}")
        print("layout: 1x with the legend at 1366x768, 2x at 1920x969; no field a form filler takes; fullscreen "
              "offered where it can be; the file:// hint")
    finally:
        browser.close()


def main():
    write_fixtures()
    server, url = serve(site)
    try:
        run(url)
    finally:
        server.kill()
    shutil.rmtree(work)


def run(url):
    check_offline()
    check_builds()
    check_layout(url)
    check_touch(url)
    check_page_ui(url)
    browser = microphone_browser("profile", size=laptop)
    try:
        page = Page(browser, url)
        page.expect_screen("start")
        # A visit before took this engine's output for one that stalls: it is watched again, and
        # its next start from rest is noted for what it is.
        browser.evaluate("localStorage.setItem('sampler8-output-starts', 'stalls')")
        page = Page(browser, url)
        page.expect_screen("start")
        if browser.evaluate("sampler8Page.soundRunning() || document.getElementById('sound-note').hidden"):
            fail("sound started, or the page does not say it waits, before any click or key")
        accepted = browser.evaluate("document.getElementById('pick').accept").split(",")
        if ".snd" not in accepted or "audio/*" not in accepted:
            fail(f"the picker's filter is {accepted}")
        node = browser.call("DOM.querySelector", nodeId=browser.call("DOM.getDocument")["root"]["nodeId"], selector="#pick")
        browser.evaluate("document.getElementById('pick').focus()")
        browser.call("DOM.setFileInputFiles", files=[os.path.join(work, "tone.snd")], nodeId=node["nodeId"])
        browser.wait_for("document.getElementById('file-note').textContent.includes('tone.snd')")
        check_dropped_audio(page)
        # A browser gives the picker its focus back once its dialog closes: keys still reach the program.
        browser.evaluate("document.getElementById('pick').focus()")
        page.send("key:F4", "text:demo.snd", "key:Enter")
        page.expect_screen("demo")
        page.send("click:100,100,1", "click:300,100,2", "key:F2")
        page.expect_screen("marks")
        # A click while the trace is drawn is not seen, as on the PC: the marks wait for the drawing.
        page.send("key:F2", "key:F4", "text:tone.snd", "key:Enter")
        page.expect_screen("tone")
        check_storage_let_go(browser)
        page.send("click:0,100,1", "click:100,100,2")
        page.expect_screen("tone-marks")
        check_play(page)
        starts = browser.evaluate("localStorage.getItem('sampler8-output-starts')")
        if starts not in ("", "c"):
            fail(f"after a start from rest the page keeps {starts!r} of its output's starts, not a new run")
        check_key_silences(page)
        check_recording(page)
        page.send("key:Esc")
        expect_end(browser, "sampler8 has quit", "exit status 25")
        browser.evaluate("document.getElementById('restart').click()")
        time.sleep(0.5)
        browser.wait_for("document.readyState === 'complete' && typeof sampler8Page !== 'undefined' && "
                         "sampler8Page.firstFrameMs()")
        if downloaded(browser, "rec.snd") is None:
            fail("after a restart the page no longer offers rec.snd")
        listed = browser.evaluate("[...document.querySelectorAll('#written li')].map((li) => li.textContent)")
        rec_seconds = (len(downloaded(browser, "rec.snd")) - 16) / sample_rate
        if not any(item.startswith(f"rec.snd {rec_seconds:.1f} s at rate code 132 WAV") for item in listed):
            fail(f"the kept files are listed as {listed}")
        # Forgotten, a file is no longer kept in the browser's storage.
        browser.ws.send(json.dumps({"id": 0, "method": "Runtime.evaluate", "params": {"expression": (
            "setTimeout(() => [...document.querySelectorAll('#written li')].find((li) => "
            "li.textContent.startsWith('rec.snd')).querySelector('button[aria-label^=Forget]').click())")}}))
        browser.wait_for_dialog()
        browser.call("Page.handleJavaScriptDialog", accept=True)
        if kept_bytes(browser, "rec.snd") != -1:
            fail("a forgotten file is still kept in the browser's storage")
        print("ended: the quit shown; after a restart rec.snd is still offered and listed; forgotten, it is not kept")
    finally:
        print("\n".join(browser.console_messages()))
        browser.close()
    check_takes(url)
    check_tabs(url)
    # Without the flag that says yes for the user, headless Chromium refuses the microphone.
    browser = cdp.Browser(os.path.join(work, "profile-refused"), ["--use-fake-device-for-media-stream"], size=laptop)
    try:
        page = Page(browser, url)
        check_refused_microphone(page)
        browser.call("Input.dispatchKeyEvent", type="rawKeyDown", key="c", code="KeyC", windowsVirtualKeyCode=67,
                     modifiers=2)
        expect_end(browser, "sampler8 ended abnormally", "exit status 130")
    finally:
        browser.close()


# The other engines' test (test_engines.py) takes its helpers from here.
if __name__ == "__main__":
    main()
