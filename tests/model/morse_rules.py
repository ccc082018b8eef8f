"""The rules of the conversion as the test scripts know them: written down
here from the rules, apart from the program's own tables, so that a wrong
entry there shows. The same rules as tests/model/morse_rules.h, and beside
them the alphabets and the notations of the key."""

import re

# International Morse Code: the letters A to Z, then the digits 0 to 9.
CODED_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
MORSE_CODES = [
    ".-", "-...", "-.-.", "-..", ".", "..-.", "--.", "....", "..", ".---", "-.-", ".-..", "--",
    "-.", "---", ".--.", "--.-", ".-.", "...", "-", "..-", "...-", ".--", "-..-", "-.--", "--..",
    "-----", ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----."]
MORSE = dict(zip(CODED_CHARACTERS, MORSE_CODES))

# The note letters of a dot and of a dash, from the lowest pitch up.
DOT_NOTES = "defgahklmn"
DASH_NOTES = DOT_NOTES.upper()


class NoteGenerator:
    """The note generator: its state starts at 0 on every run and steps as
    state * 134775813 + 1 (modulo 2^32); a draw takes one step and scales
    the new state to the ten notes."""

    def __init__(self):
        self.state = 0

    def note(self, sign):
        """The note letter of a dot (".") or a dash ("-"), at the next draw."""
        self.state = (self.state * 134775813 + 1) & 0xFFFFFFFF
        draw = (self.state * 10) >> 32
        return (DASH_NOTES if sign == "-" else DOT_NOTES)[draw]

# Beside the letters and digits: the signs of ITU-R M.1677-1, then the usual
# ones outside it.
ITU_SIGNS = {
    ".": ".-.-.-", ",": "--..--", ":": "---...", "?": "..--..", "'": ".----.", "-": "-....-",
    "/": "-..-.", "(": "-.--.", ")": "-.--.-", '"': ".-..-.", "=": "-...-", "+": ".-.-.",
    "@": ".--.-.", "!": "-.-.--", "&": ".-...", ";": "-.-.-.", "_": "..--.-", "$": "...-..-"}
# The prosigns, each one letter, written in the text between angle brackets.
PROSIGNS = {
    "<AA>": ".-.-", "<AR>": ".-.-.", "<AS>": ".-...", "<BK>": "-...-.-", "<BT>": "-...-",
    "<CL>": "-.-..-..", "<CT>": "-.-.-", "<DO>": "-..---", "<HH>": "........", "<KN>": "-.--.",
    "<SK>": "...-.-", "<SN>": "...-.", "<SOS>": "...---..."}
# The Czech alphabet's one more letter.
CZECH_CH = "----"
ALPHABETS = ("basic", "itu", "czech")
NOTATIONS = ("slashes", "spaces", "lines")


def word_tokens(word, alphabet="basic"):
    """The tokens of one word of the text as the key shows them: a code, a
    character passed through, or "" for a full stop of the basic alphabet,
    which marks a sentence's end."""
    tokens = []
    at = 0
    while at < len(word):
        rest = word[at:]
        close = rest.find(">")
        if alphabet != "basic" and rest.startswith("<") and rest[:close + 1].upper() in PROSIGNS:
            tokens.append(PROSIGNS[rest[:close + 1].upper()])
            at += close + 1
            continue
        if alphabet == "czech" and rest[:2].upper() == "CH":
            tokens.append(CZECH_CH)
            at += 2
            continue
        character = word[at]
        if character.upper() in MORSE:
            tokens.append(MORSE[character.upper()])
        elif alphabet != "basic" and character in ITU_SIGNS:
            tokens.append(ITU_SIGNS[character])
        elif alphabet == "basic" and character == ".":
            tokens.append("")
        else:
            tokens.append(character)
        at += 1
    return tokens


def key_of(text, notation="slashes", alphabet="basic"):
    """The key of a text of words apart by blanks and lines apart by LF. In
    slashes: each token and its "/", one more "/" after each word, so that a
    full stop of the basic alphabet at a word's end makes three in a row, a
    sentence mark. In spaces: letters apart by a blank, words by " / ", a
    line break of the text a line break; in lines: one letter a line, a
    blank line between words. In those two each "/" past a word's end is one
    more word's end standing alone: " / " (" /" at a line's end), a blank
    line."""
    lines = ["".join("".join(token + "/" for token in word_tokens(word, alphabet)) + "/"
                     for word in line.split()) for line in text.split("\n")]
    lines = [line for line in lines if line]
    if notation == "slashes":
        return "\n".join(lines) + "\n"
    # Each line as its letters, each with the count of "/" after it.
    letters = [[(match.group(1), len(match.group(2)))
                for match in re.finditer(r"([^/]*)(/+)", line)] for line in lines]
    key = ""
    for number, line in enumerate(letters):
        for position, (letter, slashes) in enumerate(line):
            last_of_line = position + 1 == len(line)
            if letter:
                key += letter + ("\n" if notation == "lines" else "")
            if notation == "lines":
                if not last_of_line or slashes > 2 or number + 1 < len(letters):
                    key += "\n" * (slashes - 1) if slashes > 1 else ""
            elif last_of_line:
                key += " /" * (slashes - 1) if slashes > 2 else ""
                key += "\n" if number + 1 < len(letters) else ""
            else:
                key += " " if slashes == 1 else " / " + "/ " * (slashes - 2)
    return key + ("\n" if notation == "spaces" else "")
