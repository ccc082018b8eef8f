// Reads a MusicXML score, compressed (.mxl) or not, as the program's
// readers do, and writes the timed melody as one JSON object:
//
//     read_score FILE [MOST_BYTES]
//
// {"quarter":2,"end":12,"bars":[0,4],"notes":[[0,1,62]],"words":[[4,","]]}
//
// A refused file gives its line on standard error and status 1. MOST_BYTES
// is the most that an entry of a compressed score may inflate to.

#include "inputs/musicxml_reader.h"
#include "inputs/zip_reader.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void PutJsonString(const std::string& text, std::string& out) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr char Hex[] = "0123456789abcdef";
      out += "\\u00";
      out += Hex[(c >> 4) & 0xF];
      out += Hex[c & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

std::string Json(const TimedMelody& melody) {
  std::string out = "{\"quarter\":" + std::to_string(melody.quarter) +
                    ",\"end\":" + std::to_string(melody.end) + ",\"bars\":[";
  for (std::size_t k = 0; k < melody.barStarts.size(); ++k) {
    out += (k == 0 ? "" : ",") + std::to_string(melody.barStarts[k]);
  }
  out += "],\"notes\":[";
  for (std::size_t k = 0; k < melody.notes.size(); ++k) {
    const TimedNote& note = melody.notes[k];
    out += (k == 0 ? "[" : ",[") + std::to_string(note.start) + "," + std::to_string(note.end) +
           "," + std::to_string(note.key) + "]";
  }
  out += "],\"words\":[";
  for (std::size_t k = 0; k < melody.words.size(); ++k) {
    out += (k == 0 ? "[" : ",[") + std::to_string(melody.words[k].at) + ",";
    PutJsonString(melody.words[k].text, out);
    out += "]";
  }
  return out + "]}\n";
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: read_score FILE [MOST_BYTES]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "read_score: cannot open %s\n", argv[1]);
    return 2;
  }
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::size_t mostBytes = argc == 3
                                    ? static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10))
                                    : MostMelodyFileBytes;
  try {
    const TimedMelody melody =
        ReadMusicXml(IsMxl(bytes) ? InflateScoreOfMxl(bytes, mostBytes) : bytes);
    std::fputs(Json(melody).c_str(), stdout);
  } catch (const MelodyFileRefused& refused) {
    std::fprintf(stderr, "%s\n", refused.what());
    return 1;
  }
  return 0;
}
