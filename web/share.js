// The share link: the text and the options, deflated, after the link's #,
// which the browser sends to no server. A link opened is anyone's data: it
// goes into the form as values, and a link that does not hold exactly the
// form's fields, each of a value that the form takes, is refused whole.
"use strict";

Object.assign(WORDS.en, {
  copyLink: "Copy link",
  linkCopied: "The link is copied: the text and the options are after its #, which is sent to no server.",
  linkShown: "The browser did not let the page copy: here is the link, selected, to copy.",
  linkTooLong: "This text is too long for a link ({limit} characters at the most): send its files.",
  linkUnread: "This link's text could not be read: the link is broken or not this page's.",
});
Object.assign(WORDS.cs, {
  copyLink: "Zkopírovat odkaz",
  linkCopied: "Odkaz je zkopírován: text a volby jsou za jeho #, který se žádnému serveru neposílá.",
  linkShown: "Prohlížeč kopírování nedovolil: tady je odkaz, vybraný ke zkopírování.",
  linkTooLong: "Tento text je na odkaz příliš dlouhý (nejvýš {limit} znaků): pošlete jeho soubory.",
  linkUnread: "Text odkazu nelze přečíst: odkaz je poškozený, nebo není z této stránky.",
});

// Links longer than this do not survive every browser and mail program.
const LONGEST_LINK = 8000;
const CHOICES = ["notation", "alphabet", "instrument"];
const FIELDS = ["direction", "tempo", "text", "title"].concat(CHOICES).sort();

const share = { state: null };

function formState() {
  const state = { direction: document.querySelector("input[name=direction]:checked").value,
                  tempo: Number(element("tempo").value), text: element("text").value,
                  title: element("title").value };
  for (const id of CHOICES) {
    state[id] = element(id).value;
  }
  return state;
}

function validState(state) {
  const tempo = element("tempo");
  return typeof state === "object" && state !== null && !Array.isArray(state)
    && Object.keys(state).sort().join() === FIELDS.join()
    && ["notes", "text"].includes(state.direction)
    && Number.isInteger(state.tempo) && state.tempo >= Number(tempo.min)
    && state.tempo <= Number(tempo.max)
    && typeof state.text === "string" && typeof state.title === "string"
    && CHOICES.every((id) => [...element(id).options].some((option) => option.value === state[id]));
}

function streamed(bytes, transform) {
  return new Response(new Blob([bytes]).stream().pipeThrough(transform)).arrayBuffer();
}

// What a link holds is what was converted, whatever the form has since; a
// melody file opened is not text, and has no link.
function remember() {
  share.state = page.droppedMelody === null ? formState() : null;
  element("share").hidden = share.state === null;
  element("shared").textContent = "";
  element("share-link").hidden = true;
}

function tooLong() {
  return WORDS[page.language].linkTooLong.replace("{limit}", String(LONGEST_LINK));
}

async function copyLink() {
  const packed = new Uint8Array(await streamed(new TextEncoder().encode(JSON.stringify(share.state)),
                                               new CompressionStream("deflate-raw")));
  const link = location.href.split("#")[0] + "#";
  const box = element("share-link");
  box.hidden = true;
  let line = tooLong();
  if (link.length + Math.ceil(packed.length * 4 / 3) <= LONGEST_LINK) {
    box.value = link + btoa(String.fromCharCode(...packed)).replace(/\+/g, "-").replace(/\//g, "_")
      .replace(/=+$/, "");
    try {
      await navigator.clipboard.writeText(box.value);
      line = WORDS[page.language].linkCopied;
    } catch {
      box.hidden = false;
      box.select();
      line = WORDS[page.language].linkShown;
    }
  }
  element("shared").textContent = line;
}

async function openLink() {
  const fragment = location.hash.slice(1);
  if (fragment === "") {
    return;
  }
  let state = null;
  try {
    if (/^[\w-]+$/.test(fragment) && location.href.length <= LONGEST_LINK) {
      const packed = Uint8Array.from(atob(fragment.replace(/-/g, "+").replace(/_/g, "/")),
                                     (letter) => letter.charCodeAt(0));
      state = JSON.parse(new TextDecoder("utf-8", { fatal: true })
        .decode(await streamed(packed, new DecompressionStream("deflate-raw"))));
    }
  } catch {
    state = null;
  }
  if (!validState(state)) {
    clearResult();
    showFailure(location.href.length > LONGEST_LINK ? tooLong() : WORDS[page.language].linkUnread);
    return;
  }
  clearText();
  document.querySelector(`input[name=direction][value=${state.direction}]`).checked = true;
  for (const id of FIELDS.filter((field) => field !== "direction")) {
    element(id).value = state[id];
  }
  if (element("convert").disabled) {
    cancel();
  }
  remember();
  convert();
}

showLanguage();
element("form").addEventListener("submit", remember);
element("share").addEventListener("click", copyLink);
window.addEventListener("hashchange", openLink);
openLink();
