#pragma once

// The XML of a score, read token by token: elements, their attributes and
// their text, in UTF-8. What a score needs of XML and nothing more: a
// DOCTYPE is read over, never fetched, and one that declares anything is
// refused, as is every entity but XML's five; elements nest at most
// MostXmlDepth deep. Comments, processing instructions and the XML
// declaration are read over; CDATA is text. A document that breaks these
// rules throws MelodyFileRefused with the line where it breaks.

#include "inputs/timed_melody.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t MostXmlDepth = 64;

enum class XmlToken {
  // An element's start tag; an empty-element tag is a start tag that its
  // end tag follows at once.
  Start,
  End,
  // The characters between two tags inside the root element, references
  // decoded, CDATA and the text around comments joined; never empty.
  Text,
  // The end of a well-formed document.
  Finish,
};

enum class XmlDocument : std::uint8_t { Score, Container };

class XmlReader {
public:
  // `document` names the document in the failure lines: "the score's XML
  // is broken at line 12: ...".
  explicit XmlReader(std::string_view text, XmlDocument document = XmlDocument::Score);

  XmlToken Next();

  // The element's name, after Start or End.
  std::string_view Name() const { return name_; }
  // The value of an attribute of the element, references decoded, after
  // Start.
  std::optional<std::string_view> Attribute(std::string_view name) const;
  // The characters, after Text.
  const std::string& Text() const { return text_; }
  // The elements open, the last read counted: 1 after the root's Start.
  std::size_t Depth() const { return open_.size(); }
  // The line of the document where the last token starts, from 1.
  std::size_t Line() const;
  // Where the last token starts, for a line asked for later.
  std::size_t Position() const { return tokenStart_; }
  std::size_t LineAt(std::size_t position) const;

  // After Start: reads up to the element's End.
  void SkipElement();
  // After Start: the element's own text up to its End, the elements in it
  // read over.
  std::string ElementText();

  [[noreturn]] void Refuse(Fault what, std::initializer_list<std::string_view> values = {}) const;

private:
  struct ReadAttribute {
    std::string_view name;
    std::string value;
  };

  void ReadDeclaration();
  void ReadStartTag();
  void ReadEndTag();
  void ReadDoctype();
  void SkipComment();
  void SkipProcessingInstruction();
  // Appends the text up to the next tag; false where there is none.
  bool ReadText();
  void AppendCharacters(std::string_view characters, std::string& out) const;
  // The reference at the reader's place, which ends before `end`.
  void AppendReference(std::size_t end, std::string& out);
  std::string_view ReadName();
  std::size_t ValueEnd();
  void SkipBlanks();
  bool StartsWith(std::string_view prefix) const;
  [[noreturn]] void RefuseAt(std::size_t at, Fault what,
                             std::initializer_list<std::string_view> values = {}) const;

  std::string_view document_;
  XmlDocument documentKind_;
  std::size_t at_ = 0;
  std::size_t tokenStart_ = 0;
  std::vector<std::string_view> open_;
  bool rootSeen_ = false;
  bool doctypeAllowed_ = true;
  bool endPending_ = false;
  std::string_view name_;
  std::vector<ReadAttribute> attributes_;
  std::size_t attributeCount_ = 0;
  std::string text_;
};
