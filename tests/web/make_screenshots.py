"""The README's pictures of the browser version, taken from the real page in headless Chromium:
a laptop, a maximised 1080p window and a phone, each with the demo sound loaded and two marks set.
Usage: make_screenshots.py SITE_DIR OUT_DIR"""
import base64
import os
import re
import subprocess
import sys
import tempfile
import time

import cdp

site, out_dir = map(os.path.abspath, sys.argv[1:3])
# name, viewport, touch
sizes = [("web-laptop.png", 1366, 768, False), ("web-desktop.png", 1920, 969, False), ("web-phone.png", 390, 844, True)]


def key(browser, key, code, key_code, text=""):
    browser.key(key, code, key_code, text=text)
    time.sleep(0.05)


def press(browser, x, y, button, touch):
    if touch:
        browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    else:
        browser.mouse("mouseMoved", x, y)
        browser.mouse("mousePressed", x, y, button)
        browser.mouse("mouseReleased", x, y, button)
    time.sleep(0.3)


def shoot(browser, url, name, width, height, touch):
    browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=touch)
    browser.call("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5 if touch else 1)
    browser.load(url)
    browser.wait_for("sampler8Page.firstFrameMs()")
    key(browser, "F4", "F4", 115)
    for c in "demo.snd":
        key(browser, c, "Period" if c == "." else f"Key{c.upper()}", 190 if c == "." else ord(c.upper()), text=c)
    key(browser, "Enter", "Enter", 13, text="\r")
    time.sleep(1)
    left, top, w, _ = browser.evaluate("(() => { const r = document.getElementById('screen').getBoundingClientRect(); "
                                       "return [r.left, r.top, r.width, r.height]; })()")
    scale = w / 640
    press(browser, left + 120 * scale, top + 150 * scale, "left", touch)
    if touch:
        browser.evaluate("document.getElementById('mark-side').click()")
    press(browser, left + 300 * scale, top + 150 * scale, "right", touch)
    time.sleep(0.5)
    data = browser.call("Page.captureScreenshot", format="png")["data"]
    with open(os.path.join(out_dir, name), "wb") as out:
        out.write(base64.b64decode(data))
    print(f"{name}: {width}x{height}, the screen at {scale:g}x")


server = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "..", "..", "web", "serve.py"),
                           site, "0"], stdout=subprocess.PIPE, text=True)
try:
    url = re.search(r"http://\S+", server.stdout.readline()).group(0)
    with tempfile.TemporaryDirectory() as profiles:
        for n, size in enumerate(sizes):
            browser = cdp.Browser(os.path.join(profiles, str(n)))
            try:
                shoot(browser, url, *size)
            finally:
                browser.close()
finally:
    server.kill()
