// Listening: the microphone's samples, taken as they come by an audio
// worklet, go to the core as a WAV file, as an opened recording does. The
// worklet's module is this same file, for the page's policy runs only its
// own scripts. The browser's echo cancelling, noise suppression and gain
// control stay off: they bend and cut steady tones.
"use strict";

if (typeof registerProcessor === "function") {
  registerProcessor("listener", class extends AudioWorkletProcessor {
    process(inputs) {
      if (inputs[0].length > 0) {
        this.port.postMessage(inputs[0][0].slice());
      }
      return true;
    }
  });
} else {
  Object.assign(WORDS.en, {
    listen: "Listen",
    listenStarted: "Listening.",
    listening: "Listening: {time} of at most {limit}. Play the melody to the microphone, then press Stop.",
    listened: "Recorded {time} from the microphone.",
    listenOff: "Listening needs the page served over HTTPS or from this computer (localhost); opened as a file, it reads the recordings you open.",
    micRefused: "The page may not use the microphone: allow it for this page in the browser, then press Listen again.",
    micMissing: "No microphone could be opened: connect one, or record the melody on a phone and open its file.",
  });
  Object.assign(WORDS.cs, {
    listen: "Poslouchat",
    listenStarted: "Poslouchám.",
    listening: "Poslouchám: {time} z nejvýš {limit}. Přehrajte melodii do mikrofonu a pak stiskněte Zastavit.",
    listened: "Nahráno {time} z mikrofonu.",
    listenOff: "Poslouchat jde jen na stránce z HTTPS nebo z tohoto počítače (localhost); otevřená jako soubor čte nahrávky, které otevřete.",
    micRefused: "Stránka nesmí použít mikrofon: povolte ho pro ni v prohlížeči a stiskněte znovu Poslouchat.",
    micMissing: "Žádný mikrofon nejde otevřít: připojte ho, nebo melodii nahrajte telefonem a otevřete její soubor.",
  });

  // Five minutes are 57.6 MB as a WAV file even at 96,000 samples a
  // second, within the largest file that the page reads.
  const LONGEST_LISTENING = 5 * 60;
  const listening = { context: null, stream: null, blocks: [], length: 0, timer: 0 };
  const button = element("listen");

  const clock = (seconds) =>
    Math.floor(seconds / 60) + ":" + String(Math.floor(seconds % 60)).padStart(2, "0");

  const showListened = (word, length, rate) => {
    element("listened").textContent = WORDS[page.language][word]
      .replace("{time}", clock(length / rate))
      .replace("{limit}", clock(LONGEST_LISTENING));
  };

  const label = (word) => {
    button.dataset.text = word;
    button.textContent = WORDS[page.language][word];
  };

  // The silence before the melody and after it, while the listener starts
  // it and reaches for Stop, would read as rests, the sentence marks that
  // sound as silence: the recording is cut to its sound, with a twentieth
  // of a second either side.
  const sounding = (samples, rate) => {
    const peak = samples.reduce((most, sample) => Math.max(most, Math.abs(sample)), 0);
    const loud = (sample) => Math.abs(sample) >= peak / 10;
    const margin = Math.round(rate / 20);
    return samples.subarray(Math.max(0, samples.findIndex(loud) - margin),
                            samples.findLastIndex(loud) + 1 + margin);
  };

  const stopListening = () => {
    const { context, blocks } = listening;
    const rate = context.sampleRate;
    const length = Math.min(listening.length, LONGEST_LISTENING * rate);
    clearInterval(listening.timer);
    listening.stream.getTracks().forEach((track) => track.stop());
    context.close();
    showListened("listened", length, rate);
    listening.context = null;
    label("listen");
    const samples = new Float32Array(listening.length);
    let at = 0;
    for (const block of blocks) {
      samples.set(block, at);
      at += block.length;
    }
    clearText();
    page.droppedBytes = wavOfChannels([sounding(samples.subarray(0, length), rate)], rate);
    page.droppedMelody = "wav";
    convert();
  };

  const listen = async () => {
    if (listening.context) {
      stopListening();
      return;
    }
    showFailure("");
    button.disabled = true;
    let stream = null;
    let context = null;
    try {
      stream = await navigator.mediaDevices.getUserMedia({ audio: {
        echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: 1 } });
      context = new AudioContext();
      await context.audioWorklet.addModule("listen.js");
      const node = new AudioWorkletNode(context, "listener",
                                        { channelCount: 1, channelCountMode: "explicit" });
      node.port.onmessage = (message) => {
        if (listening.context === context) {
          listening.blocks.push(message.data);
          listening.length += message.data.length;
          if (listening.length >= LONGEST_LISTENING * context.sampleRate) {
            stopListening();
          }
        }
      };
      context.createMediaStreamSource(stream).connect(node).connect(context.destination);
      Object.assign(listening, { context, stream, blocks: [], length: 0 });
      const showTime = () => showListened("listening", listening.length, context.sampleRate);
      listening.timer = setInterval(showTime, 250);
      showTime();
      label("stop");
      announce("listenStarted");
    } catch (error) {
      stream?.getTracks().forEach((track) => track.stop());
      context?.close();
      showFailure(WORDS[page.language][error.name === "NotAllowedError" ? "micRefused" : "micMissing"]);
    } finally {
      button.disabled = false;
    }
  };

  // A page opened from file:// is a secure context to some browsers, but
  // the worklet's module cannot load from there.
  if (window.isSecureContext && navigator.mediaDevices && window.AudioWorkletNode
      && location.protocol !== "file:") {
    button.addEventListener("click", listen);
  } else {
    button.disabled = true;
    element("listened").dataset.text = "listenOff";
  }
  showLanguage();
}
