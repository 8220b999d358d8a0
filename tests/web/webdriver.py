"""WebKitGTK's MiniBrowser driven over W3C WebDriver by WebKitWebDriver, on an X display of its
own (Xvfb on a free display number), with its settings (`settings`, MiniBrowser's --NAME=VALUE) on its command
line, and the calls the engines' test makes."""
import base64
import json
import os
import signal
import socket
import subprocess
import time
import urllib.request

from engine import Driver

mini_browser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Browser(Driver):
    """MiniBrowser with `settings`; `env` replaces the environment it starts in."""

    def __init__(self, profile, settings=None, size=(1366, 800), env=None):
        os.makedirs(profile, exist_ok=True)
        self.log = open(os.path.join(profile, "webkit.log"), "w+")
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1920x1200x24"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        self.display = ":" + self.xvfb.stdout.readline().strip().decode()
        port = free_port()
        self.process = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], stdout=self.log, stderr=self.log,
                                        stdin=subprocess.DEVNULL, start_new_session=True,
                                        env={**(env or os.environ), "DISPLAY": self.display})
        self.roots = [self.process.pid, self.xvfb.pid]  # every process it runs is under these
        self.url = f"http://127.0.0.1:{port}"
        args = ["--automation", *(f"--{name}={value}" for name, value in (settings or {}).items())]
        capabilities = {"webkitgtk:browserOptions": {"binary": mini_browser, "args": args},
                        "unhandledPromptBehavior": "ignore"}
        for _ in range(100):
            try:
                self.session = self._send("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})["sessionId"]
                break
            except OSError:
                time.sleep(0.1)
        else:
            self.log.seek(0)
            raise RuntimeError(f"WebKitWebDriver did not start: {self.log.read()}")
        self.call("POST", "window/rect", {"width": size[0], "height": size[1]})

    def _send(self, method, path, body=None):
        request = urllib.request.Request(self.url + path, method=method, data=None if body is None else json.dumps(body).encode(),
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as response:
                return json.load(response)["value"]
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"{method} {path}: {error.read().decode()}") from None

    def call(self, method, command, body=None):
        return self._send(method, f"/session/{self.session}/{command}", body if body is not None or method != "POST" else {})

    def run_script(self, source):
        # The script's promise settles the call; a thrown value is carried back as an error.
        return self.call("POST", "execute/async", {"args": [], "script": (
            "const done = arguments[arguments.length - 1];"
            f"({source}).then(done, (error) => done(JSON.stringify({{ thrown: String(error) }})));")})

    def evaluate(self, expression):
        value = super().evaluate(expression)
        if isinstance(value, dict) and set(value) == {"thrown"}:
            raise RuntimeError(f"{expression}: {value['thrown']}")
        return value

    def navigate(self, url):
        self.call("POST", "url", {"url": url})

    def perform(self, actions):
        self.call("POST", "actions", {"actions": actions})

    def mouse(self, kind, x, y, button="none"):
        # WebKitGTK's automation loses a right button's release once the page has taken its
        # contextmenu event (the button stays down for every later event), where a real mouse's
        # is seen: the right button is the X server's own, at the page's point on the screen.
        if button != "right":
            return super().mouse(kind, x, y, button)
        left, top = self.evaluate("[screenX + outerWidth - innerWidth, screenY + outerHeight - innerHeight]")
        action = {"mousePressed": "mousedown", "mouseReleased": "mouseup"}[kind]
        subprocess.run(["xdotool", "mousemove", str(int(left + x)), str(int(top + y)), action, "3"],
                       env={**os.environ, "DISPLAY": self.display}, check=True)

    def pick(self, selector, paths):
        element = self.call("POST", "element", {"using": "css selector", "value": selector})
        self.call("POST", f"element/{next(iter(element.values()))}/value", {"text": "\n".join(paths)})

    def accept_prompt(self, timeout_s=10):
        deadline = time.monotonic() + timeout_s
        while True:
            try:
                return self.call("POST", "alert/accept")
            except RuntimeError:
                if time.monotonic() > deadline:
                    raise AssertionError("timed out waiting for a dialog") from None
                time.sleep(0.1)

    def screenshot_png(self):
        return base64.b64decode(self.call("GET", "screenshot"))

    def console_messages(self):
        return []

    def close(self):
        """Ends the driver, the browser and every process they started (the session is theirs)."""
        try:
            self._send("DELETE", f"/session/{self.session}")
        except (RuntimeError, OSError):
            pass
        for process in (self.process, self.xvfb):
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
