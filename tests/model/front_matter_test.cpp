// The header block: division at the first "---", header lines, titles and menu positions.
#include <gtest/gtest.h>

#include "model/file.hpp"
#include "model/front_matter.hpp"
#include "support/records.hpp"

namespace quillbook {
namespace {

using testing::MakeFileWith;
using testing::MakeVersion;

// Used by the division table and by the TypicalFile test. It must stay above kDivisionCases: such
// objects are initialized in order of definition, and a row there copies this string.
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
  // Keys are expected exactly as written, values with the white space around them removed.
  Headers headers;
  std::string body;
};

// The first "---" divides the content wherever it stands, not just on a line of its own. In
// "title: a---b" it cuts the value, which leaves the header title = "a" and a body that starts
// with "b". Without it there are no headers and the whole content is body.
const DivisionCase kDivisionCases[] = {
    {"typical file",
     kTypical,
     {{"title", "Getting started"}, {"order", "2"}},
     "\n# Welcome\nThe first paragraph of the page.\n"},
    {"no delimiter at all: all body", "title: Lost\n# Text\n", {}, "title: Lost\n# Text\n"},
    {"two hyphens only: all body", "a -- b\n--\n", {}, "a -- b\n--\n"},
    {"empty content", "", {}, ""},
    {"front matter form: nothing before the first ---", "---\ntitle: X\n---\ntext\n", {}, "\ntitle: X\n---\ntext\n"},
    {"table delimiter row ends the header block",
     "Intro: text\n\n| a | b |\n| :--- | ---: |\n| 1 | 2 |\n",
     {{"Intro", "text"}, {"| ", ""}},
     " | ---: |\n| 1 | 2 |\n"},
    {"--- inside a value", "title: a---b\nmore\n", {{"title", "a"}}, "b\nmore\n"},
    {"--- inside the text", "# Head\nSome---dash\n", {}, "dash\n"},
    {"four hyphens", "k: v\n----\nx", {{"k", "v"}}, "-\nx"},
    {"CR LF line ends", "title: T\r\norder: 3\r\n---\r\nbody\r\n", {{"title", "T"}, {"order", "3"}}, "\r\nbody\r\n"},
    {"lines without colon are ignored", "just text\n\nkey: value\nmore text\n---", {{"key", "value"}}, ""},
    {"header block without line feed", "k:v---", {{"k", "v"}}, ""},
    {"first colon splits, key untrimmed", " a b :c: d \n---", {{" a b ", "c: d"}}, ""},
    {"last line of a key wins", "k: 1\nk: 2\nK: 3\n---", {{"k", "2"}, {"K", "3"}}, ""},
    {"empty key", ": v\n---", {{"", "v"}}, ""},
};

TEST(Version, DivisionIntoHeadersAndBody) {
  for (const DivisionCase& c : kDivisionCases) {
    SCOPED_TRACE(c.label);
    const Version v = MakeVersion(c.content);
    EXPECT_EQ(v.GetHeaders(), c.headers);
    EXPECT_EQ(v.GetBody(), c.body);
  }
}

TEST(File, TypicalFile) {
  const File f = MakeFileWith("docs/start.md", {kTypical});
  EXPECT_EQ(f.GetTitle(), "Getting started");
  EXPECT_EQ(f.GetMenuPosition(), 2);
}

TEST(File, WithoutDelimiterTitleIsBaseNameAndPosition1500) {
  const File f = MakeFileWith("docs/start.md", {"title: Ignored\n# No header block\n"});
  EXPECT_EQ(f.GetTitle(), "start");
  EXPECT_EQ(f.GetMenuPosition(), 1500);
}

// The key must match "title" exactly; otherwise the base name "page" is the title. A key with an
// empty value still counts, so "title:" gives "" and not "page". Trimming works on whole UTF-8
// characters: the lone byte 0x85 stays, though U+0085 written as C2 85 is removed.
TEST(File, TitleLines) {
  const struct {
    std::string line;
    std::string title;
  } cases[] = {
      {"title:", ""},
      {"title:   ", ""},
      {"Title: Notes", "page"},
      {"title : Notes", "page"},
      {" title: Notes", "page"},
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
    // The added line feed and "---" close the header block; without them the row would be read as
    // body.
    const File f = MakeFileWith("docs/page.md", {c.line + "\n---\nbody\n"});
    EXPECT_EQ(f.GetTitle(), c.title);
  }
}

// The trimmed value must be a whole decimal number with at most one sign, within 64 bits. A value
// out of range is not clamped: 9223372036854775808, one above the maximum, gives 1500 like text
// that is no number.
TEST(File, OrderValues) {
  const struct {
    std::string value;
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
    const File f = MakeFileWith("page.md", {"order: " + c.value + "\n---\n"});
    EXPECT_EQ(f.GetMenuPosition(), c.position);
  }
}

// The newest version has no order line, so the position is the default 1500; the order 1 of the
// older version is not carried over.
TEST(File, NewestVersionDecides) {
  const File f = MakeFileWith("a.md", {"title: Old\norder: 1\n---\n", "title: New\n---\n"});
  EXPECT_EQ(f.GetTitle(), "New");
  EXPECT_EQ(f.GetMenuPosition(), 1500);
  EXPECT_EQ(f.Versions.front().GetHeader("title", "x"), "Old");
}

// No version means no header to read, and the result is 1000 instead of the 1500 for a file whose
// order is missing or unusable.
TEST(File, WithoutVersionsPosition1000) {
  File f;
  f.Name = "folder";
  EXPECT_EQ(f.GetMenuPosition(), 1000);
}

// An empty value counts as present for GetHeader, which returns "", but GetHeaderInt finds no
// number in it and returns the default.
TEST(Version, HeaderDefaults) {
  const Version v = MakeVersion("empty:\nn: 12\nbad: x\n---\n");
  EXPECT_EQ(v.GetHeader("empty", "default"), "");
  EXPECT_EQ(v.GetHeader("missing", "default"), "default");
  EXPECT_EQ(v.GetHeader("N", "default"), "default");
  EXPECT_EQ(v.GetHeaderInt("n", 7), 12);
  EXPECT_EQ(v.GetHeaderInt("bad", 7), 7);
  EXPECT_EQ(v.GetHeaderInt("empty", 7), 7);
  EXPECT_EQ(v.GetHeaderInt("missing", -1), -1);
  const Version none = MakeVersion("n: 12\n");
  EXPECT_EQ(none.GetHeader("n", "d"), "d");
  EXPECT_EQ(none.GetHeaderInt("n", 3), 3);
}

}  // namespace
}  // namespace quillbook
