// The page: the text goes to the core in a worker, the outputs come back
// as bytes; the picture is taken in as a parsed SVG document, the words are
// put in as text, and nothing typed or dropped ever runs as code.
"use strict";

const WORDS = {
  en: {
    otherLanguage: "Česky",
    about: "Every letter and digit becomes its Morse code, and every dot and dash a note: a dot an eighth note, a dash a half note, each on a pitch of its own. Read the notes' lengths back as dots and dashes and the message appears again.",
    font: "The RTF document shows its notes in the font \"noty\": download noty.ttf from the downloads, beside the document (the Windows zip and the Debian package of morsenotes hold it too), install it as any font, then open the document in a word processor.",
    direction: "Direction",
    toNotes: "Text to notes",
    toText: "Morse to text",
    textLabel: "Text or Morse code",
    fileLabel: "Or open a file (or drop one on the box): a text, Morse code, or a MIDI file, a MusicXML score or a recording of the melody to read back",
    opened: "Opened {name}, a {format}: convert it Morse to text to read its message.",
    formatMidi: "MIDI file",
    formatMusicxml: "MusicXML score",
    formatMxl: "compressed MusicXML score",
    formatWav: "WAV sound file",
    formatSound: "sound file",
    soundUnread: "The browser could not decode this sound file: save it as WAV, MP3 or Ogg and open it again.",
    read: "Morse read",
    checkAgrees: "Check: every pitch is the one that morsenotes gives this text.",
    checkDiffers: "Check: the melody is not the one that morsenotes gives its text: {line}",
    mxlUnread: "The compressed score (.mxl) could not be unpacked: save it uncompressed (.musicxml) from the notation program.",
    tempo: "Tempo (quarter notes a minute)",
    instrument: "Instrument",
    instrumentPiano: "piano",
    instrumentOrgan: "organ",
    instrumentFlute: "flute",
    instrumentPlucked: "plucked string",
    instrumentBell: "bell",
    soundTooLong: "This melody plays for {minutes} minutes; the page sounds up to {limit}: write its WAV file with the command line program, morsenotes --to-notes --wav=noty.wav.",
    title: "Title",
    notation: "Morse written as",
    notationAny: "recognised when read, \"/\" after each letter when written",
    notationSlashes: "\"/\" after each letter: .-/-...//-.-./",
    notationSpaces: "letters apart by a blank: .- -... / -.-.",
    notationLines: "one letter a line, a blank line between words",
    alphabet: "Alphabet",
    alphabetBasic: "letters and digits",
    alphabetItu: "and punctuation and prosigns such as <SK> (ITU)",
    alphabetCzech: "and punctuation, prosigns and CH (Czech)",
    readAs: "Read as Morse with {notation}: {line}",
    readAsSlashes: "\"/\" after each letter",
    readAsSpaces: "letters apart by a blank",
    readAsLines: "one letter a line",
    notationUnclear: "The Morse's notation cannot be told: choose it under \"Morse written as\". {line}",
    convert: "Convert",
    clearText: "Clear the text",
    cancel: "Cancel",
    nothingToConvert: "The text is empty: there is nothing to convert.",
    play: "Play",
    stop: "Stop",
    print: "Print",
    printKey: "Print the key too",
    key: "Key",
    showKey: "Show the key",
    hideKey: "Hide the key",
    decoded: "Decoded text",
    notesHeading: "Notes",
    downloads: "Downloads",
    forRtf: "The notes in a document: open it in a word processor with the font \"noty\" installed.",
    forFont: "The font \"noty\" that the document's notes are in: install it as any font.",
    forMidi: "The melody as a MIDI file: hear it in a music player.",
    forMusicxml: "The score: open it in a notation program.",
    forSvg: "The picture of the notes: put it on a web page.",
    forPdf: "The notes on A4 pages: print it.",
    forWav: "The melody as sound: hear it on any phone, or send it.",
    forKey: "The key, the text in Morse code: for you, the maker; keep it apart from the puzzle.",
    forDecodedRtf: "The decoded text in a document for a word processor.",
    forDecoded: "The decoded text as plain text.",
    forRead: "The Morse code that was read.",
    working: "Converting…",
    progress: "Progress of the conversion",
    converted: "Converted: {notes}, {bars}.",
    decodedReady: "Decoded: the text is ready, {characters}.",
    failed: "Failed.",
    cancelled: "Cancelled.",
    playing: "Playing.",
    stopped: "Stopped.",
    pictureName: "Notes of the text, {bars}",
    notesOne: "{count} note",
    notesOther: "{count} notes",
    barsOne: "{count} bar",
    barsOther: "{count} bars",
    charactersOne: "{count} character",
    charactersOther: "{count} characters",
    tooLarge: "This text is too large for the page ({limit} bytes at the most): convert it with the command line program morsenotes.",
    fileTooLarge: "This file is too large for the page ({limit} bytes at the most): read it with the command line program morsenotes.",
  },
  cs: {
    otherLanguage: "English",
    about: "Každé písmeno a číslice se stane svým kódem Morseovy abecedy a každá tečka a čárka notou: tečka osminovou, čárka půlovou, každá ve vlastní výšce. Přečtěte délky not zpět jako tečky a čárky a zpráva se objeví znovu.",
    font: "Dokument RTF ukazuje noty písmem \"noty\": stáhněte si noty.ttf mezi soubory ke stažení, vedle dokumentu (obsahuje ho i zip pro Windows a balíček morsenotes pro Debian), nainstalujte ho jako každé jiné písmo a dokument otevřete v textovém editoru.",
    direction: "Směr",
    toNotes: "Text na noty",
    toText: "Morseovka na text",
    textLabel: "Text nebo Morseova abeceda",
    fileLabel: "Nebo otevřete soubor (nebo ho přetáhněte do pole): text, morseovku, nebo soubor MIDI, partituru MusicXML či nahrávku melodie ke zpětnému přečtení",
    opened: "Otevřen {name}, {format}: převeďte ho z morseovky na text a přečtete jeho zprávu.",
    formatMidi: "soubor MIDI",
    formatMusicxml: "partitura MusicXML",
    formatMxl: "komprimovaná partitura MusicXML",
    formatWav: "zvukový soubor WAV",
    formatSound: "zvukový soubor",
    soundUnread: "Prohlížeč tento zvukový soubor nedokáže dekódovat: uložte ho jako WAV, MP3 nebo Ogg a otevřete znovu.",
    read: "Přečtená morseovka",
    checkAgrees: "Kontrola: každá výška tónu je ta, kterou morsenotes tomuto textu dává.",
    checkDiffers: "Kontrola: melodie není ta, kterou morsenotes dává jejímu textu: {line}",
    mxlUnread: "Komprimovanou partituru (.mxl) nelze rozbalit: uložte ji v notačním programu nekomprimovanou (.musicxml).",
    tempo: "Tempo (čtvrťové noty za minutu)",
    instrument: "Nástroj",
    instrumentPiano: "klavír",
    instrumentOrgan: "varhany",
    instrumentFlute: "flétna",
    instrumentPlucked: "drnkací struna",
    instrumentBell: "zvon",
    soundTooLong: "Tato melodie hraje {minutes} minut; stránka přehraje nejvýš {limit}: soubor WAV zapište programem v příkazové řádce, morsenotes --to-notes --wav=noty.wav.",
    title: "Název",
    notation: "Morseovka zapsaná",
    notationAny: "poznaná při čtení, \"/\" za každým písmenem při zápisu",
    notationSlashes: "\"/\" za každým písmenem: .-/-...//-.-./",
    notationSpaces: "písmena oddělená mezerou: .- -... / -.-.",
    notationLines: "písmeno na řádek, mezi slovy prázdný řádek",
    alphabet: "Abeceda",
    alphabetBasic: "písmena a číslice",
    alphabetItu: "a interpunkce a zkratky jako <SK> (ITU)",
    alphabetCzech: "a interpunkce, zkratky a CH (česká)",
    readAs: "Přečteno jako morseovka, {notation}: {line}",
    readAsSlashes: "\"/\" za každým písmenem",
    readAsSpaces: "písmena oddělená mezerou",
    readAsLines: "písmeno na řádek",
    notationUnclear: "Zápis morseovky nelze poznat: zvolte ho v poli \"Morseovka zapsaná\". {line}",
    convert: "Převést",
    clearText: "Smazat text",
    cancel: "Zrušit",
    nothingToConvert: "Text je prázdný: není co převést.",
    play: "Přehrát",
    stop: "Zastavit",
    print: "Vytisknout",
    printKey: "Vytisknout i klíč",
    key: "Klíč",
    showKey: "Ukázat klíč",
    hideKey: "Skrýt klíč",
    decoded: "Přeložený text",
    notesHeading: "Noty",
    downloads: "Ke stažení",
    forRtf: "Noty v dokumentu: otevřete ho v textovém editoru s nainstalovaným písmem \"noty\".",
    forFont: "Písmo \"noty\", kterým jsou noty dokumentu psané: nainstalujte ho jako každé jiné písmo.",
    forMidi: "Melodie jako soubor MIDI: poslechněte si ji v hudebním přehrávači.",
    forMusicxml: "Partitura: otevřete ji v notačním programu.",
    forSvg: "Obrázek not: vložte ho do webové stránky.",
    forPdf: "Noty na stránkách A4: vytiskněte je.",
    forWav: "Melodie jako zvuk: poslechněte si ji v kterémkoli telefonu, nebo ji pošlete.",
    forKey: "Klíč, text v Morseově abecedě: pro vás, autora hádanky; uschovejte ho zvlášť.",
    forDecodedRtf: "Přeložený text v dokumentu pro textový editor.",
    forDecoded: "Přeložený text jako prostý text.",
    forRead: "Přečtená morseovka.",
    working: "Převádím…",
    progress: "Průběh převodu",
    converted: "Převedeno: {notes}, {bars}.",
    decodedReady: "Přeloženo: text je hotový, {characters}.",
    failed: "Nezdařilo se.",
    cancelled: "Zrušeno.",
    playing: "Přehrává se.",
    stopped: "Zastaveno.",
    pictureName: "Noty textu, {bars}",
    notesOne: "{count} nota",
    notesFew: "{count} noty",
    notesOther: "{count} not",
    barsOne: "{count} takt",
    barsFew: "{count} takty",
    barsOther: "{count} taktů",
    charactersOne: "{count} znak",
    charactersFew: "{count} znaky",
    charactersOther: "{count} znaků",
    tooLarge: "Tento text je pro stránku příliš velký (nejvýš {limit} bajtů): převeďte ho programem morsenotes v příkazové řádce.",
    fileTooLarge: "Tento soubor je pro stránku příliš velký (nejvýš {limit} bajtů): přečtěte ho programem morsenotes v příkazové řádce.",
  },
};

// Every output of 1 MiB of text is some 680 MB: the page takes texts up to
// this size, whose outputs a browser tab holds.
const LARGEST_TEXT = 256 * 1024;
// A melody file or a recording is read whole: some 6 minutes of sound.
const LARGEST_FILE = 64 * 1024 * 1024;

const SOUND_RATE = 44100;
// Four seconds a stretch, rendered while the one before sounds.
const STRETCH = 4 * SOUND_RATE;
const AHEAD_SECONDS = 12;
// The page sounds a melody of up to 15 minutes, some 80 MB as a WAV file;
// a longer one's WAV file is for the command line.
const LONGEST_SOUND = 15 * 60 * SOUND_RATE;

const NOTE_OUTPUTS = [
  { file: "vystup.rtf", option: null, type: "application/rtf", purpose: "forRtf" },
  { file: "noty.mid", option: "--midi", type: "audio/midi", purpose: "forMidi" },
  { file: "noty.musicxml", option: "--musicxml", type: "application/vnd.recordare.musicxml+xml",
    purpose: "forMusicxml" },
  { file: "noty.svg", option: "--svg", type: "image/svg+xml", purpose: "forSvg" },
  { file: "noty.pdf", option: "--pdf", type: "application/pdf", purpose: "forPdf" },
  { file: "klic.txt", option: "--morse", type: "text/plain", purpose: "forKey" },
];

const page = {
  language: navigator.language && navigator.language.toLowerCase().startsWith("cs") ? "cs" : "en",
  worker: null,
  ready: null,
  droppedBytes: null,
  requests: 0,
  waiting: new Map(),
  // The format of a melody file opened, or null for text.
  droppedMelody: null,
  outputs: {},
  // The text whose notes are shown, and the wait for a resizing to stop.
  noteInput: null,
  fitting: null,
  // The live region's last word and its counts, said again in the other
  // language; the bars of the picture shown.
  status: [""],
  bars: 0,
  audio: null,
  timers: [],
};

function element(id) {
  return document.getElementById(id);
}

function showLanguage() {
  document.documentElement.lang = page.language;
  element("language").lang = page.language === "cs" ? "en" : "cs";
  for (const node of document.querySelectorAll("[data-text]")) {
    node.textContent = WORDS[page.language][node.dataset.text];
  }
  for (const node of document.querySelectorAll("[data-label]")) {
    node.setAttribute("aria-label", WORDS[page.language][node.dataset.label]);
  }
  announce(...page.status);
  namePicture();
}

// A count with its noun in the form that the language gives the number.
function counted(noun, count) {
  const words = WORDS[page.language];
  const form = new Intl.PluralRules(page.language).select(count);
  const phrase = words[noun + form[0].toUpperCase() + form.slice(1)] ?? words[noun + "Other"];
  return phrase.replace("{count}", String(count));
}

// What happened, said by the live region in the page's language: a word's
// name and the counts that it names.
function announce(name, counts = {}) {
  page.status = [name, counts];
  let line = name ? WORDS[page.language][name] : "";
  for (const [noun, count] of Object.entries(counts)) {
    line = line.replace("{" + noun + "}", counted(noun, count));
  }
  element("status").textContent = line;
}

// The core runs in a worker made from the function that holds it, so that
// it loads from file:// as well as from a server; it is handed the text
// font's outlines, which text-font.js holds.
function startWorker() {
  const source =
    "(" + morsenotesWorker.toString() + ")(" + JSON.stringify(morsenotesTextFont) + ")";
  const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
  page.worker = new Worker(url);
  page.ready = new Promise((resolve) => {
    page.worker.onmessage = (message) => {
      const answer = message.data;
      if (answer.ready) {
        resolve();
      } else if (answer.progress !== undefined) {
        element("progress").hidden = false;
        element("progress").value = answer.progress;
      } else if (page.waiting.has(answer.id)) {
        page.waiting.get(answer.id)(answer);
        page.waiting.delete(answer.id);
      }
    };
  });
}

// One request to the worker, a run or a stretch of sound; its answer, or
// null where the worker was stopped first.
function run(request) {
  return page.ready.then(() => new Promise((resolve) => {
    page.requests += 1;
    page.waiting.set(page.requests, resolve);
    page.worker.postMessage(Object.assign({ id: page.requests }, request));
  }));
}

function inputBytes() {
  return page.droppedBytes || new TextEncoder().encode(element("text").value);
}

function noteArguments(outputs = NOTE_OUTPUTS) {
  const words = ["--to-notes", "-i", "vstup.txt", "-o", "vystup.rtf"];
  for (const output of outputs) {
    if (output.option) {
      words.push(output.option + "=" + output.file);
    }
  }
  words.push("--tempo=" + element("tempo").value, "--instrument=" + element("instrument").value);
  page.sound = { tempo: Number(element("tempo").value), instrument: Number(element("instrument").value) };
  if (element("title").value !== "") {
    words.push("--title=" + element("title").value);
  }
  return words.concat(morseArguments());
}

// The notation and the alphabet, for both directions.
function morseArguments() {
  const words = ["--alphabet=" + element("alphabet").value];
  if (element("notation").value !== "") {
    words.push("--notation=" + element("notation").value);
  }
  return words;
}

function textArguments(plain, output) {
  return ["--to-text"].concat(plain ? ["--plain"] : [], ["-i", "vstup.txt", "-o", output],
                              morseArguments());
}

// A Morse-to-text failure says which notation the Morse was read in.
function morseFailure(answer) {
  const words = WORDS[page.language];
  const line = answer.stderr.trim();
  const notation = element("notation").value || answer.notation;
  if (notation === "") {
    return words.notationUnclear.replace("{line}", line);
  }
  const name = words["readAs" + notation[0].toUpperCase() + notation.slice(1)];
  return words.readAs.replace("{notation}", name).replace("{line}", line);
}

async function decodedSound(bytes) {
  try {
    return await wavOfSound(bytes);
  } catch {
    showFailure(WORDS[page.language].soundUnread);
    return null;
  }
}

async function scoreOfMxl(bytes) {
  try {
    return await mxlScore(bytes);
  } catch {
    showFailure(WORDS[page.language].mxlUnread);
    return null;
  }
}

// The answer of --check, a line under the decoded text, without the name
// of the page's own file; false where the run was cancelled.
async function showCheck(input) {
  const words = WORDS[page.language];
  const answer = await run({ arguments: textArguments(true, "check.txt").concat(["--check"]),
                             files: { "vstup.txt": input }, names: [] });
  if (answer === null) {
    return false;
  }
  element("check").textContent = answer.status === 0 ? words.checkAgrees
    : words.checkDiffers.replace("{line}", answer.stderr.trim().replace(/^morsenotes: [^:]*: /, ""));
  return true;
}

function showFailure(text) {
  element("failure").textContent = text;
  if (text !== "") {
    announce("failed");
  }
}

function clearResult() {
  stopPlaying();
  element("result").hidden = true;
  element("picture").replaceChildren();
  element("sheet").replaceChildren();
  element("key").textContent = "";
  element("decoded").textContent = "";
  element("check").textContent = "";
  element("downloads").replaceChildren();
  page.outputs = {};
}

function showPicture(bytes) {
  const parsed = new DOMParser().parseFromString(new TextDecoder().decode(bytes), "image/svg+xml");
  const svg = parsed.documentElement;
  if (svg.nodeName !== "svg") {
    return;
  }
  for (const script of svg.querySelectorAll("script")) {
    script.remove();
  }
  svg.removeAttribute("width");
  svg.removeAttribute("height");
  svg.setAttribute("role", "img");
  element("picture").replaceChildren(document.importNode(svg, true));
  namePicture();
}

function namePicture() {
  const svg = element("picture").querySelector("svg");
  if (svg) {
    svg.setAttribute("aria-label",
                     WORDS[page.language].pictureName.replace("{bars}", counted("bars", page.bars)));
  }
}

// A picture wider or taller than its box scrolls, and then the keyboard
// must reach it to scroll it.
function focusIfScrolling() {
  const box = element("picture");
  if (box.scrollWidth > box.clientWidth || box.scrollHeight > box.clientHeight) {
    box.tabIndex = 0;
  } else {
    box.removeAttribute("tabindex");
  }
}

// CSS pixels to the millimetre. A screen on which the A4 picture would show
// smaller than on paper is shown a picture set for its width, its staff as
// tall as on paper; the width in millimetres, or 0 for the A4 picture.
const PIXELS_A_MILLIMETRE = 96 / 25.4;

function screenWidth() {
  // The picture's border takes a pixel on either side.
  const width = Math.floor((document.querySelector("main").clientWidth - 2) / PIXELS_A_MILLIMETRE);
  return width < SHEET.width ? width : 0;
}

// The picture to show: the A4 one, or one set for a narrow screen by a run
// of its own; null where that run was cancelled.
async function screenPicture(bytes, input) {
  const width = screenWidth();
  if (width === 0) {
    return bytes;
  }
  const answer = await run({ arguments: noteArguments([{ file: "screen.svg", option: "--svg" }]),
                             files: { "vstup.txt": input }, names: ["screen.svg"],
                             screenWidth: width });
  return answer && (answer.files["screen.svg"] || bytes);
}

// A screen turned or resized is shown the picture for its new width, once
// the resizing has stopped.
async function fitPicture() {
  const shown = element("picture").querySelector("svg");
  const outputs = page.outputs;
  const width = screenWidth() || SHEET.width;
  if (!shown || !outputs["noty.svg"] || width === shown.viewBox.baseVal.width) {
    return;
  }
  const picture = await screenPicture(outputs["noty.svg"], page.noteInput);
  if (picture !== null && page.outputs === outputs) {
    showPicture(picture);
    focusIfScrolling();
  }
}

// The A4 page in millimetres, as the PDF sets its systems on it.
const SHEET = {
  width: 210,
  height: 297,
  margin: 20,
  aboveStaff: 7,
  systemGap: 3.5,
  // The page number's capitals are 3 mm tall, in a font whose capitals are
  // 688 thousandths of its size.
  pageNumberSize: (3 * 1000) / 688,
};
const SVG_NAMES = "http://www.w3.org/2000/svg";
const XLINK_NAMES = "http://www.w3.org/1999/xlink";

// A copy of a part of the picture whose ids and references are its own, so
// that the printed pages and the picture on screen never share an id.
function sheetCopy(node) {
  const copy = node.cloneNode(true);
  for (const part of [copy, ...copy.querySelectorAll("*")]) {
    if (part.id) {
      part.id = "sheet-" + part.id;
    }
    const reference = part.getAttributeNS(XLINK_NAMES, "href");
    if (reference && reference.startsWith("#")) {
      part.setAttributeNS(XLINK_NAMES, "xlink:href", "#sheet-" + reference.slice(1));
    }
  }
  return copy;
}

// A picture taller than a page is printed on A4 pages as the PDF sets it,
// from the picture's own systems: each goes on the page while it stays above
// the bottom margin, a page's first one as far below the top margin as its
// marks reach, a full page's systems spread down to the bottom margin, and
// every page after the first numbered. The sheet is made for the printing
// and dropped after it.
function buildSheet() {
  element("sheet").replaceChildren();
  let picture = element("picture").querySelector("svg");
  const onScreen = picture && picture.viewBox.baseVal.width !== SHEET.width;
  if (onScreen) {
    // A picture set for the screen prints as the A4 one, whose systems are
    // measured in the sheet, out of sight.
    const a4 = new DOMParser().parseFromString(new TextDecoder().decode(page.outputs["noty.svg"]),
                                               "image/svg+xml");
    picture = element("sheet").appendChild(sheetCopy(document.importNode(a4.documentElement, true)));
  } else if (!picture || picture.viewBox.baseVal.height <= SHEET.height) {
    return;
  }
  const pageBottom = SHEET.height - SHEET.margin;
  const pages = [];
  let shift = 0;
  let above = null;
  for (const system of picture.querySelectorAll(":scope > g")) {
    const top = system.transform.baseVal.consolidate().matrix.f;
    const box = system.getBBox();
    const bottom = box.y + box.height;
    const current = pages[pages.length - 1];
    if (!current || top + shift + bottom > pageBottom) {
      // How far a system's marks reach above its staff shows in the gap
      // below the system above: where they need no more than the room above
      // every staff, the gap is the least distance between staves, and this
      // comes out below that room.
      const reach = above ? top - above.top - above.bottom - SHEET.systemGap : 0;
      shift = current ? SHEET.margin + Math.max(SHEET.aboveStaff, reach) - top : 0;
      pages.push([]);
    }
    pages[pages.length - 1].push({ system, top: top + shift, bottom });
    above = { top, bottom };
  }
  const family = picture.querySelector("text")?.getAttribute("font-family") ?? "sans-serif";
  pages.forEach((systems, index) => {
    const sheet = document.createElementNS(SVG_NAMES, "svg");
    sheet.setAttribute("viewBox", `0 0 ${SHEET.width} ${SHEET.height}`);
    if (index === 0) {
      for (const part of picture.querySelectorAll(":scope > :not(g, title)")) {
        sheet.append(sheetCopy(part));
      }
    } else {
      const number = document.createElementNS(SVG_NAMES, "text");
      number.setAttribute("x", String(SHEET.width / 2));
      number.setAttribute("y", String(SHEET.height - SHEET.margin / 2));
      number.setAttribute("text-anchor", "middle");
      number.setAttribute("font-family", family);
      number.setAttribute("font-size", String(SHEET.pageNumberSize));
      number.textContent = String(index + 1);
      sheet.append(number);
    }
    const last = systems[systems.length - 1];
    const room = index < pages.length - 1 && systems.length > 1
      ? (pageBottom - last.top - last.bottom) / (systems.length - 1) : 0;
    systems.forEach((placed, k) => {
      const copy = sheetCopy(placed.system);
      copy.setAttribute("transform", `translate(0 ${placed.top + room * k})`);
      sheet.append(copy);
    });
    element("sheet").append(sheet);
  });
  if (onScreen) {
    picture.remove();
  }
}

// A download of bytes at hand, or of a file made when it is asked for (or
// of one of the page's own files, by its name), with the line of what it is for.
function addDownload(name, purpose, bytes, type, make) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = name;
  button.dataset.file = name;
  const line = document.createElement("span");
  line.id = "for-" + name;
  button.setAttribute("aria-describedby", line.id);
  line.dataset.text = purpose;
  line.textContent = WORDS[page.language][purpose];
  button.addEventListener("click", async () => {
    const made = make ? await make() : new Blob([bytes], { type });
    if (made === null) {
      return;
    }
    const link = document.createElement("a");
    link.href = typeof made === "string" ? made : URL.createObjectURL(made);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
  });
  const item = document.createElement("li");
  item.append(button, " ", line);
  element("downloads").append(item);
}

// The key of a text turned to notes is the puzzle's answer: it stays out
// of sight until it is asked for.
function showKey(shown) {
  const button = element("show-key");
  element("key").hidden = !shown;
  button.dataset.text = shown ? "hideKey" : "showKey";
  button.textContent = WORDS[page.language][button.dataset.text];
  button.setAttribute("aria-expanded", String(shown));
}

function clearText() {
  element("text").value = "";
  element("file").value = "";
  page.droppedBytes = null;
  page.droppedMelody = null;
  element("opened").textContent = "";
}

async function convert() {
  const bytes = inputBytes();
  showFailure("");
  const melody = page.droppedMelody !== null;
  if (bytes.length > (melody ? LARGEST_FILE : LARGEST_TEXT)) {
    const words = WORDS[page.language];
    showFailure((melody ? words.fileTooLarge : words.tooLarge)
      .replace("{limit}", String(melody ? LARGEST_FILE : LARGEST_TEXT)));
    return;
  }
  clearResult();
  if (!melody && new TextDecoder().decode(bytes).trim() === "") {
    showFailure(WORDS[page.language].nothingToConvert);
    return;
  }
  element("convert").disabled = true;
  element("cancel").hidden = false;
  announce("working");
  const toNotes = document.querySelector("input[name=direction]:checked").value === "notes";
  try {
    if (toNotes) {
      const answer = await run({ arguments: noteArguments(), files: { "vstup.txt": bytes },
                                 names: NOTE_OUTPUTS.map((output) => output.file) });
      if (answer === null) {
        return;
      }
      if (answer.status !== 0) {
        showFailure(answer.stderr.trim());
        return;
      }
      page.outputs = answer.files;
      page.bars = new TextDecoder().decode(answer.files["noty.musicxml"]).split("<measure ").length - 1;
      page.noteInput = bytes;
      const picture = await screenPicture(answer.files["noty.svg"], bytes);
      if (picture === null) {
        return;
      }
      showPicture(picture);
      element("key").textContent = new TextDecoder().decode(answer.files["klic.txt"]);
      showKey(false);
      for (const output of NOTE_OUTPUTS) {
        addDownload(output.file, output.purpose, answer.files[output.file], output.type);
        if (output.file === "vystup.rtf") {
          addDownload("noty.ttf", "forFont", null, "font/ttf", () => "noty.ttf");
        }
      }
      addDownload("noty.wav", "forWav", null, "audio/wav", soundFile);
      announce("converted", { notes: element("picture").querySelectorAll("use[id^=n]").length,
                              bars: page.bars });
    } else {
      const input = page.droppedMelody === "mxl" ? await scoreOfMxl(bytes)
        : page.droppedMelody === "sound" ? await decodedSound(bytes) : bytes;
      if (input === null) {
        return;
      }
      const rtf = await run({ arguments: textArguments(false, "vystup.rtf"),
                              files: { "vstup.txt": input }, names: ["vystup.rtf"],
                              recognise: "vstup.txt" });
      if (rtf === null) {
        return;
      }
      if (rtf.status !== 0) {
        showFailure(morseFailure(rtf));
        return;
      }
      const plain = await run({ arguments: textArguments(true, "text.txt").concat(["--morse=klic.txt"]),
                                files: { "vstup.txt": input }, names: ["text.txt", "klic.txt"] });
      if (plain === null) {
        return;
      }
      element("decoded").textContent = new TextDecoder().decode(plain.files["text.txt"]);
      element("key").textContent = new TextDecoder().decode(plain.files["klic.txt"]);
      element("key").hidden = false;
      if (page.droppedMelody !== null && !(await showCheck(input))) {
        return;
      }
      addDownload("vystup.rtf", "forDecodedRtf", rtf.files["vystup.rtf"], "application/rtf");
      addDownload("text.txt", "forDecoded", plain.files["text.txt"], "text/plain");
      addDownload("klic.txt", "forRead", plain.files["klic.txt"], "text/plain");
      announce("decodedReady", { characters: [...element("decoded").textContent.trim()].length });
    }
    element("result").hidden = false;
    element("result").dataset.direction = toNotes ? "notes" : "text";
    focusIfScrolling();
    const heading = element(toNotes ? "notes-heading" : "read-heading");
    heading.focus({ preventScroll: true });
    heading.scrollIntoView({ block: "start" });
  } finally {
    element("convert").disabled = false;
    element("cancel").hidden = true;
    element("progress").hidden = true;
  }
}

// A run cannot be stopped inside the worker: the worker goes, and a new one
// takes its place.
function cancel() {
  page.worker.terminate();
  stopPlaying();
  startWorker();
  for (const resolve of page.waiting.values()) {
    resolve(null);
  }
  page.waiting.clear();
  announce("cancelled");
}

// The notes of the MIDI file, each with its start and length in seconds.
function midiNotes(bytes) {
  const data = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const quarter = data.getUint16(12);
  let at = 14;
  let secondsPerTick = 0.5 / quarter;
  const notes = [];
  const sounding = new Map();
  while (at + 8 <= bytes.length) {
    const length = data.getUint32(at + 4);
    let position = at + 8;
    const end = position + length;
    let ticks = 0;
    let seconds = 0;
    let running = 0;
    const quantity = () => {
      let value = 0;
      for (;;) {
        const byte = bytes[position++];
        value = value * 128 + (byte & 0x7f);
        if (byte < 0x80) {
          return value;
        }
      }
    };
    while (position < end) {
      const delta = quantity();
      ticks += delta;
      seconds += delta * secondsPerTick;
      let status = bytes[position];
      if (status >= 0x80) {
        position += 1;
        running = status;
      } else {
        status = running;
      }
      if (status === 0xff) {
        const kind = bytes[position++];
        const size = quantity();
        if (kind === 0x51) {
          const tempo = (bytes[position] << 16) | (bytes[position + 1] << 8) | bytes[position + 2];
          secondsPerTick = tempo / 1e6 / quarter;
        }
        position += size;
      } else if (status === 0xf0 || status === 0xf7) {
        position += quantity();
      } else {
        const kind = status & 0xf0;
        const key = bytes[position++];
        const velocity = kind === 0xc0 || kind === 0xd0 ? 0 : bytes[position++];
        if (kind === 0x90 && velocity > 0) {
          sounding.set(key, notes.length);
          notes.push({ key, start: seconds, length: 0 });
        } else if ((kind === 0x80 || kind === 0x90) && sounding.has(key)) {
          const note = notes[sounding.get(key)];
          note.length = seconds - note.start;
          sounding.delete(key);
        }
      }
    }
    at = end;
  }
  return notes;
}

// The sound is the core's, as the WAV file has it, rendered a stretch at a
// time a little ahead of what is heard.
async function play() {
  stopPlaying();
  const midi = page.outputs["noty.mid"];
  const total = midi ? await preparedSound() : 0;
  if (!total) {
    return;
  }
  const context = new AudioContext({ sampleRate: SOUND_RATE });
  page.audio = context;
  announce("playing");
  const start = context.currentTime + 0.3;
  const notes = midiNotes(midi);
  notes.forEach((note, index) => {
    const delay = (start - context.currentTime + note.start) * 1000;
    page.timers.push(setTimeout(() => markNote(index + 1), delay));
  });
  element("play").dataset.notes = String(notes.length);
  for (let from = 0; from < total; from += STRETCH) {
    const count = Math.min(STRETCH, total - from);
    const answer = await run({ render: { from, count } });
    if (answer === null || page.audio !== context) {
      return;
    }
    const buffer = context.createBuffer(1, count, SOUND_RATE);
    const channel = buffer.getChannelData(0);
    for (let k = 0; k < count; ++k) {
      channel[k] = answer.samples[k] / 32768;
    }
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.start(start + from / SOUND_RATE);
    while (page.audio === context &&
           start + (from + count) / SOUND_RATE - context.currentTime > AHEAD_SECONDS) {
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  }
}

// The melody's length in samples, its sound ready in the core; 0 where the
// page does not make it, with the line that says so.
async function preparedSound() {
  const answer = await run({ sound: Object.assign({ midi: page.outputs["noty.mid"] }, page.sound) });
  if (answer === null || answer.samples === 0) {
    return 0;
  }
  if (answer.samples > LONGEST_SOUND) {
    const minutes = Math.ceil(answer.samples / SOUND_RATE / 60);
    showFailure(WORDS[page.language].soundTooLong.replace("{minutes}", String(minutes))
      .replace("{limit}", String(LONGEST_SOUND / SOUND_RATE / 60)));
    return 0;
  }
  return answer.samples;
}

// The WAV file as the command line writes it, made of the same stretches.
async function soundFile() {
  const total = await preparedSound();
  if (!total) {
    return null;
  }
  const parts = [wavHeader(total, SOUND_RATE)];
  for (let from = 0; from < total; from += STRETCH) {
    const answer = await run({ render: { from, count: Math.min(STRETCH, total - from) } });
    if (answer === null) {
      return null;
    }
    parts.push(answer.samples);
  }
  return new Blob(parts, { type: "audio/wav" });
}

function markNote(number) {
  for (const old of element("picture").querySelectorAll(".sounding")) {
    old.classList.remove("sounding");
  }
  const note = element("picture").querySelector("#n" + number);
  if (note) {
    note.classList.add("sounding");
  }
}

function stopPlaying() {
  for (const timer of page.timers) {
    clearTimeout(timer);
  }
  page.timers = [];
  if (page.audio) {
    page.audio.close();
    page.audio = null;
  }
  markNote(0);
}

// A melody file shows itself by its first bytes, as the core tells it.
function melodyFormat(bytes) {
  const start = new TextDecoder().decode(bytes.subarray(0, 64)).replace(/^\uFEFF?\s*/, "");
  if (start.startsWith("MThd")) {
    return "midi";
  }
  if (start.startsWith("<?xml") || start.startsWith("<!DOCTYPE") ||
      start.startsWith("<score-partwise")) {
    return "musicxml";
  }
  if (bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 3 && bytes[3] === 4) {
    return "mxl";
  }
  if (start.startsWith("RIFF") && start.slice(8, 12) === "WAVE") {
    return "wav";
  }
  return isSound(bytes) ? "sound" : null;
}

// The first bytes of the sound files that browsers decode: MP3 (with its
// tag or a frame's sync), Ogg, FLAC, MP4 and M4A, WebM.
function isSound(bytes) {
  const text = new TextDecoder("latin1").decode(bytes.subarray(0, 12));
  return text.startsWith("ID3") || (bytes[0] === 0xff && (bytes[1] & 0xe0) === 0xe0) ||
    text.startsWith("OggS") || text.startsWith("fLaC") || text.slice(4, 8) === "ftyp" ||
    (bytes[0] === 0x1a && bytes[1] === 0x45 && bytes[2] === 0xdf && bytes[3] === 0xa3);
}

// The 44 bytes before the samples of a WAV file of 16-bit mono samples.
function wavHeader(samples, rate) {
  const header = new Uint8Array(44);
  const data = new DataView(header.buffer);
  const text = (at, word) => [...word].forEach((letter, k) => data.setUint8(at + k, letter.charCodeAt(0)));
  text(0, "RIFF");
  data.setUint32(4, 36 + 2 * samples, true);
  text(8, "WAVEfmt ");
  data.setUint32(16, 16, true);
  data.setUint16(20, 1, true);
  data.setUint16(22, 1, true);
  data.setUint32(24, rate, true);
  data.setUint32(28, 2 * rate, true);
  data.setUint16(32, 2, true);
  data.setUint16(34, 16, true);
  text(36, "data");
  data.setUint32(40, 2 * samples, true);
  return header;
}

// Samples of one channel or more, mixed to one, as a WAV file of 16-bit
// samples: a sound file decoded by the browser, or one recorded, goes to the
// core so.
function wavOfChannels(channels, rate) {
  const length = channels[0].length;
  const wav = new Uint8Array(44 + 2 * length);
  wav.set(wavHeader(length, rate));
  const data = new DataView(wav.buffer);
  for (let k = 0; k < length; ++k) {
    let sum = 0;
    for (const samples of channels) {
      sum += samples[k];
    }
    const sample = Math.max(-1, Math.min(1, sum / channels.length));
    data.setInt16(44 + 2 * k, Math.round(sample * 32767), true);
  }
  return wav;
}

async function wavOfSound(bytes) {
  const context = new OfflineAudioContext(1, 1, SOUND_RATE);
  const sound = await context.decodeAudioData(bytes.slice().buffer);
  const channels = [];
  for (let channel = 0; channel < sound.numberOfChannels; ++channel) {
    channels.push(sound.getChannelData(channel));
  }
  return wavOfChannels(channels, SOUND_RATE);
}

function showOpened(name) {
  const words = WORDS[page.language];
  const format = page.droppedMelody;
  element("opened").textContent = format === null ? "" : words.opened.replace("{name}", name)
    .replace("{format}", words["format" + format[0].toUpperCase() + format.slice(1)]);
}

// A melody file goes to Morse to text as it is; its bytes stay out of the
// text box, which would show them as text.
function takeFile(file) {
  file.arrayBuffer().then((buffer) => {
    page.droppedBytes = new Uint8Array(buffer);
    page.droppedMelody = melodyFormat(page.droppedBytes);
    if (page.droppedMelody === null) {
      element("text").value = new TextDecoder().decode(page.droppedBytes);
    } else {
      element("text").value = "";
      document.querySelector("input[name=direction][value=text]").checked = true;
    }
    showOpened(file.name);
  });
}

function prepare() {
  showLanguage();
  startWorker();
  element("language").addEventListener("click", () => {
    page.language = page.language === "cs" ? "en" : "cs";
    showLanguage();
  });
  element("form").addEventListener("submit", (event) => {
    event.preventDefault();
    convert();
  });
  element("cancel").addEventListener("click", cancel);
  element("play").addEventListener("click", play);
  element("stop").addEventListener("click", () => {
    stopPlaying();
    announce("stopped");
  });
  window.addEventListener("resize", focusIfScrolling);
  element("clear").addEventListener("click", clearText);
  element("show-key").addEventListener("click", () => showKey(element("key").hidden));
  element("print").addEventListener("click", () => window.print());
  window.addEventListener("beforeprint", buildSheet);
  window.addEventListener("resize", () => {
    clearTimeout(page.fitting);
    page.fitting = setTimeout(fitPicture, 300);
  });
  window.addEventListener("afterprint", () => element("sheet").replaceChildren());
  element("text").addEventListener("input", () => {
    page.droppedBytes = null;
    page.droppedMelody = null;
    element("opened").textContent = "";
  });
  element("file").addEventListener("change", () => {
    if (element("file").files.length > 0) {
      takeFile(element("file").files[0]);
    }
  });
  element("text").addEventListener("dragover", (event) => event.preventDefault());
  element("text").addEventListener("drop", (event) => {
    event.preventDefault();
    if (event.dataTransfer.files.length > 0) {
      takeFile(event.dataTransfer.files[0]);
    }
  });
}

prepare();
