#!/usr/bin/env python3
"""Writes the core of the page as one script: emscripten's JavaScript
around the WebAssembly, the WebAssembly itself as a zlib stream in base64,
and MorsenotesCore(options), which inflates it with the standard
DecompressionStream and hands it to emscripten's code. Compressed, the
WebAssembly takes about three fifths of the bytes that emscripten's own
single file gives it in base64, and gzip can take little more from either.

Usage: pack_core.py GLUE.js CORE.wasm OUT.js
"""

import base64
import sys
import zlib

START = """// The WebAssembly of the core: a zlib stream in base64.
var MorsenotesCore = (() => {
  const packed = "%s";
  const compiled = MorsenotesCompiledCore;
  return (options = {}) => {
    const text = atob(packed);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) {
      bytes[i] = text.charCodeAt(i);
    }
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate"));
    return new Response(stream).arrayBuffer().then((binary) =>
      compiled(Object.assign({}, options, { wasmBinary: binary })));
  };
})();
if (typeof module === "object" && module.exports) {
  module.exports = MorsenotesCore;
}
"""


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as file:
        glue = file.read()
    with open(sys.argv[2], "rb") as file:
        packed = base64.b64encode(zlib.compress(file.read(), 9)).decode("ascii")
    with open(sys.argv[3], "w", encoding="utf-8") as file:
        file.write(glue.rstrip("\n") + "\n" + START % packed)


if __name__ == "__main__":
    main()
