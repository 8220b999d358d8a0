"""The page's cost to a visitor: its files' bytes as served and gzipped, and the time from the
start of the navigation to the first frame on the screen, over several fresh loads.
Usage: measure_page.py SITE_DIR [LOADS]"""
import gzip
import os
import re
import statistics
import subprocess
import sys
import tempfile

import cdp

site = os.path.abspath(sys.argv[1])
loads = int(sys.argv[2]) if len(sys.argv) > 2 else 5

files = sorted(os.path.relpath(os.path.join(d, f), site) for d, _, names in os.walk(site) for f in names)
raw = gzipped = 0
for name in files:
    data = open(os.path.join(site, name), "rb").read()
    raw += len(data)
    gzipped += len(gzip.compress(data, 9))
    print(f"{name:28} {len(data):8} bytes  {len(gzip.compress(data, 9)):8} gzipped")
print(f"{'all':28} {raw:8} bytes  {gzipped:8} gzipped")

server = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "..", "..", "web", "serve.py"),
                           site, "0"], stdout=subprocess.PIPE, text=True)
url = re.search(r"http://\S+", server.stdout.readline()).group(0)
times = []
with tempfile.TemporaryDirectory() as work:
    for n in range(loads):
        browser = cdp.Browser(os.path.join(work, f"profile-{n}"), size=(1366, 768))
        try:
            browser.load(url)
            times.append(browser.wait_for("sampler8Page.firstFrameMs()"))
        finally:
            browser.close()
server.kill()
print(f"first frame: median {statistics.median(times):.1f} ms over {loads} fresh loads "
      f"({', '.join(f'{t:.1f}' for t in times)})")
