// The header block: the wiki's form and YAML front matter, header lines, titles and menu positions.
#include <gtest/gtest.h>

#include "model/file.hpp"
#include "model/front_matter.hpp"
#include "support/records.hpp"

namespace quillbook {
namespace {

using testing::MakeFileWith;
using testing::MakeVersion;

// Sample in the wiki's form, used by the table below and by the Head test. It must stay defined
// above kDivisionCases: the table copies it during dynamic initialization, which follows the order
// of definition within one source file.
const std::string kTypical =
    "title: Getting started\n"
    "order: 2\n"
    "---\n"
    "# Welcome\n"
    "The first paragraph of the page.\n";

// What one content gives: its headers and its body.
struct DivisionCase {
  std::string_view label;
  std::string content;
  // Compared as a whole, so an extra key fails as well as a missing one. It is empty both without
  // a block and for an empty block; the body tells these apart.
  Headers headers;
  // What follows the delimiter's hyphens and trailing blanks, including the line end: "k: v  \n---
  // \t\r\nbody" leaves "\r\nbody". Without a block it is the content unchanged.
  std::string body;
};

// In the wiki's form, a "---" line closes the block if each line above it is blank or holds a
// colon, so "Text\n\n---" stays body. Front matter is more lenient: list items without a colon are
// passed over, and an indented "  name: N" keeps its blanks in the key. There a matching pair of
// quotes around a value is removed, while "\"q'" stays as it is. A byte order mark goes away
// together with a block but stays in the body when there is none.
const DivisionCase kDivisionCases[] = {
    {"typical file",
     kTypical,
     {{"title", "Getting started"}, {"order", "2"}},
     "\n# Welcome\nThe first paragraph of the page.\n"},
    {"no delimiter at all: all body", "title: Lost\n# Text\n", {}, "title: Lost\n# Text\n"},
    {"two hyphens only: all body", "a -- b\n--\n", {}, "a -- b\n--\n"},
    {"empty content", "", {}, ""},
    {"delimiter with blanks and CR", "k: v  \n---  \t\r\nbody", {{"k", "v"}}, "\r\nbody"},
    {"blank lines before the delimiter", "\n  \nk: v\n\n---\nx", {{"k", "v"}}, "\nx"},
    {"delimiter first: an empty block", "---\ntext\n", {}, "\ntext\n"},
    {"delimiter at the end", "k: v\n---", {{"k", "v"}}, ""},
    {"CR LF line ends", "title: T\r\norder: 3\r\n---\r\nbody\r\n", {{"title", "T"}, {"order", "3"}}, "\r\nbody\r\n"},
    {"first colon splits, key untrimmed", " a b :c: d \n---", {{" a b ", "c: d"}}, ""},
    {"last line of a key wins", "k: 1\nk: 2\nK: 3\n---", {{"k", "2"}, {"K", "3"}}, ""},
    {"empty key", ": v\n---", {{"", "v"}}, ""},
    {"quotes stay in the wiki's form", "title: \"Q\"\n---\n", {{"title", "\"Q\""}}, "\n"},
    // A "---" that is not a line of its own, or follows a line of text, opens no block.
    {"table delimiter row", "| a | b |\n|---|---|\n| 1 | 2 |\n", {}, "| a | b |\n|---|---|\n| 1 | 2 |\n"},
    {"table after an entry-like line",
     "Intro: text\n\n| a | b |\n| :--- | ---: |\n",
     {},
     "Intro: text\n\n| a | b |\n| :--- | ---: |\n"},
    {"em dash of three hyphens", "YAGNI---since\ntitle: x\n---\n", {}, "YAGNI---since\ntitle: x\n---\n"},
    {"--- inside a value", "title: a---b\nmore\n", {}, "title: a---b\nmore\n"},
    {"thematic break after a paragraph", "Text\n\n---\nmore\n", {}, "Text\n\n---\nmore\n"},
    {"comment opened with <!---", "<!--- hidden --->\ntext\n", {}, "<!--- hidden --->\ntext\n"},
    {"four hyphens", "k: v\n----\nx", {}, "k: v\n----\nx"},
    {"indented delimiter", "k: v\n ---\nx", {}, "k: v\n ---\nx"},
    {"header block without line feed", "k:v---", {}, "k:v---"},
    // YAML front matter: the block between a first line "---" and the next "---" or "...".
    {"front matter", "---\ntitle: Hello\n---\nText", {{"title", "Hello"}}, "\nText"},
    {"front matter closed by ...", "---\ntitle: Hello\n...\nText", {{"title", "Hello"}}, "\nText"},
    {"front matter with CR LF and blanks", "--- \r\na: 1\r\n---\t\r\nb", {{"a", "1"}}, "\r\nb"},
    {"front matter quotes",
     "---\na: \"x y\"\nb: 'z'\nc: \"q'\nd: \"\"\n---\n",
     {{"a", "x y"}, {"b", "z"}, {"c", "\"q'"}, {"d", ""}},
     "\n"},
    {"front matter lists and maps",
     "---\ntags:\n  - a\n  - b\nauthor:\n  name: N\ntitle: T\n---\n",
     {{"tags", ""}, {"author", ""}, {"  name", "N"}, {"title", "T"}},
     "\n"},
    {"front matter empty", "---\n---\nx", {}, "\nx"},
    {"byte order mark before front matter", "\xEF\xBB\xBF---\ntitle: T\n---\nx", {{"title", "T"}}, "\nx"},
    {"byte order mark before the wiki's form", "\xEF\xBB\xBFtitle: T\n---\nx", {{"title", "T"}}, "\nx"},
    {"byte order mark, no block", "\xEF\xBB\xBFtext\n", {}, "\xEF\xBB\xBFtext\n"},
    {"front matter without closing line: the wiki's empty block", "---\ntitle: X\ntext\n", {}, "\ntitle: X\ntext\n"},
};

TEST(Version, DivisionIntoHeadersAndBody) {
  for (const DivisionCase& c : kDivisionCases) {
    SCOPED_TRACE(c.label);
    const Version v = MakeVersion(c.content);
    EXPECT_EQ(v.GetHeaders(), c.headers);
    EXPECT_EQ(v.GetBody(), c.body);
  }
}

// The same text is read directly and through a File, and both ways must agree on position 2.
TEST(Head, TypicalFile) {
  const front_matter::Head head = front_matter::ReadHead(kTypical);
  EXPECT_EQ(head.form, front_matter::Form::Wiki);
  EXPECT_EQ(head.title, "Getting started");
  EXPECT_EQ(head.position, 2);
  EXPECT_EQ(head.body, "\n# Welcome\nThe first paragraph of the page.\n");
  EXPECT_EQ(MakeFileWith("docs/start.md", {kTypical}).GetMenuPosition(), 2);
}

// Without a delimiter the "title:" line is ordinary text. The title is then nullopt rather than
// "", which would mean a title line with no value.
TEST(Head, WithoutBlockNoTitleAndPosition1500) {
  const front_matter::Head head = front_matter::ReadHead("title: Ignored\n# No header block\n");
  EXPECT_EQ(head.form, front_matter::Form::None);
  EXPECT_EQ(head.title, std::nullopt);
  EXPECT_EQ(head.position, 1500);
  EXPECT_EQ(MakeFileWith("docs/start.md", {"title: Ignored\n# No header block\n"}).GetMenuPosition(), 1500);
}

// Quotes come off before the values are used: '-3' still reads as the number -3, and the colon
// inside "Hello: world" doesn't split the line again.
TEST(Head, FrontMatterTitleAndOrder) {
  const front_matter::Head head = front_matter::ReadHead("---\ntitle: \"Hello: world\"\norder: '-3'\n---\nText");
  EXPECT_EQ(head.form, front_matter::Form::Yaml);
  EXPECT_EQ(head.title, "Hello: world");
  EXPECT_EQ(head.position, -3);
  EXPECT_EQ(head.body, "\nText");
}

// The key must be exactly "title", so another case or a blank on either side of it gives no title.
// White space is trimmed from both ends of the value by whole UTF-8 characters: \xc2\x85 goes,
// while a lone \x85 or an unfinished \xc2 stays. The literal holding "\xe2\x80" is split before
// "A" because a hex escape would otherwise take the A as a further digit.
TEST(Head, TitleLines) {
  const struct {
    std::string line;
    // "(none)" stands for a missing title, to keep it apart from an empty one.
    std::string title;
  } cases[] = {
      {"title:", ""},
      {"title:   ", ""},
      {"Title: Notes", "(none)"},
      {"title : Notes", "(none)"},
      {" title: Notes", "(none)"},
      {"title:   Notes   with  spaces   ", "Notes   with  spaces"},
      {"title: a: b", "a: b"},
      {"title: A\nother: x\ntitle: B", "B"},
      {"title: Notes\r", "Notes"},
      {"title:\t\v\fNotes", "Notes"},
      // Unicode white space: U+00A0, U+3000, U+2009, U+0085, U+1680, U+2028, U+202F, U+205F.
      {"title:\xc2\xa0\xe3\x80\x80Notes\xe2\x80\x89\xc2\x85", "Notes"},
      {"title:\xe1\x9a\x80\xe2\x80\xa8 Notes \xe2\x80\xaf\xe2\x81\x9f", "Notes"},
      {"title: a\xc2\xa0\xe2\x80\x80z", "a\xc2\xa0\xe2\x80\x80z"},  // inside a value it stays
      // Not white space: U+200B, U+180E, U+FEFF; broken or foreign bytes next to the value.
      {"title: \xe2\x80\x8bNotes\xef\xbb\xbf", "\xe2\x80\x8bNotes\xef\xbb\xbf"},
      {"title: \xe1\xa0\x8eNotes", "\xe1\xa0\x8eNotes"},
      {"title: \xe2\x80"
       "A",
       "\xe2\x80"
       "A"},
      {"title: Notes \xc2", "Notes \xc2"},
      {"title: \x85 Notes", "\x85 Notes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The added delimiter closes the block for each row. With "title: Notes\r" the added line feed
    // makes a CR LF line end.
    const std::string content = c.line + "\n---\nbody\n";
    EXPECT_EQ(front_matter::ReadHead(content).title.value_or("(none)"), c.title);
  }
}

// A value counts if it is one optional sign and ASCII decimal digits, after trimming, and fits 64
// signed bits; otherwise the position is the default 1500. One past either limit gives 1500 too,
// neither wrapped nor clamped. Leading zeros don't count towards the size, so the 23 digits of
// "00009223372036854775807" still give the maximum.
TEST(Head, OrderValues) {
  const struct {
    std::string value;
    // The lowest value is written INT64_MIN because 9223372036854775808 without its sign doesn't
    // fit a signed 64-bit literal.
    std::int64_t position;
  } cases[] = {
      {"-5", -5},
      {"+7", 7},
      {"007", 7},
      {"0", 0},
      {"-0", 0},
      {"  42  ", 42},
      {"9223372036854775807", 9223372036854775807},
      {"-9223372036854775808", INT64_MIN},
      {"00009223372036854775807", 9223372036854775807},
      {"9223372036854775808", 1500},
      {"-9223372036854775809", 1500},
      {"99999999999999999999", 1500},
      {"1.5", 1500},
      {"1 000", 1500},
      {"1_000", 1500},
      {"12abc", 1500},
      {"1e3", 1500},
      {"0x10", 1500},
      {"", 1500},
      {"+", 1500},
      {"-", 1500},
      {"+-1", 1500},
      {"--1", 1500},
      {"\xd9\xa3", 1500},  // ARABIC-INDIC DIGIT THREE
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("order: " + c.value);
    EXPECT_EQ(front_matter::ReadHead("order: " + c.value + "\n---\n").position, c.position);
  }
}

// The new version has no order line, so the position falls to 1500 instead of taking the 1 of the
// old one. Headers aren't inherited between versions, and the older version still answers with its
// own title.
TEST(File, NewestVersionDecides) {
  const File f = MakeFileWith("a.md", {"title: Old\norder: 1\n---\n", "title: New\n---\n"});
  EXPECT_EQ(f.GetMenuPosition(), 1500);
  EXPECT_EQ(f.Versions.front().GetHeader("title", "x"), "Old");
}

// With no version there is no content to read, which gives 1000 and not the 1500 of a content
// without an order.
TEST(File, WithoutVersionsPosition1000) {
  File f;
  f.Name = "folder";
  EXPECT_EQ(f.GetMenuPosition(), 1000);
}

// GetHeader falls back when the key is absent, so a key with an empty value gives "". GetHeaderInt
// also falls back when the value is no number, empty included.
TEST(Version, HeaderDefaults) {
  const Version v = MakeVersion("empty:\nn: 12\nbad: x\n---\n");
  EXPECT_EQ(v.GetHeader("empty", "default"), "");
  EXPECT_EQ(v.GetHeader("missing", "default"), "default");
  // Keys are compared with case, so "N" doesn't find "n".
  EXPECT_EQ(v.GetHeader("N", "default"), "default");
  EXPECT_EQ(v.GetHeaderInt("n", 7), 12);
  EXPECT_EQ(v.GetHeaderInt("bad", 7), 7);
  EXPECT_EQ(v.GetHeaderInt("empty", 7), 7);
  EXPECT_EQ(v.GetHeaderInt("missing", -1), -1);
  // Without a delimiter "n: 12" is body text, and both getters give their defaults.
  const Version none = MakeVersion("n: 12\n");
  EXPECT_EQ(none.GetHeader("n", "d"), "d");
  EXPECT_EQ(none.GetHeaderInt("n", 3), 3);
}

}  // namespace
}  // namespace quillbook
