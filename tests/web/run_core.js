// Runs the web core in Node on cases read as JSON lines from standard
// input, each {"files": {name: base64}, "arguments": [...]}, and writes one
// JSON line for each: {"status", "stdout", "stderr", "files"}, the bytes in
// base64. Usage: node run_core.js CORE.js
"use strict";

const readline = require("readline");
const MorsenotesCore = require(process.argv[2]);
const StandardOutput = "<standard output>";

function withBytes(core, bytes, use) {
  const place = core._mn_allocate(bytes.length + 1);
  core.HEAPU8.set(bytes, place);
  try {
    return use(place);
  } finally {
    core._mn_free(place);
  }
}

function cString(text) {
  return Buffer.from(text + "\0", "utf8");
}

function fileBytes(core, name) {
  return withBytes(core, cString(name), (namePlace) =>
    withBytes(core, Buffer.alloc(4), (sizePlace) => {
      const place = core._mn_file(namePlace, sizePlace);
      const size = new Uint32Array(core.HEAPU8.buffer, sizePlace, 1)[0];
      return place === 0 ? null : Buffer.from(core.HEAPU8.slice(place, place + size));
    }));
}

function standardError(core) {
  return withBytes(core, Buffer.alloc(4), (sizePlace) => {
    const place = core._mn_standard_error(sizePlace);
    const size = new Uint32Array(core.HEAPU8.buffer, sizePlace, 1)[0];
    return Buffer.from(core.HEAPU8.slice(place, place + size));
  });
}

function runCase(core, request) {
  core._mn_forget_files();
  for (const [name, data] of Object.entries(request.files)) {
    const bytes = Buffer.from(data, "base64");
    withBytes(core, cString(name), (namePlace) =>
      withBytes(core, bytes, (place) => core._mn_set_file(namePlace, place, bytes.length)));
  }
  const words = Buffer.concat(request.arguments.map((word) => cString(word)));
  const status = withBytes(core, words, (place) => core._mn_run(place, words.length));
  const files = {};
  for (const name of request.names) {
    const bytes = fileBytes(core, name);
    if (bytes !== null) {
      files[name] = bytes.toString("base64");
    }
  }
  const stdout = fileBytes(core, StandardOutput) || Buffer.alloc(0);
  return { status, stdout: stdout.toString("base64"),
           stderr: standardError(core).toString("base64"), files };
}

MorsenotesCore().then((core) => {
  const lines = readline.createInterface({ input: process.stdin });
  lines.on("line", (line) => {
    process.stdout.write(JSON.stringify(runCase(core, JSON.parse(line))) + "\n");
  });
});
