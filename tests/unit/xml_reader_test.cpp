// The XML reader token by token: documents it reads, as the tokens they
// give, the attributes' values, the text of an element, and documents it
// refuses, each with its whole failure line.

#include "inputs/xml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tokens as "<a>", "</a>" and "[text]", one blank apart.
std::string Tokens(std::string_view document) {
  XmlReader xml(document);
  std::string tokens;
  // The loop leaves only at Finish, so what follows the root element is read as well. A refusal
  // leaves as an exception through this function, which is how the test of refused documents
  // learns of it.
  for (XmlToken token = xml.Next(); token != XmlToken::Finish; token = xml.Next()) {
    tokens += tokens.empty() ? "" : " ";
    if (token == XmlToken::Start) {
      tokens += "<" + std::string(xml.Name()) + ">";
    } else if (token == XmlToken::End) {
      tokens += "</" + std::string(xml.Name()) + ">";
    } else {
      // The loop has already ruled out Finish, so what is left here is text. It goes in as it is,
      // line breaks and blanks included.
      tokens += "[" + xml.Text() + "]";
    }
  }
  return tokens;
}

// All start tags come first, then as many end tags: Nested(2) is "<e><e></e></e>". The tests use
// it on both sides of the depth limit, where 64 levels are read and 65 refused.
std::string Nested(std::size_t depth) {
  std::string document;
  for (std::size_t k = 0; k < depth; ++k) {
    document += "<e>";
  }
  for (std::size_t k = 0; k < depth; ++k) {
    document += "</e>";
  }
  return document;
}

// Gives what Tokens must return for Nested of the same depth. There are two tokens a level, and
// the first half are starts: for depth 2, k = 0 and 1 give "<e>", k = 2 and 3 give "</e>".
std::string NestedTokens(std::size_t depth) {
  std::string tokens;
  for (std::size_t k = 0; k < 2 * depth; ++k) {
    tokens += k == 0 ? "" : " ";
    tokens += k < depth ? "<e>" : "</e>";
  }
  return tokens;
}

// A document that must be read, with its tokens in the form that Tokens writes; `what` only labels
// a failure.
struct ReadCase {
  const char* what;
  std::string document;
  std::string tokens;
};

TEST(XmlReader, ReadsTheTokensOfAWellFormedDocument) {
  // An empty-element tag must give a start and an end. Text stays one token across CDATA, comments
  // and instructions, and blank text counts inside the root but not around it. References become
  // UTF-8, so &#xe9; is the bytes C3 A9, while "&amp;" within CDATA stays as written. Both "\r\n"
  // and a lone "\r" become "\n".
  const std::vector<ReadCase> cases = {
      {"declaration and DOCTYPE",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
       "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
       "\"http://www.musicxml.org/dtds/partwise.dtd\">\n<a>x</a>\n",
       "<a> [x] </a>"},
      {"a DOCTYPE's quoted \">\"", "<!DOCTYPE a SYSTEM 'x>y'><a/>", "<a> </a>"},
      {"empty-element tags", "<a><b/><c x='1' /></a>", "<a> <b> </b> <c> </c> </a>"},
      {"blank text between tags", "<a>\n  <b>1</b>\n</a>", "<a> [\n  ] <b> [1] </b> [\n] </a>"},
      {"the five entities", "<a>&lt;&gt;&amp;&quot;&apos;</a>", "<a> [<>&\"'] </a>"},
      {"character references", "<a>&#65;&#x42;&#x0043;&#xe9;&#x20AC;&#x10FFFF;</a>",
       "<a> [ABC\xC3\xA9\xE2\x82\xAC\xF4\x8F\xBF\xBF] </a>"},
      {"CDATA as text", "<a>x<![CDATA[<b>&amp;]]>y</a>", "<a> [x<b>&amp;y] </a>"},
      {"comments and instructions inside text", "<a>x<!-- <b> -->y<?pi z?>w</a>", "<a> [xyw] </a>"},
      {"line ends", "<a>x\r\ny\rz\n</a>", "<a> [x\ny\nz\n] </a>"},
      {"a byte order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>", "<a> </a>"},
      {"what stands around the root", "<!-- c -->\n<?pi?>\n<a/>\n<!-- end --> <?pi x?>\n",
       "<a> </a>"},
      {"blanks in end tags", "<a><b></b\n></a >", "<a> <b> </b> </a>"},
      {"names of every kind", "<x:a-b.c_1 _d='1'><\xC3\xA9/></x:a-b.c_1>",
       "<x:a-b.c_1> <\xC3\xA9> </\xC3\xA9> </x:a-b.c_1>"},
      {"64 levels", Nested(64), NestedTokens(64)},
  };
  for (const ReadCase& read : cases) {
    EXPECT_EQ(Tokens(read.document), read.tokens) << read.what;
  }
}

TEST(XmlReader, DecodesAttributeValues) {
  // In z the tab, the "\r\n" pair and the "\n" are written literally, and each becomes one blank.
  // In y the same kinds of character come from references and must stay a line feed and a tab.
  XmlReader xml("<a x=\"1 &amp; 2\" y='&#10;&#9;' z=\"a\tb\r\nc\nd\" q='\"' e=''><b/></a>");
  // An ASSERT, since the values below mean nothing unless the reader stands on the start tag of
  // <a>.
  ASSERT_EQ(xml.Next(), XmlToken::Start);
  EXPECT_EQ(xml.Attribute("x"), "1 & 2");
  EXPECT_EQ(xml.Attribute("y"), "\n\t");
  EXPECT_EQ(xml.Attribute("z"), "a b c d");
  EXPECT_EQ(xml.Attribute("q"), "\"");
  EXPECT_EQ(xml.Attribute("e"), "");
  // An attribute that is not there gives nullopt, unlike e just above, which is there with an
  // empty value.
  EXPECT_EQ(xml.Attribute("w"), std::nullopt);
  ASSERT_EQ(xml.Next(), XmlToken::Start);
  EXPECT_EQ(xml.Attribute("x"), std::nullopt) << "the attributes are the last tag's";
}

TEST(XmlReader, TakesAnElementsOwnTextAndSkipsElements) {
  XmlReader xml("<a>x<b>y<c/>z</b>w<d><e>1</e></d><f/>&amp;</a>");
  ASSERT_EQ(xml.Next(), XmlToken::Start);
  ASSERT_EQ(xml.Next(), XmlToken::Text);
  ASSERT_EQ(xml.Next(), XmlToken::Start);
  // The text on both sides of <c/> is joined. The call also reads past </b>, so the next token is
  // the text "w", and the name is that of the element just finished, not of the inner c.
  EXPECT_EQ(xml.ElementText(), "yz");
  EXPECT_EQ(xml.Name(), "b");
  ASSERT_EQ(xml.Next(), XmlToken::Text);
  ASSERT_EQ(xml.Next(), XmlToken::Start);
  // Passes over <e>, its text and both end tags. Only <a> is open afterwards, hence the depth of
  // 1, and the next token is the start of <f/>.
  xml.SkipElement();
  EXPECT_EQ(xml.Name(), "d");
  EXPECT_EQ(xml.Depth(), 1U);
  ASSERT_EQ(xml.Next(), XmlToken::Start);
  // The end that <f/> stands for is used up here too; otherwise the next token would be an end and
  // not the text "&".
  EXPECT_EQ(xml.ElementText(), "");
  ASSERT_EQ(xml.Next(), XmlToken::Text);
  EXPECT_EQ(xml.Text(), "&");
  ASSERT_EQ(xml.Next(), XmlToken::End);
  EXPECT_EQ(xml.Next(), XmlToken::Finish);
}

TEST(XmlReader, NamesTheLineOfAToken) {
  // By lines: <a> is on 1, <b> opens on 3 and closes its tag on 4, where "x" follows, and </b> is
  // on 5.
  XmlReader xml("<a>\n\n<b\n>x\n</b></a>");
  xml.Next();
  xml.Next();
  EXPECT_EQ(xml.Line(), 1U) << "the text starts on the first line";
  xml.Next();
  EXPECT_EQ(xml.Line(), 3U);
  // Kept while <b> is the current token, so that LineAt can still name its line after the reader
  // has moved on to </b>.
  const std::size_t b = xml.Position();
  xml.Next();
  xml.Next();
  EXPECT_EQ(xml.Line(), 5U);
  EXPECT_EQ(xml.LineAt(b), 3U);
}

struct RefusedCase {
  std::string document;
  std::string line;
};

TEST(XmlReader, RefusesWhatItDoesNotRead) {
  // The refusals that name an encoding carry no line number, so their cases do not use this
  // beginning.
  const std::string broken = "the score's XML is broken at line ";
  // The line named is where the trouble is found: the control character in "<a\nb=..." is on 2,
  // though its tag starts on 1. A reference of twenty digits, too large for 64 bits, must still
  // count as past U+10FFFF. Two documents contain zero bytes, so their lengths, 11 and 10, are
  // given; a plain literal would end at the first zero. In the last case the name is cut to 40
  // bytes, "a" and 39 times "b", before the dots.
  const std::vector<RefusedCase> cases = {
      {"", broken + "1: it holds no element"},
      {"<!-- only a comment -->\n", broken + "2: it holds no element"},
      {"<a>\n<b>\n", broken + "3: it ends inside <b>"},
      {"<a>\n\n<b>\n</a>", broken + "4: the end tag </a> ends <b>"},
      {"</a>", broken + "1: the end tag </a> ends no element"},
      {"<a></ a>", broken + "1: an end tag is broken"},
      {"<a/>\n<b/>", broken + "2: a second root element"},
      {"<a/>x", broken + "1: text after the root element"},
      {"<a/>&amp;", broken + "1: text after the root element"},
      {"x<a/>", broken + "1: text before the root element"},
      {"<![CDATA[x]]><a/>", broken + "1: CDATA outside the root element"},
      {Nested(65), broken + "1: elements nested deeper than 64"},
      {"<!DOCTYPE a [\n<!ENTITY x \"y\">\n]>\n<a>&x;</a>",
       broken + "1: a DOCTYPE with declarations of its own, which are not read"},
      {"<!DOCTYPE a SYSTEM \"a.dtd\"", broken + "1: the DOCTYPE does not end"},
      {"<a/><!DOCTYPE a>", broken + "1: a DOCTYPE that is not before the root element"},
      {"<!DOCTYPE a><!DOCTYPE a><a/>", broken + "1: a DOCTYPE that is not before the root element"},
      {"<a>\n&nbsp;</a>", broken + "2: the entity &nbsp; is none of XML's own five"},
      {"<a b='&x;'/>", broken + "1: the entity &x; is none of XML's own five"},
      {"<a>& b;</a>", broken + "1: an \"&\" that starts no reference"},
      {"<a>AT&T</a>", broken + "1: an \"&\" that starts no reference"},
      {"<a>&#0;</a>", broken + "1: a character reference to a character that XML does not allow"},
      {"<a>&#x1F;</a>", broken + "1: a character reference to a character that XML does not allow"},
      {"<a>&#xD800;</a>",
       broken + "1: a character reference to a character that XML does not allow"},
      {"<a>&#xFFFE;</a>",
       broken + "1: a character reference to a character that XML does not allow"},
      {"<a>&#x110000;</a>", broken + "1: a character reference past U+10FFFF"},
      {"<a>&#99999999999999999999;</a>", broken + "1: a character reference past U+10FFFF"},
      {"<a>&#;</a>", broken + "1: a character reference without digits"},
      {"<a>&#x;</a>", broken + "1: a character reference without digits"},
      {"<a>&#1a;</a>", broken + "1: a character reference with a stray character"},
      {"<a>&#X41;</a>", broken + "1: a character reference with a stray character"},
      {"<a>x\x01</a>", broken + "1: a control character, which XML does not allow"},
      {"<a\nb='\x1B'/>", broken + "2: a control character, which XML does not allow"},
      {std::string("<a>\n\n\x7F\0</a>", 11),
       broken + "3: a control character, which XML does not allow"},
      {"<a b='1' b='2'/>", broken + "1: the tag <a> has two attributes b"},
      {"<a b=1/>", broken + "1: the tag <a> is broken"},
      {"<a b='1'c='2'/>", broken + "1: the tag <a> is broken"},
      {"<a b/>", broken + "1: the tag <a> is broken"},
      {"<a b='<'/>", broken + "1: the tag <a> has a \"<\" in a value"},
      {"<a b='1", broken + "1: the tag <a> is broken"},
      {"<a b='1'", broken + "1: the tag <a> does not end"},
      {"<a", broken + "1: the tag <a> does not end"},
      {"<a>< b/></a>", broken + "1: a \"<\" that starts no tag"},
      {"<a><!-- x</a>", broken + "1: a comment that does not end"},
      {"<a><![CDATA[x</a>", broken + "1: a CDATA section that does not end"},
      {"<a><?pi x</a>", broken + "1: a processing instruction that does not end"},
      {"<a><? x?></a>", broken + "1: a \"<?\" that starts no processing instruction"},
      {"<a/>\n<?xml version='1.0'?>", broken + "2: an XML declaration that is not at the start"},
      {"<a><!ELEMENT a ANY></a>", broken + "1: a declaration outside a DOCTYPE"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
       "the score's XML is in ISO-8859-1: only UTF-8 is read"},
      {"<?xml version='1.0' encoding='Windows 1250'?><a/>",
       "the score's XML is in Windows...: only UTF-8 is read"},
      {"<?xml version=1.0?><a/>", broken + "1: the XML declaration is broken"},
      {std::string("\xFF\xFE<\0a\0/\0>\0", 10), "the score's XML is in UTF-16: only UTF-8 is read"},
      {"<a" + std::string(100, 'b') + "></a>",
       broken + "1: the end tag </a> ends <a" + std::string(39, 'b') + "...>"},
  };
  for (const RefusedCase& refused : cases) {
    try {
      // The tokens are dropped, as only the exception matters. Reading to the end is needed,
      // because many faults come after tokens that are fine.
      Tokens(refused.document);
      // Reached only if nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "read: " << refused.document;
    } catch (const MelodyFileRefused& failure) {
      // The expected side is a std::string, so the characters are compared, and the whole line
      // must match.
      EXPECT_EQ(failure.what(), refused.line) << refused.document;
    }
  }
}

TEST(XmlReader, NamesTheDocumentItIsGiven) {
  // The second argument changes what the failure line calls the document: "the compressed score's
  // container" in place of "the score's XML".
  XmlReader xml("<a>", XmlDocument::Container);
  xml.Next();
  try {
    // The start of <a> was read without complaint; only this call meets the end of the document
    // with the element still open.
    xml.Next();
    ADD_FAILURE() << "read past the end";
  } catch (const MelodyFileRefused& failure) {
    // Both sides are C strings here, and EXPECT_EQ would compare their addresses.
    EXPECT_STREQ(failure.what(), "the compressed score's container is broken at line 1: it ends "
                                 "inside <a>");
  }
}

} // namespace
