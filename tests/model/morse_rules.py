"""The rules of the conversion as the test scripts know them: written down
here from the rules, apart from the program's own tables, so that a wrong
entry there shows. The same rules as tests/model/morse_rules.h."""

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
