"""What the engines' tests share: the WebDriver drivers' common part (bidi.py for Firefox,
webdriver.py for WebKit: values of the page's JavaScript carried as JSON, keys and the mouse as W3C
input actions, which both protocols take alike; a driver gives run_script, navigate and perform),
a browser of any engine with its fake microphone, and the sink's monitor with the tones it heard."""
import array
import json
import subprocess
import time

# The page's keys as WebDriver's key values.
key_values = {"F1": "\ue031", "F2": "\ue032", "F3": "\ue033", "F4": "\ue034", "Enter": "\ue007", "Escape": "\ue00c",
              "PageUp": "\ue00e", "PageDown": "\ue00f", "Backspace": "\ue003"}


class Driver:
    def evaluate(self, expression):
        """The value of JavaScript in the page (an expression's, or statements' last), promises awaited."""
        text = self.run_script(f"(async () => JSON.stringify(await (0, eval)({json.dumps(expression)})))()")
        return None if text is None else json.loads(text)

    def load(self, url):
        self.navigate(url)
        self.wait_for(f"location.href === {json.dumps(url)} && document.readyState === 'complete'")

    def wait_for(self, expression, timeout_s=20):
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {expression}")

    def key(self, key, code=None, key_code=None, text=""):
        value = key_values.get(key, text or key)
        self.perform([{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}])

    def mouse(self, kind, x, y, button="none"):
        action = {"mouseMoved": {"type": "pointerMove", "x": int(x), "y": int(y), "origin": "viewport"},
                  "mousePressed": {"type": "pointerDown", "button": 2 if button == "right" else 0},
                  "mouseReleased": {"type": "pointerUp", "button": 2 if button == "right" else 0}}[kind]
        actions = [action] if kind == "mouseMoved" else [
            {"type": "pointerMove", "x": int(x), "y": int(y), "origin": "viewport"}, action]
        self.perform([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": actions}])


def open_browser(name, profile, env=None, size=(1366, 800), microphone_wav=None):
    """A browser of engine `name` (chromium, firefox, webkit) on `profile`, its sound through
    PULSE_SERVER, with its engine's fake microphone: Chromium's plays `microphone_wav`, Firefox's and
    WebKit's are their own tones. The microphone is given without asking."""
    if name == "chromium":
        import cdp
        flags = ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream"]
        if microphone_wav:
            flags.append(f"--use-file-for-fake-audio-capture={microphone_wav}")
        return cdp.Browser(profile, flags, size=size, env=env)
    if name == "firefox":
        import bidi
        return bidi.Browser(profile, {"media.navigator.streams.fake": True, "media.navigator.permission.disabled": True},
                            size=size, env=env)
    import webdriver
    return webdriver.Browser(profile, {"enable-media-stream": "true", "enable-mock-capture-devices": "true"},
                             size=size, env=env)


class Monitor:
    """The sink's monitor of PULSE_SERVER recorded by parec (48 kHz mono) until stop(), which gives
    its frames. Tapped on a suspended sink it wakes it, and misses its first moments: started
    a second before the sound it judges."""

    def __init__(self, path):
        self.path = path
        self.process = subprocess.Popen(["parec", "-d", "null.monitor", "--raw", "--format=s16le", "--rate=48000",
                                         "--channels=1", "--latency-msec=10"], stdout=open(path, "wb"))
        time.sleep(1)

    def frames(self):
        data = open(self.path, "rb").read()
        return array.array("h", data[:len(data) // 2 * 2])

    def stop(self):
        self.process.kill()
        self.process.wait()
        return self.frames()


def heard_seconds(frames, tones_hz):
    """Seconds of each tone of `tones_hz` heard in 48 kHz frames, by 10 ms windows whose frequency
    their zero crossings tell. A crossing counts once the level is well past zero: the coupling's
    decay of a step held near zero crosses it back and forth."""
    heard = dict.fromkeys(tones_hz, 0.0)
    size = 480
    for at in range(0, len(frames) - size, size):
        window = frames[at:at + size]
        if max(abs(v) for v in window) < 1500:
            continue
        crossings, side = 0, window[0] >= 0
        for v in window:
            if (v > 1000 and not side) or (v < -1000 and side):
                crossings, side = crossings + 1, not side
        hz = crossings / 2 / (size / 48000)
        heard[min(heard, key=lambda f: abs(f - hz))] += size / 48000
    return [heard[hz] for hz in tones_hz]
