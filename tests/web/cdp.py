"""Headless Chromium driven over its DevTools protocol: a websocket client of the few lines the
protocol needs (text frames, masked from the client), the browser started on a profile of its
own, and the calls the browser test makes."""
import base64
import json
import os
import re
import signal
import socket
import struct
import subprocess
import time
import urllib.parse
import urllib.request


class WebSocket:
    def __init__(self, url):
        parts = urllib.parse.urlparse(url)
        self.sock = socket.create_connection((parts.hostname, parts.port), timeout=60)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(
            f"GET {parts.path} HTTP/1.1\r\nHost: {parts.hostname}:{parts.port}\r\nUpgrade: websocket\r\n"
            f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n".encode()
        )
        response = b""
        while b"\r\n\r\n" not in response:
            response += self.sock.recv(1)
        if b" 101 " not in response.split(b"\r\n")[0]:
            raise RuntimeError(f"no websocket: {response!r}")

    def _read(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise RuntimeError("the browser closed the connection")
            data += chunk
        return data

    def send(self, text):
        payload = text.encode()
        header = bytes([0x81])
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        elif len(payload) < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        mask = os.urandom(4)
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._read(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(length)
            if first & 0x0F == 8:
                raise RuntimeError("the browser closed the connection")
            message += payload
            if first & 0x80:
                return message.decode()


# Chromium's sandbox cannot run as root; anyone else keeps it.
sandbox_flags = ("--no-sandbox",) if os.geteuid() == 0 else ()


class Tab:
    """One page of the browser, driven over its own connection."""

    def __init__(self, ws_url):
        self.ws = WebSocket(ws_url)
        self.next_id = 0
        self.events = []
        self.call("Page.enable")
        self.call("Runtime.enable")

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.receive())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]
            self.events.append(message)

    def wait_for_dialog(self, timeout_s=10):
        """Waits until the page opens a dialog (alert, confirm, beforeunload)."""
        deadline = time.monotonic() + timeout_s
        while not any(e.get("method") == "Page.javascriptDialogOpening" for e in self.events):
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for a dialog")
            self._receive_one()

    def accept_prompt(self, timeout_s=10):
        """Says yes to the dialog the page opens next (one opened since the last is taken)."""
        self.wait_for_dialog(timeout_s)
        self.events = [e for e in self.events if e.get("method") != "Page.javascriptDialogOpening"]
        self.call("Page.handleJavaScriptDialog", accept=True)

    def _receive_one(self):
        message = json.loads(self.ws.receive())
        if "id" not in message:
            self.events.append(message)

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page, promises awaited."""
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def load(self, url):
        self.call("Page.navigate", url=url)
        self.wait_for(f"location.href === {json.dumps(url)} && document.readyState === 'complete'")

    def wait_for(self, expression, timeout_s=20):
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {expression}")

    def console_messages(self):
        return [" ".join(str(a.get("value", a.get("description", ""))) for a in e["params"]["args"])
                for e in self.events if e.get("method") == "Runtime.consoleAPICalled"]

    def key(self, key, code, key_code, text=""):
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": key_code, "nativeVirtualKeyCode": key_code}
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=key_code,
                  nativeVirtualKeyCode=key_code)

    def mouse(self, kind, x, y, button="none"):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button,
                  clickCount=1 if kind != "mouseMoved" else 0)

    def pick(self, selector, paths):
        """Files given to a file input at once, as its dialog gives them."""
        node = self.call("DOM.querySelector", nodeId=self.call("DOM.getDocument")["root"]["nodeId"], selector=selector)
        self.call("DOM.setFileInputFiles", files=paths, nodeId=node["nodeId"])

    def screenshot(self, path, clip):
        data = self.call("Page.captureScreenshot", format="png", clip={**clip, "scale": 1})["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))


class Browser(Tab):
    """Chromium with the page at `url`; `flags` are added to its command line, `env` replaces the
    environment it is started in."""

    def __init__(self, profile, flags=(), size=(1400, 1200), env=None):
        os.makedirs(profile, exist_ok=True)
        self.log = open(os.path.join(profile, "chromium.log"), "w+")
        self.process = subprocess.Popen(
            ["chromium", "--headless=new", *sandbox_flags, "--remote-debugging-port=0", f"--user-data-dir={profile}",
             f"--window-size={size[0]},{size[1]}", "--no-first-run", "--no-default-browser-check", *flags,
             "about:blank"],
            stdout=self.log, stderr=self.log, stdin=subprocess.DEVNULL, start_new_session=True, env=env,
        )
        self.port = self._devtools_port(profile)
        pages = json.load(urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list"))
        super().__init__(next(p for p in pages if p["type"] == "page")["webSocketDebuggerUrl"])

    def open_tab(self):
        """Another tab, blank, with a connection of its own."""
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        pages = json.load(urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list"))
        return Tab(next(p for p in pages if p["id"] == target)["webSocketDebuggerUrl"])

    def _devtools_port(self, profile):
        for _ in range(300):
            if self.process.poll() is not None:
                break
            self.log.seek(0)
            found = re.search(r"DevTools listening on ws://[^:]+:(\d+)/", self.log.read())
            if found:
                return int(found.group(1))
            time.sleep(0.1)
        self.log.seek(0)
        raise RuntimeError(f"chromium did not start: {self.log.read()}")

    def close(self):
        """Ends the browser and every process it started (its session is its own)."""
        os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()
