// The core's failures in the page's words: the core gives a failure's kind
// by its number and its English words, with its values and its place; the
// page names the input as the user gave it, the text or the opened file,
// never the name of its own file in the core.
"use strict";

const FAILURE_WORDS = {
  en: {
    text: "the text",
    recording: "the recording",
    line: "line ",
    bar: "bar ",
    note: ", note ",
    values: { slashes: "\"/\" after each letter", spaces: "letters apart by a blank",
              lines: "one letter a line" },
    // Where the page says it otherwise than the command line.
    kinds: {
      "the Morse is written in %1 and in %2: give --notation=%1 or --notation=%2":
        "the Morse can be read in two notations: %1, or %2",
      "the Morse is written in %1, in %2 and in %3: give --notation=%1, --notation=%2 or --notation=%3":
        "the Morse can be read in three notations: %1, %2, or %3",
    },
  },
  cs: {
    text: "text",
    recording: "nahrávka",
    line: "řádek ",
    bar: "takt ",
    note: ", nota ",
    values: { slashes: "„/“ za každým písmenem", spaces: "písmena oddělená mezerou",
              lines: "písmeno na řádek" },
    // By number, in the order of the core's kinds (channels/failure_kinds.h).
    kinds: [
      "", "%1", "Došla paměť.", "Soubor nebo složka neexistuje", "Není složka", "Přístup odepřen",
      "Je to složka", "používá ho jiný program", "Na zařízení nezbylo místo",
      "Soubor je příliš velký", "Souborový systém je jen pro čtení", "Neplatný název souboru",
      "Příliš mnoho otevřených souborů", "Chyba vstupu/výstupu", "je zavřený", "systémová chyba %1",
      "výstupy jsou na místě, ale starou kopii %4 se nepodařilo odstranit: %R",
      "výstupy jsou na místě, ale jejich složku se nepodařilo zapsat na disk: %R",
      "není obyčejný soubor", "je týž soubor jako standardní výstup",
      "je týž soubor jako standardní chybový výstup", "je týž soubor jako vstup",
      "je týž soubor jako výstup", "je týž soubor jako výstup volby --%1", "neznámá volba %1",
      "volba %1 je nejednoznačná", "volba %1 nebere žádnou hodnotu", "volba %1 potřebuje hodnotu",
      "volba %1 bere celé číslo od %2 do %3, ne %4", "volba %1 bere jednu z hodnot %2, ne %3",
      "--to-notes a --to-text nelze zadat zároveň", "volba %1 potřebuje --to-notes nebo --to-text",
      "volba %1 patří k %2, ne k %3", "prázdný název souboru u %1",
      "volba %1 potřebuje soubor: „-“ berou jen --input a --output", "nečekaný argument %1",
      "slovo o více než 48 znacích", "písmeno morseovky o více než 9 tečkách a čárkách",
      "slovo morseovky o více než 48 písmenech",
      "písmeno morseovky o více než 9 tečkách a čárkách (kód každého písmene musí končit „/“ a každé slovo ještě jedním „/“)",
      "morseovka končí uprostřed písmene (kód každého písmene musí končit „/“ a každé slovo ještě jedním „/“)",
      "morseovka končí uprostřed písmene (chybí za ním „/“)",
      "morseovka se dá číst dvojím zápisem: %1, nebo %2",
      "morseovka se dá číst trojím zápisem: %1, %2, nebo %3",
      "--check čte soubor MIDI nebo partituru MusicXML, ne morseovku v textu",
      "žádná nota tam, kde text dává %1", "%1 tam, kde text nedává žádnou notu",
      "%1 tam, kde text dává %2", "soubor s melodií smí mít nejvýš %1 MiB",
      "nahrávka smí mít nejvýš %1 MiB", "melodie má víc než %1 taktů",
      "melodie neukazuje takty ani nádech za každým písmenem: její písmena nelze od sebe rozeznat",
      "písmeno o více než 9 notách", "slovo o více než 48 písmenech",
      "noty nahrávky mají všechny stejnou délku: tečky nelze rozeznat od čárek",
      "soubor MIDI je větší než %1 MiB", "soubor není soubor MIDI: nezačíná MThd",
      "hlavička souboru MIDI je kratší než 6 bajtů",
      "soubor MIDI je formátu 2, jehož stopy jsou samostatné sekvence",
      "soubor MIDI je neznámého formátu",
      "soubor MIDI měří čas ve snímcích SMPTE, ne ve čtvrťových notách",
      "soubor MIDI má 0 tiků na čtvrťovou notu", "soubor MIDI končí uprostřed bloku",
      "soubor MIDI končí uprostřed bloku stopy", "stopa souboru MIDI končí uprostřed události",
      "delta čas v souboru MIDI má víc než 4 bajty", "délka v souboru MIDI má víc než 4 bajty",
      "stopa souboru MIDI trvá přes 2^40 tiků",
      "stopa souboru MIDI obsahuje systémovou zprávu, kterou žádný soubor neobsahuje",
      "událost souboru MIDI nemá stavový bajt a žádný před ní nebyl",
      "událost souboru MIDI má datový bajt nad 127",
      "taktové označení v souboru MIDI je kratší než 2 bajty",
      "taktové označení v souboru MIDI nemá žádné doby",
      "taktové označení v souboru MIDI dává takty o necelém počtu tiků",
      "soubor MIDI má víc taktů, než soubor jeho velikosti může mít",
      "soubor WAV je větší než %1 MiB", "soubor není soubor WAV: nezačíná RIFF a WAVE",
      "blok fmt souboru WAV je kratší než 16 bajtů",
      "rozšířený blok fmt souboru WAV je kratší než 40 bajtů",
      "rozšířený formát souboru WAV není PCM ani plovoucí čárka",
      "vzorky souboru WAV jsou formátu %1, ne PCM (1) ani plovoucí čárka (3)",
      "vzorky souboru WAV jsou %1bitové: v plovoucí čárce se čtou jen 32bitové",
      "vzorky souboru WAV jsou %1bitové: PCM se čte 8, 16, 24 nebo 32bitové",
      "počet kanálů souboru WAV je %1: čte se 1 až %2",
      "nahrávka má vzorkovací frekvenci %1 Hz: čte se %2 až %3 Hz",
      "bloky souboru WAV o %1 bajtech neobsahují po jednom vzorku každého kanálu",
      "blok data souboru WAV končí až za koncem souboru",
      "blok souboru WAV končí až za koncem souboru",
      "blok data souboru WAV je před jeho blokem fmt", "soubor WAV nemá blok data",
      "soubor WAV nemá blok fmt", "partitura je větší než %1 MiB",
      "partitura je zapsaná po taktech (timewise): čtou se jen partitury MusicXML po partech (partwise)",
      "soubor není partitura MusicXML po partech (partwise)", "partitura nemá žádný part",
      "prvek divisions partitury na řádku %N není celé číslo od 1 do 1048576",
      "prvek divisions partitury na řádku %N mění jednotku za společnou míru 1048576 tiků na čtvrťovou notu",
      "prvek %1 partitury na řádku %N nemá délku (duration)",
      "výška (pitch) partitury na řádku %N má step, který není písmeno od A do G",
      "výška (pitch) partitury na řádku %N má alter, které není počet půltónů",
      "výška (pitch) partitury na řádku %N má octave, které není číslo od 0 do 9",
      "výšce (pitch) partitury na řádku %N chybí step nebo octave",
      "výška (pitch) partitury na řádku %N leží mimo klávesy MIDI",
      "délka (duration) partitury na řádku %N není celé číslo",
      "délka (duration) partitury na řádku %N stojí před prvkem divisions",
      "délka (duration) partitury na řádku %N je delší než 1024 čtvrťových not",
      "XML partitury je poškozené na řádku %N: %R",
      "kontejner komprimované partitury je poškozený na řádku %N: %R",
      "XML partitury je v UTF-16: čte se jen UTF-8",
      "kontejner komprimované partitury je v UTF-16: čte se jen UTF-8",
      "XML partitury je v kódování %1: čte se jen UTF-8",
      "kontejner komprimované partitury je v kódování %1: čte se jen UTF-8",
      "končí uvnitř %1", "neobsahuje žádný prvek", "deklarace mimo DOCTYPE",
      "deklarace XML je poškozená", "„<“, kterým nezačíná žádná značka", "druhý kořenový prvek",
      "značka %1 nekončí", "značka %1 je poškozená", "značka %1 má dva atributy %2",
      "značka %1 má víc než 64 atributů", "značka %1 má v hodnotě „<“",
      "prvky vnořené hlouběji než 64", "koncová značka je poškozená",
      "koncová značka </%1> neukončuje žádný prvek", "koncová značka </%1> ukončuje %2",
      "DOCTYPE, který není před kořenovým prvkem", "DOCTYPE s vlastními deklaracemi, které se nečtou",
      "DOCTYPE nekončí", "text za kořenovým prvkem", "text před kořenovým prvkem",
      "komentář, který nekončí", "„<?“, kterým nezačíná žádná instrukce zpracování",
      "deklarace XML, která není na začátku", "instrukce zpracování, která nekončí",
      "CDATA mimo kořenový prvek", "sekce CDATA, která nekončí",
      "řídicí znak, který XML nepovoluje", "„&“, kterým nezačíná žádný odkaz",
      "odkaz na znak bez číslic", "odkaz na znak s nepatřičným znakem",
      "odkaz na znak za U+10FFFF", "odkaz na znak, který XML nepovoluje",
      "entita &%1; není žádná z pěti vlastních entit XML",
      "toto sestavení nečte komprimované MusicXML (.mxl): nejprve ho rozbalte",
      "komprimovaná partitura není archiv zip",
      "komprimovaná partitura je archiv zip64, který se nečte",
      "komprimovaná partitura je rozdělená na více disků",
      "komprimovaná partitura má adresář mimo soubor",
      "komprimovaná partitura má poškozený adresář",
      "komprimovaná partitura má zašifrované položky, které se nečtou",
      "komprimovaná partitura má položku mimo soubor",
      "komprimovaná partitura má poškozenou položku", "komprimovaná partitura je poškozená",
      "komprimovaná partitura má položku zabalenou metodou %1: čtou se jen uložené a metodou deflate zabalené položky",
      "komprimovaná partitura neobsahuje META-INF/container.xml",
      "komprimované partituře chybí partitura, kterou uvádí její kontejner",
      "kontejner komprimované partitury neuvádí žádnou partituru",
      "partitura v komprimovaném souboru je větší než %1 MiB",
      "partitura v komprimovaném souboru je větší než %1 bajtů",
      "melodie je na soubor WAV příliš dlouhá", "obrázek je na SVG příliš vysoký",
      "melodie je na stopu MIDI příliš dlouhá", "chybí glyfy textového písma",
      "not je na dokument PDF příliš mnoho",
    ],
  },
};

// The words of a kind, by its number and the core's English words, in
// `language`; undefined where the page has none.
function failureWords(kind, english, language) {
  const table = FAILURE_WORDS[language].kinds;
  return language === "en" ? table[english] || english : table[kind];
}

// The failure of a run, as the core gives it, as one line in the page's
// language; the input named as the user gave it: `opened`, the opened
// file's name, or else the text box.
function failureLine(failure, language, opened) {
  const words = FAILURE_WORDS[language];
  const number = failure.number.replace(".", language === "cs" ? "," : ".");
  const fill = (text, inner) => text.replace(/%([1-4NR])/g, (_, mark) => {
    const value = failure.values[mark - 1] || "";
    return mark === "N" ? number : mark === "R" ? inner : words.values[value] || value;
  });
  const reason = fill(failureWords(failure.kind, failure.words, language), "");
  const frame = failure.frame ? failureWords(failure.frame, failure.frameWords, language) : "";
  const line = frame ? fill(frame, reason) : reason;
  const placed = failure.place !== "" && !(failure.frameWords + failure.words).includes("%N");
  const place = placed ? (words[failure.place] || "") + number +
    (failure.note ? words.note + failure.note : "") : "";
  const name = failure.name === "vstup.txt" ? opened || words.text : failure.name;
  const where = [name, place].filter((part) => part !== "").join(", ");
  return where === "" ? line : where + ": " + line;
}

// The failure of one of the page's runs in the page's language, named or
// not; the run's own line where the core gave no failure. Bytes that no
// file gave are the microphone's recording.
function shownFailure(answer, named = true) {
  if (!answer.failure) {
    return answer.stderr.trim();
  }
  const failure = named ? answer.failure : Object.assign({}, answer.failure, { name: "" });
  const opened = page.droppedBytes ? page.openedName || FAILURE_WORDS[page.language].recording
    : null;
  return failureLine(failure, page.language, opened);
}
