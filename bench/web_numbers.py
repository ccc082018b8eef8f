#!/usr/bin/env python3
"""The web page's numbers: the size of the one-file core (and gzipped), of
the data files beside it (the text font's outlines that the page hands it),
of the page's own files as shipped (script, style and markup, service
worker, manifest and icon) and of the PNG icons, grouped as
tests/web/check_sizes.py groups them, the time from opening the page from file:// in
headless Chromium to its being ready (the least and the median of five openings), the time of 1 KB of text to every
output, and of 1 MiB of text to the RTF document in the core.
Measured, not asserted. Selenium belongs to Debian's Python.

    /usr/bin/python3 bench/web_numbers.py [PAGE FOLDER]   (or bench/run web)
"""

import gzip
import os
import statistics
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from check_sizes import page_groups  # noqa: E402  (the same grouping as the size check)

OPENINGS = 5


def main():
    page = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web", "web", "page")
    core = os.path.join(ROOT, "build-web", "web", "morsenotes-core.js")
    with open(core, "rb") as entry:
        core_bytes = entry.read()
    groups = page_groups(page)
    print(f"core: {len(core_bytes)} bytes, {len(gzip.compress(core_bytes, 9))} gzipped")
    for group, what in (("data", "the data files beside it"),
                        ("own", "the page's own files as shipped"), ("icons", "the PNG icons")):
        listed = ", ".join(f"{name} {size}" for name, size in groups[group])
        print(f"{what}: {sum(size for _, size in groups[group])} bytes ({listed})")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        readies = []
        for _ in range(OPENINGS):
            opened = time.monotonic()
            driver.get("file://" + os.path.abspath(os.path.join(page, "index.html")))
            driver.execute_async_script("const done = arguments[0]; page.ready.then(() => done());")
            readies.append(1000 * (time.monotonic() - opened))
        print(f"ready: {min(readies):.0f} ms after the page was asked for at the least, "
              f"{statistics.median(readies):.0f} the median of {OPENINGS} openings")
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
