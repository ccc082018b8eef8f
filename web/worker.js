// The worker's side, run after the core in the same function: the core is
// handed the text font's outlines (textFont, as text-font.js gives them),
// then each message is one run, {arguments, files, names, recognise}; the
// answer is {status, stderr, files, notation}, the failure line as text, the
// files' bytes as they are and the notation of the input named by recognise.
// A message {sound: {midi, tempo, instrument}} prepares the melody's sound
// and answers its length in samples; {render: {from, count}} answers those
// samples; {kinds: true} answers {kinds}, the words of every kind of
// failure. Each answer carries the id of its message.
"use strict";

MorsenotesCore({
  onProgress: (done, total) => self.postMessage({ progress: total > 0 ? done / total : 1 }),
}).then(async (core) => {
  const calls = coreCalls(core);
  calls.setTextFont(await textFontBytes(textFont));
  self.onmessage = (message) => {
    const request = message.data;
    let answer;
    if (request.sound) {
      answer = { samples: calls.prepareSound(request.sound) };
    } else if (request.kinds) {
      answer = { kinds: calls.failureKinds() };
    } else if (request.render) {
      answer = { samples: calls.renderSound(request.render.from, request.render.count) };
    } else {
      answer = calls.run(request);
      answer.stderr = new TextDecoder().decode(answer.stderr);
    }
    answer.id = request.id;
    self.postMessage(answer);
  };
  self.postMessage({ ready: true });
});
