// The core's failures in the page's words: the core gives a failure's kind
// by its number and its English words, with its values and its place; the
// page names the input as the user gave it, the text or the opened file,
// never the name of its own file in the core.
"use strict";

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
