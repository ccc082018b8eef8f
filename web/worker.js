// The worker's side, run after the core in the same function: the core is
// handed the text font's outlines (textFont, as text-font.js gives them),
// then each message is one run, {arguments, files, names, recognise}; the
// answer is {status, stderr, files, notation}, the failure line as text, the
// files' bytes as they are and the notation of the input named by recognise.
"use strict";

MorsenotesCore({
  onProgress: (done, total) => self.postMessage({ progress: total > 0 ? done / total : 1 }),
}).then(async (core) => {
  const calls = coreCalls(core);
  calls.setTextFont(await textFontBytes(textFont));
  self.onmessage = (message) => {
    const answer = calls.run(message.data);
    answer.stderr = new TextDecoder().decode(answer.stderr);
    self.postMessage(answer);
  };
  self.postMessage({ ready: true });
});
