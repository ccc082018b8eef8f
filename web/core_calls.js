// The calls of the core, for the page's worker and for the tests' runner in
// Node: the core is handed the text font's outlines once; a run puts the
// files in the core's memory, runs the arguments and takes back the named
// files, the status and the failure line.
"use strict";

// The bytes of the text font's outlines from text-font.js's text: base64 of
// their zlib stream.
async function textFontBytes(text) {
  const packed = Uint8Array.from(atob(text), (letter) => letter.charCodeAt(0));
  const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream("deflate"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

function coreCalls(core) {
  const encoder = new TextEncoder();

  function withBytes(bytes, use) {
    const place = core._mn_allocate(bytes.length + 1);
    core.HEAPU8.set(bytes, place);
    try {
      return use(place);
    } finally {
      core._mn_free(place);
    }
  }

  function cString(text) {
    return encoder.encode(text + "\0");
  }

  function sized(read) {
    return withBytes(new Uint8Array(4), (sizePlace) => {
      const place = read(sizePlace);
      const size = new Uint32Array(core.HEAPU8.buffer, sizePlace, 1)[0];
      return place === 0 ? null : core.HEAPU8.slice(place, place + size);
    });
  }

  function file(name) {
    return withBytes(cString(name), (namePlace) =>
      sized((sizePlace) => core._mn_file(namePlace, sizePlace)));
  }

  // The notation that Morse to text reads in `bytes` when none is given,
  // or "" where it cannot be told.
  function notationOf(bytes) {
    return withBytes(bytes, (place) => {
      const name = core._mn_morse_notation(place, bytes.length);
      let end = name;
      while (core.HEAPU8[end] !== 0) {
        end += 1;
      }
      return new TextDecoder().decode(core.HEAPU8.slice(name, end));
    });
  }

  // {arguments, files: {name: bytes}, names, recognise, screenWidth} to
  // {status, stderr, files, notation}: `recognise` names an input whose
  // notation is told; a screenWidth in millimetres sets the pictures for it.
  function run(request) {
    core._mn_forget_files();
    for (const [name, bytes] of Object.entries(request.files)) {
      withBytes(cString(name), (namePlace) =>
        withBytes(bytes, (place) => core._mn_set_file(namePlace, place, bytes.length)));
    }
    const words = encoder.encode(request.arguments.map((word) => word + "\0").join(""));
    core._mn_set_screen_width(request.screenWidth || 0);
    const status = withBytes(words, (place) => core._mn_run(place, words.length));
    const files = {};
    for (const name of request.names) {
      const bytes = file(name);
      if (bytes !== null) {
        files[name] = bytes;
      }
    }
    const stderr = sized((sizePlace) => core._mn_standard_error(sizePlace));
    core._mn_forget_files();
    const answer = { status, stderr, files };
    if (request.recognise && request.files[request.recognise]) {
      answer.notation = notationOf(request.files[request.recognise]);
    }
    return answer;
  }

  // The sound of our MIDI file at its tempo, in the timbre of `instrument`;
  // its length in samples, 0 for none.
  function prepareSound(sound) {
    return withBytes(sound.midi, (place) =>
      core._mn_sound_prepare(place, sound.midi.length, sound.tempo, sound.instrument));
  }

  function renderSound(from, count) {
    const place = core._mn_sound_render(from, count);
    return new Int16Array(core.HEAPU8.slice(place, place + 2 * count).buffer);
  }

  function setTextFont(bytes) {
    withBytes(bytes, (place) => core._mn_set_text_font(place, bytes.length));
  }

  return { run, file, setTextFont, notationOf, prepareSound, renderSound };
}

if (typeof module === "object" && module.exports) {
  module.exports = { coreCalls, textFontBytes };
}
