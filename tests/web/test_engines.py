"""The browser version end to end in one engine, through a private sound server as a user hears
it: Chromium (DevTools), Firefox (WebDriver BiDi) or WebKitGTK's MiniBrowser (WebDriver). The
first frame, the demo loaded at F4 and marks set by the mouse, pixel for pixel against the scripted
host; a play of three tones heard whole at the sink's monitor, twice from rest, and a key silencing
a play there; a take from the engine's fake microphone holding its tone, offered as to-audio's WAV;
a reload mid-take offering the take back; a WAV and an MP3 added and loaded; and a restart with the
network off. The helpers are the Chromium test's (test_web.py). Where an engine's driver cannot do
what a user does (WebKitGTK's automation loses a right button's release and asks no beforeunload
question), the driver or the test says how it goes instead.
Usage: test_engines.py SITE_DIR NATIVE_BUILD_DIR ENGINE   (chromium, firefox or webkit)"""
import math
import os
import re
import shutil
import subprocess
import sys
import time

import engine
import test_web as shared
from test_web import Page, downloaded, fail, page_file, sample_rate, work

engine_name = sys.argv[3]
sound_server = os.environ.get("SOUND_SERVER_TOOL", os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared",
                                                                "tools", "sound-server"))
rate_code = 132
part_samples = round(0.4 * sample_rate)
three_hz = (500, 1000, 2000)
# Each engine's fake microphone: Chromium's plays mic.wav, Firefox's and WebKit's a tone of their own.
microphone_hz = {"chromium": 1000, "firefox": 1000, "webkit": 150}[engine_name]


def write_fixtures():
    shared.write_fixtures()
    header = bytes([0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 8, rate_code, 0, 0, 0, 0, 0, 0])
    samples = bytes(round(128 + 100 * math.sin(2 * math.pi * hz * n / sample_rate)) for hz in three_hz
                    for n in range(part_samples))
    with open(os.path.join(work, "three.snd"), "wb") as out:
        out.write(header + samples)
    shared.write_wav("wavtone.wav", 9545, [[round(12000 * math.sin(2 * math.pi * 700 * n / 9545)) for n in range(9545)]])
    shared.write_wav("mp3source.wav", 44100, [[round(12000 * math.sin(2 * math.pi * 440 * n / 44100)) for n in range(44100)]])
    subprocess.run(["lame", "--quiet", "-b", "128", os.path.join(work, "mp3source.wav"), os.path.join(work, "mp3tone.mp3")],
                   check=True)


def start_sound_server():
    folder = os.path.join(work, "sound-server")
    out = subprocess.run([sound_server, "start", folder], stdout=subprocess.PIPE, text=True, check=True).stdout
    os.environ.update(dict(word.split("=", 1) for word in out.split() if "=" in word))
    return folder


def check_added_and_loaded(page):
    """Files picked at once: sound files added as they are, a WAV and an MP3 made sound files; each
    of these loads with F4 as the scripted host loads the same bytes."""
    browser = page.browser
    browser.evaluate("document.getElementById('file-note').replaceChildren()")
    browser.pick("#pick", [os.path.join(work, name) for name in ("three.snd", "tone.snd", "wavtone.wav", "mp3tone.mp3")])
    notes = shared.file_notes(browser, 4)
    said = [r"Added three\.snd: load it with F4", r"Added tone\.snd: load it with F4",
            r"wavtone\.wav was converted to wavtone\.snd: 1\.0 s at rate code 132; load it with F4",
            r"mp3tone\.mp3 was converted to mp3tone\.snd: 1\.\d s at rate code \d+; load it with F4"]
    for note, pattern in zip(notes, said):
        if not re.fullmatch(pattern, note):
            fail(f"the page says {note!r} for an added file, not /{pattern}/")
    for name in ("wavtone.snd", "mp3tone.snd"):
        with open(os.path.join(work, name), "wb") as out:  # for the scripted host to load
            out.write(page_file(browser, name))
        page.send("key:F4", f"text:{name}", "key:Enter")
        page.expect_canvas(name[:-4])
    print(f"added: three.snd as it is, wavtone.wav and mp3tone.mp3 made sound files ({notes[3]!r}); both loaded")


def judge_play(page, path):
    """F1 from rest, heard at the monitor: the seconds of each of the three tones."""
    shared.suspended_at_rest(page.browser)
    monitor = engine.Monitor(path)
    page.send("key:F1")
    time.sleep(4.5)  # an engine's output may start 2 s late, and the tones last 1.2 s
    return engine.heard_seconds(monitor.stop(), three_hz)


def check_play_heard(page):
    page.send("key:F4", "text:three.snd", "key:Enter", "click:0,100,1", "click:640,100,2")
    page.expect_canvas("three")
    for attempt in ("first", "second"):
        heard = judge_play(page, os.path.join(work, f"play-{attempt}.raw"))
        if any(abs(s - part_samples / sample_rate) > 0.05 for s in heard):
            fail(f"the {attempt} play from rest is heard for {' '.join(f'{s:.2f}' for s in heard)} s of its three "
                 f"tones, not {part_samples / sample_rate:.2f} s each")
        print(f"{attempt} play from rest: heard {' '.join(f'{s:.2f}' for s in heard)} s of 0.40 s each")


def check_key_silences(page):
    """A key 0.3 s after a 6.7 s tone is first heard: the monitor hears little more."""
    page.send("key:F4", "text:tone.snd", "key:Enter", "click:0,100,1", "click:640,100,2")
    shared.suspended_at_rest(page.browser)
    monitor = engine.Monitor(os.path.join(work, "key.raw"))
    page.send("key:F1")
    deadline = time.monotonic() + 5
    while engine.heard_seconds(monitor.frames(), (shared.tone_hz,))[0] == 0 and time.monotonic() < deadline:
        time.sleep(0.02)
    time.sleep(0.3)
    page.send("text: ")
    time.sleep(2)
    heard = engine.heard_seconds(monitor.stop(), (shared.tone_hz,))[0]
    if not 0.2 <= heard <= 0.8:
        fail(f"a key 0.3 s into a tone of 6.7 s left {heard:.2f} s of it heard")
    print(f"a key 0.3 s into the tone: {heard:.2f} s of it heard")


def tone_steps(take, tone_hz, skip_s=0.3):
    """The level, in steps, of `tone_hz` in each 0.1 s of a take after its first `skip_s`."""
    samples = [v - 128 for v in take[16 + int(skip_s * sample_rate):]]
    turn = 2 * math.pi * tone_hz / sample_rate
    size = int(0.1 * sample_rate)
    levels = []
    for at in range(0, len(samples) - size + 1, size):
        window = samples[at:at + size]
        levels.append(2 * math.hypot(sum(v * math.cos(turn * n) for n, v in enumerate(window)),
                                     sum(v * math.sin(turn * n) for n, v in enumerate(window))) / size)
    return levels


def holds_tone(take, tone_hz):
    """Whether a take holds the microphone's tone in most of its windows, at one level."""
    levels = tone_steps(take, tone_hz)
    if not levels:
        return False, levels
    middle = sorted(levels)[len(levels) // 2]
    return middle >= 4 and sum(1 for v in levels if abs(v - middle) <= 0.15 * middle) >= 0.8 * len(levels), levels


# A take starts with the microphone's first frames: in Firefox 1.4 to 2 s after its Enter.
slowest_microphone_start_s = 2.0


def check_take(page):
    data = shared.record(page, "rec.snd", 2 + slowest_microphone_start_s)
    if data is None or list(data[:10]) != [0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 8, rate_code]:
        fail(f"the take rec.snd is {data and list(data[:10])}")
    with open(os.path.join(work, "rec.snd"), "wb") as out:
        out.write(data)
    whole, levels = holds_tone(data, microphone_hz)
    if not whole or len(data) - 16 < 1.2 * sample_rate:
        fail(f"a take of {len(data) - 16} samples holds {microphone_hz} Hz at {' '.join(f'{v:.1f}' for v in levels)} steps")
    subprocess.run([shared.converter, "to-audio", os.path.join(work, "rec.snd"), os.path.join(work, "rec.wav")],
                   check=True, capture_output=True)
    if downloaded(page.browser, "rec.wav") != open(os.path.join(work, "rec.wav"), "rb").read():
        fail("the WAV download of rec.snd is not what to-audio writes")
    print(f"take: {len(data) - 16} samples, {microphone_hz} Hz at {sorted(levels)[len(levels) // 2]:.1f} steps; "
          "its WAV download is to-audio's")


def check_reload_mid_take(page, url):
    browser = page.browser
    began = shared.begin_take(page, "cut.snd")
    time.sleep(3 + slowest_microphone_start_s)
    cut_at = time.monotonic()
    browser.evaluate("(setTimeout(() => location.reload()), 1)")
    try:
        browser.accept_prompt(timeout_s=3)  # the page asks before it is left mid-take
    except AssertionError:
        if engine_name != "webkit":
            raise
        # WebKitGTK's automation shows no beforeunload question; the page is left as if it was answered.
    time.sleep(0.5)
    browser.wait_for("document.readyState === 'complete' && typeof sampler8Page !== 'undefined' && "
                     "sampler8Page.firstFrameMs()")
    note = browser.evaluate("document.querySelector('#take-note:not([hidden])')?.textContent ?? null")
    said = re.fullmatch(r"A recording to cut\.snd was cut short at (\d+\.\d) s: it is kept as (.+\.snd)", note or "")
    kept = said and downloaded(browser, said.group(2))
    least_s = cut_at - began - 0.5 - slowest_microphone_start_s
    if not kept or (len(kept) - 16) / sample_rate < least_s or not holds_tone(kept, microphone_hz)[0]:
        fail(f"after a reload during a take the page says {note!r} and offers {kept and len(kept)} bytes, "
             f"{microphone_hz} Hz at {' '.join(f'{v:.1f}' for v in (kept and holds_tone(kept, microphone_hz)[1]) or [])} steps")
    print(f"reload mid-take: {(len(kept) - 16) / sample_rate:.2f} s of {cut_at - began:.2f} s offered as {said.group(2)}")


def check_offline(browser, url, server):
    browser.wait_for("navigator.serviceWorker.controller !== null")
    server.kill()
    server.wait()
    Page(browser, url)
    print("restart with the network off: the page starts from the kept files")


def main():
    if not os.access(sound_server, os.X_OK):
        print(f"skipped: no sound server tool at {sound_server}")
        return
    write_fixtures()
    server_dir = start_sound_server()
    server, url = shared.serve(shared.site)
    browser = engine.open_browser(engine_name, os.path.join(work, "profile"),
                                  microphone_wav=os.path.join(work, "mic.wav"))
    try:
        page = Page(browser, url)
        page.expect_canvas("start")
        page.send("key:F4", "text:demo.snd", "key:Enter")
        page.expect_canvas("demo")
        page.send("click:100,100,1", "click:300,100,2", "key:F2")
        page.expect_canvas("marks")
        page.send("key:F2")
        check_added_and_loaded(page)
        check_play_heard(page)
        check_key_silences(page)
        check_take(page)
        check_reload_mid_take(page, url)
        check_offline(browser, url, server)
    finally:
        print("\n".join(browser.console_messages()))
        browser.close()
        server.kill()
        subprocess.run([sound_server, "stop", server_dir])
    shutil.rmtree(work)


main()
