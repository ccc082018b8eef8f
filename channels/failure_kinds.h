/*
 * Holds a failure as data, worded only when its text is asked for. One macro list is expanded into
 * the enumeration, the array of kinds and the words that WordsOf walks through, so a kind's name,
 * number and words stay in step. A Failure joins a kind with its values, a place in the input and
 * perhaps a frame, a second kind whose sentence goes around the first. Text() reads the four
 * together: it fills the values and the place into the words, and puts the result into the frame's
 * words if there is a frame.
 */
#pragma once

// Every failure that a run with a direction reports, one kind each, with
// its words on the command line. A kind's words take its values as %1 to
// %4 and the place's number as %N; a frame's take the words of the kind
// that it holds as %R, and its own value as %4, beside the kind's. Words without %N follow the
// place, "line 3: ". The web page words each kind in its own languages, from these words.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// A line's position here is the kind's number and also the number of NUL bytes that WordsOf steps
// over, so a line inserted or moved renumbers the kinds after it. The words must be string
// literals, since an expansion joins a NUL to them, and must hold no NUL themselves, which would
// shift the words of each later kind. Marks may stand in any order and more than once:
// TwoNotations shows each of its two values twice. A literal percent sign must not come right
// before 1 to 4, N or R, or it is taken for a mark.
#define MORSENOTES_FAILURES(X)                                                                     \
  X(None, "")                                                                                      \
  X(Other, "%1")                                                                                   \
  X(OutOfMemory, "Out of memory.")                                                                 \
  X(NoSuchFile, "No such file or folder")                                                          \
  X(NotAFolder, "Not a folder")                                                                    \
  X(PermissionDenied, "Permission denied")                                                         \
  X(IsAFolder, "Is a folder")                                                                      \
  X(InUse, "is in use by another program")                                                         \
  X(NoSpace, "No space left on the device")                                                        \
  X(FileTooLarge, "File too large")                                                                \
  X(ReadOnlyFileSystem, "Read-only file system")                                                   \
  X(InvalidName, "Invalid file name")                                                              \
  X(TooManyFilesOpen, "Too many open files")                                                       \
  X(InputOutput, "Input/output error")                                                             \
  X(StreamClosed, "is closed")                                                                     \
  X(SystemError, "system error %1")                                                                \
  X(OldCopyKept, "the outputs are in place, but the old copy %4 could not be removed: %R")         \
  X(FolderNotFlushed, "the outputs are in place, but their folder could not be flushed: %R")       \
  X(NotRegular, "not a regular file")                                                              \
  X(SameAsStandardOutput, "is the same file as standard output")                                   \
  X(SameAsStandardError, "is the same file as standard error")                                     \
  X(SameAsInput, "is the same file as the input")                                                  \
  X(SameAsOutput, "is the same file as the output")                                                \
  X(SameAsOption, "is the same file as --%1's")                                                    \
  X(UnknownOption, "unknown option %1")                                                            \
  X(AmbiguousOption, "option %1 is ambiguous")                                                     \
  X(OptionTakesNoValue, "option %1 takes no value")                                                \
  X(OptionNeedsValue, "option %1 needs a value")                                                   \
  X(OptionNumber, "option %1 takes a whole number from %2 to %3, not %4")                          \
  X(OptionChoice, "option %1 takes %2, not %3")                                                    \
  X(BothDirections, "--to-notes and --to-text cannot be given together")                           \
  X(OptionNeedsDirection, "option %1 needs --to-notes or --to-text")                               \
  X(OptionOtherDirection, "option %1 goes with %2, not with %3")                                   \
  X(EmptyName, "empty file name for %1")                                                           \
  X(OptionNeedsFile, "option %1 needs a file: only --input and --output take \"-\"")               \
  X(UnexpectedArgument, "unexpected argument %1")                                                  \
  X(TextWordTooLong, "a word of more than 48 characters")                                          \
  X(MorseLetterTooLong, "a Morse letter of more than 9 signs")                                     \
  X(MorseWordTooLong, "a Morse word of more than 48 letters")                                      \
  X(SpacedMorseLetterTooLong, "a Morse letter of more than 9 signs (each letter's code must end "  \
                              "with \"/\", each word with one more \"/\")")                        \
  X(EndsInsideSpacedLetter, "the Morse ends inside a letter (each letter's code must end with "    \
                            "\"/\", each word with one more \"/\")")                               \
  X(EndsInsideLetter, "the Morse ends inside a letter (no \"/\" after it)")                        \
  X(TwoNotations, "the Morse is written in %1 and in %2: give --notation=%1 or --notation=%2")     \
  X(ThreeNotations, "the Morse is written in %1, in %2 and in %3: give --notation=%1, "            \
                    "--notation=%2 or --notation=%3")                                              \
  X(CheckNeedsMelody, "--check reads a MIDI file or a MusicXML score, not Morse text")             \
  X(CheckNoNote, "no note where the text gives %1")                                                \
  X(CheckExtraNote, "%1 where the text gives no note")                                             \
  X(CheckOtherNote, "%1 where the text gives %2")                                                  \
  X(MelodyFileTooLarge, "a melody file may hold at most %1 MiB")                                   \
  X(RecordingTooLarge, "a recording may hold at most %1 MiB")                                      \
  X(TooManyBars, "the melody has more than %1 bars")                                               \
  X(NoBarsNorBreaths, "the melody shows neither bars nor a breath after each letter: its "         \
                      "letters cannot be told apart")                                              \
  X(LetterTooManyNotes, "a letter of more than 9 notes")                                           \
  X(WordTooManyLetters, "a word of more than 48 letters")                                          \
  X(OneNoteLength, "the notes of the recording all have one length: its dots cannot be told "      \
                   "from its dashes")                                                              \
  X(MidiTooLarge, "the MIDI file is larger than %1 MiB")                                           \
  X(NoMidi, "the file is no MIDI file: it does not start with MThd")                               \
  X(MidiHeaderShort, "the MIDI file's header chunk is shorter than 6 bytes")                       \
  X(MidiFormat2, "the MIDI file is of format 2, whose tracks are sequences of their own")          \
  X(MidiUnknownFormat, "the MIDI file is of an unknown format")                                    \
  X(MidiSmpte, "the MIDI file counts its time in SMPTE frames, not in quarter notes")              \
  X(MidiNoTicks, "the MIDI file has 0 ticks a quarter note")                                       \
  X(MidiEndsInChunk, "the MIDI file ends inside a chunk")                                          \
  X(MidiEndsInTrackChunk, "the MIDI file ends inside a track chunk")                               \
  X(MidiEndsInEvent, "a track of the MIDI file ends inside an event")                              \
  X(MidiLongDelta, "a delta time of the MIDI file has more than 4 bytes")                          \
  X(MidiLongLength, "a length in the MIDI file has more than 4 bytes")                             \
  X(MidiTrackTooLong, "a track of the MIDI file lasts past 2^40 ticks")                            \
  X(MidiSystemMessage, "a track of the MIDI file holds a system message, which no file holds")     \
  X(MidiNoStatus, "an event of the MIDI file has no status byte, and none came before it")         \
  X(MidiDataByte, "an event of the MIDI file has a data byte above 127")                           \
  X(MidiShortTimeSignature, "a time signature of the MIDI file is shorter than 2 bytes")           \
  X(MidiNoBeats, "a time signature of the MIDI file has no beats")                                 \
  X(MidiUnevenBars, "a time signature of the MIDI file gives bars of no whole number of ticks")    \
  X(MidiTooManyBars, "the MIDI file has more bars than a file of its size may")                    \
  X(WavTooLarge, "the WAV file is larger than %1 MiB")                                             \
  X(NoWav, "the file is no WAV file: it does not start with RIFF and WAVE")                        \
  X(WavShortFormat, "the WAV file's fmt chunk is shorter than 16 bytes")                           \
  X(WavShortExtensible, "the WAV file's extensible fmt chunk is shorter than 40 bytes")            \
  X(WavExtensibleFormat, "the WAV file's extensible format is neither PCM nor floating point")     \
  X(WavSampleFormat, "the WAV file's samples are of format %1, neither PCM (1) nor floating "      \
                     "point (3)")                                                                  \
  X(WavFloatBits, "the WAV file's samples have %1 bits: floating-point ones are read of 32")       \
  X(WavPcmBits, "the WAV file's samples have %1 bits: PCM ones are read of 8, 16, 24 or 32")       \
  X(WavChannels, "the WAV file has %1 channels: it is read of 1 to %2")                            \
  X(WavRate, "the recording has %1 samples a second: it is read at %2 to %3")                      \
  X(WavBlocks, "the WAV file's blocks of %1 bytes do not hold one sample of each channel")         \
  X(WavDataPastEnd, "the WAV file's data chunk ends past the end of the file")                     \
  X(WavChunkPastEnd, "a chunk of the WAV file ends past the end of the file")                      \
  X(WavDataBeforeFormat, "the WAV file's data chunk comes before its fmt chunk")                   \
  X(WavNoData, "the WAV file has no data chunk")                                                   \
  X(WavNoFormat, "the WAV file has no fmt chunk")                                                  \
  X(ScoreTooLarge, "the score is larger than %1 MiB")                                              \
  X(ScoreTimewise, "the score is timewise: only partwise MusicXML scores are read")                \
  X(NoPartwiseScore, "the file is no partwise MusicXML score")                                     \
  X(ScoreNoPart, "the score holds no part")                                                        \
  X(ScoreDivisions, "the score's divisions at line %N are no whole number from 1 to 1048576")      \
  X(ScoreDivisionsChange, "the score's divisions at line %N change past a common unit of "         \
                          "1048576 ticks a quarter")                                               \
  X(ScoreNoDuration, "the score's %1 at line %N has no duration")                                  \
  X(ScoreStep, "the score's pitch at line %N has a step that is no letter from A to G")            \
  X(ScoreAlter, "the score's pitch at line %N has an alter that is no number of semitones")        \
  X(ScoreOctave, "the score's pitch at line %N has an octave that is no number from 0 to 9")       \
  X(ScoreNoStep, "the score's pitch at line %N has no step or no octave")                          \
  X(ScorePastKeys, "the score's pitch at line %N is past the MIDI keys")                           \
  X(ScoreDurationNumber, "the score's duration at line %N is no whole number")                     \
  X(ScoreDurationEarly, "the score's duration at line %N comes before the divisions")              \
  X(ScoreDurationLong, "the score's duration at line %N is longer than 1024 quarter notes")        \
  X(InScoreXml, "the score's XML is broken at line %N: %R")                                        \
  X(InContainerXml, "the compressed score's container is broken at line %N: %R")                   \
  X(ScoreXmlUtf16, "the score's XML is in UTF-16: only UTF-8 is read")                             \
  X(ContainerXmlUtf16, "the compressed score's container is in UTF-16: only UTF-8 is read")        \
  X(ScoreXmlEncoding, "the score's XML is in %1: only UTF-8 is read")                              \
  X(ContainerXmlEncoding, "the compressed score's container is in %1: only UTF-8 is read")         \
  X(XmlEndsInside, "it ends inside %1")                                                            \
  X(XmlNoElement, "it holds no element")                                                           \
  X(XmlStrayDeclaration, "a declaration outside a DOCTYPE")                                        \
  X(XmlBrokenDeclaration, "the XML declaration is broken")                                         \
  X(XmlStrayAngle, "a \"<\" that starts no tag")                                                   \
  X(XmlSecondRoot, "a second root element")                                                        \
  X(XmlTagNotEnded, "the tag %1 does not end")                                                     \
  X(XmlTagBroken, "the tag %1 is broken")                                                          \
  X(XmlTwoAttributes, "the tag %1 has two attributes %2")                                          \
  X(XmlManyAttributes, "the tag %1 has more than 64 attributes")                                   \
  X(XmlAngleInValue, "the tag %1 has a \"<\" in a value")                                          \
  X(XmlTooDeep, "elements nested deeper than 64")                                                  \
  X(XmlEndTagBroken, "an end tag is broken")                                                       \
  X(XmlEndTagAlone, "the end tag </%1> ends no element")                                           \
  X(XmlEndTagOther, "the end tag </%1> ends %2")                                                   \
  X(XmlLateDoctype, "a DOCTYPE that is not before the root element")                               \
  X(XmlDoctypeDeclarations, "a DOCTYPE with declarations of its own, which are not read")          \
  X(XmlDoctypeNotEnded, "the DOCTYPE does not end")                                                \
  X(XmlTextAfterRoot, "text after the root element")                                               \
  X(XmlTextBeforeRoot, "text before the root element")                                             \
  X(XmlCommentNotEnded, "a comment that does not end")                                             \
  X(XmlStrayQuestion, "a \"<?\" that starts no processing instruction")                            \
  X(XmlLateDeclaration, "an XML declaration that is not at the start")                             \
  X(XmlInstructionNotEnded, "a processing instruction that does not end")                          \
  X(XmlCdataOutside, "CDATA outside the root element")                                             \
  X(XmlCdataNotEnded, "a CDATA section that does not end")                                         \
  X(XmlControl, "a control character, which XML does not allow")                                   \
  X(XmlStrayAmpersand, "an \"&\" that starts no reference")                                        \
  X(XmlReferenceNoDigits, "a character reference without digits")                                  \
  X(XmlReferenceStray, "a character reference with a stray character")                             \
  X(XmlReferencePast, "a character reference past U+10FFFF")                                       \
  X(XmlReferenceNotAllowed, "a character reference to a character that XML does not allow")        \
  X(XmlUnknownEntity, "the entity &%1; is none of XML's own five")                                 \
  X(MxlUnread, "this build reads no compressed MusicXML (.mxl): unpack it first")                  \
  X(ZipNone, "the compressed score is no zip archive")                                             \
  X(Zip64, "the compressed score is a zip64 archive, which is not read")                           \
  X(ZipSplit, "the compressed score is split across disks")                                        \
  X(ZipDirectoryOut, "the compressed score has its directory out of the file")                     \
  X(ZipBrokenDirectory, "the compressed score has a broken directory")                             \
  X(ZipEncrypted, "the compressed score has encrypted entries, which are not read")                \
  X(ZipEntryOut, "the compressed score has an entry out of the file")                              \
  X(ZipBrokenEntry, "the compressed score has a broken entry")                                     \
  X(ZipDamaged, "the compressed score is damaged")                                                 \
  X(ZipMethod, "the compressed score has an entry packed by method %1: only stored and deflated "  \
               "entries are read")                                                                 \
  X(ZipNoContainer, "the compressed score holds no META-INF/container.xml")                        \
  X(ZipNoScoreEntry, "the compressed score lacks the score that its container names")              \
  X(ContainerNamesNoScore, "the compressed score's container names no score")                      \
  X(InflatedTooLarge, "the score in the compressed file is larger than %1 MiB")                    \
  X(InflatedTooLargeBytes, "the score in the compressed file is larger than %1 bytes")             \
  X(WavTooLong, "the melody is too long for a WAV file")                                           \
  X(SvgTooTall, "the picture is too tall for an SVG")                                              \
  X(MidiTrackTooLongToWrite, "the melody is too long for a MIDI track")                            \
  X(TextFontMissing, "the glyphs of the text font are missing")                                    \
  X(PdfTooManyNotes, "the notes are too many for a PDF document")

// One byte holds the kind, so the list can grow to 256 entries; an enumerator past 255 does not
// compile. The numbers run on from None, 0, to Other, 1, and OutOfMemory, 2, and WordsOf relies on
// there being no gap. A number turned into a kind by a cast must be below FailKindCount, or
// WordsOf walks past the end of its text.
enum class Fault : std::uint8_t {
// Only the name is used here and the words are dropped. The macro is undefined right after the
// list, so that the next expansion can give it another meaning.
#define MORSENOTES_KIND(name, words) name,
  MORSENOTES_FAILURES(MORSENOTES_KIND)
#undef MORSENOTES_KIND
};

// Where in the input a failure lies: a line or a bar from 1, or a time in
// a recording, in tenths of a second; and a note of that bar, from 1.
struct FailurePlace {
  // PlaceText puts a word before the number for Line and Bar, and none for the other two, as a
  // time shows by its form what it is. A further kind would also appear without a word until
  // PlaceText names it.
  enum class Kind : std::uint8_t { None, Line, Bar, Time };
  FailurePlace() = default;
  // Leaves note at 0, so a place made this way shows no note until the field is set: bar 7 with
  // note set to 3 then reads "bar 7, note 3".
  FailurePlace(Kind placeKind, std::uint64_t placeNumber) : kind(placeKind), number(placeNumber) {}

  // None keeps Text() from setting a place before the words, and is one of the three conditions
  // under which WriteFailureLine prints without building a string.
  Kind kind = Kind::None;
  // Its unit follows the kind. As a time, 754 is shown as "1:15.4": 600 tenths make the minute,
  // and the 154 left over make 15 seconds and 4 tenths. For a line or a bar it is printed as it
  // is.
  std::uint64_t number = 0;
  // 0 stands for no note, which is free for this because notes count from 1. PlaceText appends the
  // note, while PlaceNumberText, and so the mark %N, leaves it out.
  std::uint64_t note = 0;
};

// The values are copied into the failure's own string, so the views that they came from may end
// before it does. The marks in a kind's words decide how many values it needs, and nothing checks
// the count: a missing one is filled in as empty text, and one too many is not shown. OptionChoice
// with the values "--x", "a or b" and "c" becomes "option --x takes a or b, not c".
struct Failure {
  // Kind None without values, place or frame, whose Text() is empty.
  Failure() = default;
  // Out of line: a failure is made in many places, and the core is to stay
  // small.
  Failure(Fault failureKind, std::initializer_list<std::string_view> failureValues = {},
          FailurePlace failurePlace = {}, Fault failureFrame = Fault::None);

  // The text of the k-th value, from 0; "" past the last.
  std::string_view Value(std::size_t k) const;
  // Values are known by their order alone: on a new Failure the first call gives %1, the next %2.
  // An empty value still takes its turn, as a single NUL byte, and so can fill the gap before a
  // later one. The value must hold no NUL of its own: it would be read back as two values, and
  // those after it would move on by one mark.
  void AddValue(std::string_view value);

  // Where there is a frame, this is still the cause inside it, the part that fills %R: a folder
  // that could not be flushed for lack of space has the kind NoSpace and the frame
  // FolderNotFlushed.
  Fault kind = Fault::None;
  // Each value ended by a NUL byte.
  std::string values;
  FailurePlace place;
  // None for a failure that stands alone. Kind and frame are filled from the same values, so the
  // frame's own value has to keep clear of those that the inner words use: OldCopyKept takes %4,
  // because a SystemError inside it needs %1. There is one level only, since this is a bare kind
  // and not another Failure with a frame of its own.
  Fault frame = Fault::None;

  // The words of the command line.
  std::string Text() const;
};

// Lets code go through the kinds in order. The expansion follows the same list as the enumeration,
// so Faults[k] is the kind with the number k; Faults[0] is None, and a loop over real failures
// starts at 1.
inline constexpr Fault Faults[] = {
#define MORSENOTES_KIND(name, words) Fault::name,
    MORSENOTES_FAILURES(MORSENOTES_KIND)
#undef MORSENOTES_KIND
};
// Counts None too, so the last kind has the number FailKindCount - 1. It is taken from the array's
// size and so follows the list by itself.
inline constexpr std::size_t FailKindCount = sizeof Faults / sizeof Faults[0];

// Gives the words with the marks still in them, "option %1 takes %2, not %3" for OptionChoice. The
// view points into constant text that lasts as long as the program, so it may be kept, and no
// memory is taken, which the failure line depends on when there is none left. The time it takes
// grows with the kind's number, as the words of the earlier kinds are walked over.
std::string_view WordsOf(Fault kind);
// The number of a place, "12" or "0:42.5", and the place with its word and
// note, "bar 12, note 2".
std::string PlaceNumberText(const FailurePlace& place);
// Meant for a place whose kind is not None: a default place would come out as a bare "0", so
// Text() asks for the kind first.
std::string PlaceText(const FailurePlace& place);
