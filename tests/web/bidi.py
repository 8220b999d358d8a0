"""Headless Firefox driven over WebDriver BiDi: the browser started on a profile of its own (whose
user.js gives its prefs), one session on its websocket, and the calls the engines' test makes.
The websocket client is the Chromium driver's."""
import base64
import json
import os
import re
import signal
import subprocess
import time

from cdp import WebSocket
from engine import Driver


class Browser(Driver):
    """Firefox ESR with `prefs` in its profile; `env` replaces the environment it starts in."""

    def __init__(self, profile, prefs=None, size=(1366, 800), env=None):
        os.makedirs(profile, exist_ok=True)
        with open(os.path.join(profile, "user.js"), "w") as out:
            for name, value in {"browser.shell.checkDefaultBrowser": False, "app.update.disabledForTesting": True,
                                "datareporting.policy.dataSubmissionEnabled": False, **(prefs or {})}.items():
                out.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.log = open(os.path.join(profile, "firefox.log"), "w+")
        self.process = subprocess.Popen(
            ["firefox-esr", "--headless", "--no-remote", "--profile", profile, "--remote-debugging-port=0",
             f"--width={size[0]}", f"--height={size[1]}"],
            stdout=self.log, stderr=self.log, stdin=subprocess.DEVNULL, start_new_session=True, env=env)
        self.ws = WebSocket(f"ws://127.0.0.1:{self._port()}/session")
        self.next_id = 0
        self.events = []
        self.call("session.new", capabilities={"alwaysMatch": {"unhandledPromptBehavior": {"default": "ignore"}}})
        self.call("session.subscribe", events=["browsingContext.userPromptOpened", "log.entryAdded"])
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
        self.call("browsingContext.setViewport", context=self.context,
                  viewport={"width": size[0], "height": size[1]})

    def _port(self):
        for _ in range(300):
            if self.process.poll() is not None:
                break
            self.log.seek(0)
            found = re.search(r"WebDriver BiDi listening on ws://[^:]+:(\d+)", self.log.read())
            if found:
                return int(found.group(1))
            time.sleep(0.1)
        self.log.seek(0)
        raise RuntimeError(f"firefox did not start: {self.log.read()}")

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.receive())
            if message.get("id") == self.next_id:
                if message.get("type") == "error":
                    raise RuntimeError(f"{method}: {message['error']}: {message.get('message')}")
                return message["result"]
            self.events.append(message)

    def run_script(self, source):
        result = self.call("script.evaluate", expression=source, target={"context": self.context},
                           awaitPromise=True, resultOwnership="none", userActivation=False)
        if result["type"] == "exception":
            raise RuntimeError(result["exceptionDetails"]["text"])
        return result["result"].get("value")

    def navigate(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def perform(self, actions):
        self.call("input.performActions", context=self.context, actions=actions)

    def pick(self, selector, paths):
        node = self.call("script.evaluate", expression=f"document.querySelector({selector!r})",
                         target={"context": self.context}, awaitPromise=False, resultOwnership="root")["result"]
        self.call("input.setFiles", context=self.context, element={"sharedId": node["sharedId"]}, files=paths)

    def accept_prompt(self, timeout_s=10):
        deadline = time.monotonic() + timeout_s
        while not any(e.get("method") == "browsingContext.userPromptOpened" for e in self.events):
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for a dialog")
            message = json.loads(self.ws.receive())
            if "id" not in message:
                self.events.append(message)
        self.events.clear()
        self.call("browsingContext.handleUserPrompt", context=self.context, accept=True)

    def screenshot_png(self):
        return base64.b64decode(self.call("browsingContext.captureScreenshot", context=self.context)["data"])

    def console_messages(self):
        return [e["params"].get("text", "") for e in self.events if e.get("method") == "log.entryAdded"]

    def close(self):
        """Ends the browser and every process it started (its session is its own)."""
        os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()
