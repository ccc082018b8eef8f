// The worker's side, run after the core in the same function: each message
// is one run, {arguments, files, names}; the answer is {status, stderr,
// files}, the failure line as text and the files' bytes as they are.
"use strict";

MorsenotesCore({
  onProgress: (done, total) => self.postMessage({ progress: total > 0 ? done / total : 1 }),
}).then((core) => {
  const calls = coreCalls(core);
  self.onmessage = (message) => {
    const answer = calls.run(message.data);
    answer.stderr = new TextDecoder().decode(answer.stderr);
    self.postMessage(answer);
  };
  self.postMessage({ ready: true });
});
