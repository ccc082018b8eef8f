#!/usr/bin/env python3
"""The web page's numbers: the size of the one-file core (and gzipped), of
the text font's outlines that the page hands it (text-font.js, and
gzipped), of the page's own script, style and markup with its service
worker, manifest and icon, the time from opening the page from file:// in
headless Chromium to its being ready, the time of 1 KB of text to every
output, and of 1 MiB of text to the RTF document in the core.
Measured, not asserted. Selenium belongs to Debian's Python.

    /usr/bin/python3 bench/web_numbers.py [PAGE FOLDER]
"""

import gzip
import os
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def main():
    page = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web", "web", "page")
    core = os.path.join(ROOT, "build-web", "web", "morsenotes-core.js")
    with open(core, "rb") as entry:
        core_bytes = entry.read()
    own = sum(os.path.getsize(os.path.join(page, name))
              for name in ("page.js", "share.js", "page.css", "index.html", "offline.js",
                           "service-worker.js", "manifest.webmanifest", "icon.svg"))
    icons = sum(os.path.getsize(os.path.join(page, name)) for name in ("icon-192.png",
                                                                       "icon-512.png"))
    print(f"core: {len(core_bytes)} bytes, {len(gzip.compress(core_bytes, 9))} gzipped")
    with open(os.path.join(page, "text-font.js"), "rb") as entry:
        font_bytes = entry.read()
    print(f"the text font's outlines beside it: {len(font_bytes)} bytes, "
          f"{len(gzip.compress(font_bytes, 9))} gzipped")
    print(f"the page's own script, style and markup, its service worker, manifest and icon: "
          f"{own} bytes, and {icons} bytes of the icons drawn from it")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        opened = time.monotonic()
        driver.get("file://" + os.path.abspath(os.path.join(page, "index.html")))
        driver.execute_async_script("const done = arguments[0]; page.ready.then(() => done());")
        print(f"ready: {1000 * (time.monotonic() - opened):.0f} ms after the page was asked for")
        timing = driver.execute_async_script("""
            const done = arguments[0];
            const encoder = new TextEncoder();
            const small = encoder.encode("Meet at the old oak. Bring a torch! ".repeat(29));
            const large = encoder.encode("Meet at the old oak. Bring a torch! ".repeat(29128));
            const every = {arguments: noteArguments(), files: {"vstup.txt": small},
                           names: NOTE_OUTPUTS.map((output) => output.file)};
            const rtf = {arguments: ["--to-notes", "-i", "vstup.txt", "-o", "vystup.rtf"],
                         files: {"vstup.txt": large}, names: ["vystup.rtf"]};
            (async () => {
              await run(every);
              let start = performance.now();
              await run(every);
              const small_ms = performance.now() - start;
              start = performance.now();
              await run(rtf);
              done([small_ms, performance.now() - start]);
            })();
        """)
        print(f"1 KB of text to every output: {timing[0]:.0f} ms")
        print(f"1 MiB of text to the RTF document: {timing[1]:.0f} ms")
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
