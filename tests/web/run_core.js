// Runs the web core in Node on cases read as JSON lines from standard
// input, each {"files": {name: base64}, "arguments": [...], "names": [...],
// "recognise": name or absent, "screenWidth": millimetres or absent}, and writes one JSON line for each:
// {"status", "stdout", "stderr", "failure", "files", "notation"}, the bytes
// in base64; a case {"kinds": true} is answered {"kinds"}, the words of every
// kind of failure. The core is first handed the text font's
// outlines from the page's text-font.js, as the page's worker is.
// Usage: node run_core.js CORE.js
"use strict";

const fs = require("fs");
const path = require("path");
const readline = require("readline");
const vm = require("vm");
const MorsenotesCore = require(process.argv[2]);
const { coreCalls, textFontBytes } =
  require(path.join(__dirname, "..", "..", "web", "core_calls.js"));

const StandardOutput = "<standard output>";

function base64(bytes) {
  return Buffer.from(bytes || new Uint8Array(0)).toString("base64");
}

const textFontScript = path.join(path.dirname(process.argv[2]), "page", "text-font.js");
const textFont = vm.runInNewContext(fs.readFileSync(textFontScript, "utf8") +
                                    ";morsenotesTextFont");

MorsenotesCore().then(async (core) => {
  const calls = coreCalls(core);
  calls.setTextFont(await textFontBytes(textFont));
  const lines = readline.createInterface({ input: process.stdin });
  lines.on("line", (line) => {
    const request = JSON.parse(line);
    if (request.kinds) {
      process.stdout.write(JSON.stringify({ kinds: calls.failureKinds() }) + "\n");
      return;
    }
    const files = {};
    for (const [name, data] of Object.entries(request.files)) {
      files[name] = new Uint8Array(Buffer.from(data, "base64"));
    }
    const answer = calls.run({ arguments: request.arguments, files,
                               names: request.names.concat([StandardOutput]),
                               recognise: request.recognise,
                               screenWidth: request.screenWidth });
    const found = {};
    for (const [name, bytes] of Object.entries(answer.files)) {
      if (name !== StandardOutput) {
        found[name] = base64(bytes);
      }
    }
    process.stdout.write(JSON.stringify({ status: answer.status,
                                          stdout: base64(answer.files[StandardOutput]),
                                          stderr: base64(answer.stderr),
                                          failure: answer.failure, files: found,
                                          notation: answer.notation }) + "\n");
  });
});
