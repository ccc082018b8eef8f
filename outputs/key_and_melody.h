#pragma once

// What goes along with the notes of a run with a direction: the key, the
// plain Morse of every token, and the melody, the events of every note,
// passed-through character and "/", handed to each melody writer that the
// request asks for. Both read the tokens as the encoder gave them, each
// with its notes: nothing is encoded again.
//
// Both read the text's layout as a reader does, where the RTF keeps every
// character: a tab, CR or LF separates words as a blank does and is no
// token, a run of blanks and layout is one word boundary, and there is none
// at the start or the end of the text. A line break (LF, CR LF or a lone CR)
// starts a new line of the key and a new system of the score.

#include "channels/channel_target.h"
#include "conversion/encoder.h"
#include "conversion/word_state.h"
#include "melody/drawing_device.h"
#include "melody/engraving.h"
#include "melody/melody_front_end.h"
#include "melody/melody_sink.h"
#include "outputs/key_writer.h"
#include "outputs/run_files.h"

#include <memory>
#include <optional>
#include <vector>

class KeyAndMelody {
public:
  KeyAndMelody(const RunRequest& request, RunFiles& files);
  KeyAndMelody(const KeyAndMelody&) = delete;
  KeyAndMelody& operator=(const KeyAndMelody&) = delete;

  // Every output named by the request must be open and emptied: each
  // melody writer puts its file's head at once.
  void Start();
  bool On() const { return key_ != nullptr || !melody_.Empty(); }
  // Morse to text: the key, which takes the Morse read; none where the
  // request names none.
  KeyWriter* Key() const { return key_.get(); }
  // A word, as its characters and as the notes written for it: each token
  // with its "/", and the "/" that ends the word.
  void Word(const WordState& word, const WordNotes& notes);
  // The end of the notes: the key's line end and the melody's End.
  void Finish();

private:
  // The target of the further output of `row`, made for it.
  OutputTarget& TargetOf(std::size_t row);
  // The k-th token of the word, whose text in the notes is `text`.
  void Token(const WordState& word, std::size_t k, std::string_view text);
  void Layout(TextChar character);
  // The "/" that ends a word, where a word has begun since the last one.
  void EndWord();

  const RunRequest& request_;
  RunFiles& files_;
  std::unique_ptr<KeyWriter> key_;
  // The targets stay where they are made: the writers point at them.
  std::vector<std::unique_ptr<ChannelTarget>> targets_;
  std::vector<std::unique_ptr<MelodySink>> writers_;
  std::vector<std::unique_ptr<DrawingDevice>> devices_;
  std::optional<Engraving> engraving_;
  MelodyFrontEnd melody_;
  bool wordOpen_ = false;
  bool anyWord_ = false;
  bool lineBreakPending_ = false;
};
