// Writing as the block parser goes: blocks that a later line still changes,
// and leaves that a later definition changes, come out as from the whole tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "block_cases.hpp"
#include "markdown/markdown.hpp"
#include "markdown/render_html.hpp"

namespace quillbook::markdown::testing {
namespace {

std::string Whole(std::string_view input, Mode mode) {
  std::string out;
  RenderDocument(input, OptionsFor(mode), out, Writing::WholeTree);
  return out;
}

/// RenderInPieces with `piece`, the pieces joined; fails the test when a
/// piece but the last is shorter than `piece` or any is empty.
std::string InPieces(std::string_view input, Mode mode, std::size_t piece) {
  std::vector<std::string> pieces;
  RenderInPieces(
      input, OptionsFor(mode), [&pieces](std::string_view s) { pieces.emplace_back(s); }, piece);
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_FALSE(pieces[i].empty());
    if (i + 1 < pieces.size()) {
      EXPECT_GE(pieces[i].size(), piece);
    }
    joined += pieces[i];
  }
  return joined;
}

class LaterLines : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(LaterLines, GiveTheHtmlOfTheWholeTree) {
  const HtmlCase& c = GetParam();
  EXPECT_EQ(Convert(c.input, c.mode), c.expected);
  EXPECT_EQ(Whole(c.input, c.mode), c.expected);
  EXPECT_EQ(InPieces(c.input, c.mode, 1), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaterLines,
    ::testing::Values(
        // A definition line takes the last paragraph as its term, also across
        // a paragraph of reference definitions that goes away.
        HtmlCase{"TermAfterRemovedDefinitions", Mode::Soft, "a\n\n[x]: /u\n: d\n",
                 "<dl>\n<dt>a</dt>\n<dd>d</dd>\n</dl>\n"},
        // A closed definition list takes further terms.
        HtmlCase{"DefinitionListReopened", Mode::Soft, "T\n: d\n\nU\n: e\n",
                 "<dl>\n<dt>T</dt>\n<dd>d</dd>\n<dt>U</dt>\n<dd>e</dd>\n</dl>\n"},
        // A later item makes the list loose; the inner list's tightness is its own.
        HtmlCase{"LooseAfterTheFact", Mode::Soft, "- a\n- b\n\n- c\n",
                 "<ul>\n<li>\n<p>a</p>\n</li>\n<li>\n<p>b</p>\n</li>\n<li>\n<p>c</p>\n</li>\n</ul>\n"},
        HtmlCase{"NestedLooseOuterTight", Mode::Soft, "- a\n  - b\n\n  - c\n- d\n",
                 "<ul>\n<li>a\n<ul>\n<li>\n<p>b</p>\n</li>\n<li>\n<p>c</p>\n</li>\n</ul>\n</li>\n<li>d</li>\n</ul>\n"},
        // References defined further down, in a paragraph, a block quote, a
        // label over two lines, and a footnote.
        HtmlCase{"ForwardReferences", Mode::Soft, "[a] [^n]\n\n[a]: /u\n[^n]: t\n",
                 "<p><a href=\"/u\">a</a> <sup id=\"fnref:1\"><a href=\"#fn:1\" class=\"footnote-ref\" "
                 "role=\"doc-noteref\">1</a></sup></p>\n<div class=\"footnotes\" role=\"doc-endnotes\">\n<hr>\n<ol>\n"
                 "<li id=\"fn:1\">\n<p>t&#160;<a href=\"#fnref:1\" class=\"footnote-backref\" "
                 "role=\"doc-backlink\">&#x21a9;&#xfe0e;</a></p>\n</li>\n</ol>\n</div>\n"},
        HtmlCase{"ForwardReferenceInQuote", Mode::Soft, "> a\n> [b]\n>\n> [b]: /u\n",
                 "<blockquote>\n<p>a\n<a href=\"/u\">b</a></p>\n</blockquote>\n"},
        HtmlCase{"LabelOverTwoLines", Mode::Soft, "[x]\n\n[ x\n]: /u\n", "<p><a href=\"/u\">x</a></p>\n"},
        HtmlCase{"EscapedBracketDefinesNothing", Mode::Soft, "[x]\n\n\\[y]: /u\n[x]: /v\n",
                 "<p>[x]</p>\n<p>[y]: /u\n[x]: /v</p>\n"},
        // A task item waits for its link; the marker is taken once.
        HtmlCase{"TaskWaitsForDefinition", Mode::Soft, "- [ ] [a]\n\n[a]: /u\n",
                 "<ul>\n<li><input disabled=\"\" type=\"checkbox\"> <a href=\"/u\">a</a></li>\n</ul>\n"},
        // A table row waits for its link; the rows after it follow in order.
        HtmlCase{"TableRowWaitsForDefinition", Mode::Soft, "| a |\n|---|\n| [x] |\n| y |\n\n[x]: /u\n",
                 "<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td><a href=\"/u\">x</a></td>\n"
                 "</tr>\n<tr>\n<td>y</td>\n</tr>\n</tbody>\n</table>\n"},
        // A footnote defined in an item that is written (and its nodes given
        // back) while its list is open, before the reference.
        HtmlCase{"FootnoteInWrittenItem", Mode::Soft, "1. [^1]: note\n2. b\n\nx[^1]\n",
                 "<ol>\n<li></li>\n<li>b</li>\n</ol>\n<p>x<sup id=\"fnref:1\"><a href=\"#fn:1\" class=\"footnote-ref\" "
                 "role=\"doc-noteref\">1</a></sup></p>\n<div class=\"footnotes\" role=\"doc-endnotes\">\n<hr>\n<ol>\n"
                 "<li id=\"fn:1\">\n<p>note&#160;<a href=\"#fnref:1\" class=\"footnote-backref\" "
                 "role=\"doc-backlink\">&#x21a9;&#xfe0e;</a></p>\n</li>\n</ol>\n</div>\n"}));

// Documents made of random lines of the constructs above, in every mode:
// written as parsed, whole or in pieces, they give the bytes of the whole tree.
TEST(Streaming, RandomDocumentsGiveTheBytesOfTheWholeTree) {
  static constexpr std::string_view kPrefixes[] = {"", "", "", "> ", "- ", "  ", "    ", "1. ", "   ", "- - ", ": "};
  static constexpr std::string_view kBodies[] = {
      "a",     "b *c* d",   "[a]",   "[b][a]",  "[^1]",      "[^2] x", "[a]: /u",   "[b]: /v 't'", "[^1]: n",   "Term",
      ": def", "| a |",     "|---|", "| [a] |", "---",       "===",    "# h",       "```",         "<div>",     "",
      "",      "- [ ] [b]", "[ a",   "]: /w",   "\\[a]: /x", "***",    "[l](/u) x", "**s**_",      "<!-- c -->"};
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int doc = 0; doc < 600; ++doc) {
    std::string input;
    const std::uint32_t lines = 2 + next(30);
    for (std::uint32_t i = 0; i < lines; ++i) {
      for (std::uint32_t k = next(3); k > 0; --k) input += kPrefixes[next(std::size(kPrefixes))];
      input += kBodies[next(std::size(kBodies))];
      input += '\n';
    }
    for (Mode mode : {Mode::Pages, Mode::CommonMark}) {
      const std::string whole = Whole(input, mode);
      ASSERT_EQ(Convert(input, mode), whole) << input;
      ASSERT_EQ(InPieces(input, mode, 1 + next(40)), whole) << input;
    }
  }
}

// A paragraph writes its inlines in pieces while it is parsed, wherever no
// bracket is open and no delimiter may still pair: a paragraph of many
// kilobytes is written in several.
struct LongParagraph {
  const char* name;
  std::string before;  ///< Markdown before the repeated unit
  std::string unit;    ///< repeated to make the paragraph long
  std::string after;   ///< Markdown after the repetitions
  std::string html_before, unit_html, html_after;
};

void PrintTo(const LongParagraph& c, std::ostream* os) { *os << c.name; }

std::string Times(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class LongParagraphs : public ::testing::TestWithParam<LongParagraph> {};

TEST_P(LongParagraphs, WriteTheWholeParagraph) {
  const LongParagraph& c = GetParam();
  constexpr int kUnits = 3000;
  const std::string input = c.before + Times(c.unit, kUnits) + c.after;
  const std::string expected = c.html_before + Times(c.unit_html, kUnits) + c.html_after;
  EXPECT_EQ(Convert(input, Mode::Soft), expected);
  EXPECT_EQ(Whole(input, Mode::Soft), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongParagraphs,
    ::testing::Values(
        LongParagraph{"PairedEmphasis", "", "*a b* ", "z\n", "<p>", "<em>a b</em> ", "z</p>\n"},
        LongParagraph{"NestedKinds", "", "**a *b* c** ~~d~~ ", "z\n", "<p>",
                      "<strong>a <em>b</em> c</strong> <del>d</del> ", "z</p>\n"},
        // An opener that pairs only at the end holds everything after it.
        LongParagraph{"OpenerAcrossTheParagraph", "*", "a *b* ", "z*\n", "<p><em>", "a <em>b</em> ", "z</em></p>\n"},
        LongParagraph{"BracketsBetweenPairs", "", "*a* [b](/u) [c] ", "z\n", "<p>",
                      "<em>a</em> <a href=\"/u\">b</a> [c] ", "z</p>\n"},
        // An e-mail address may start a text node right after a code span,
        // also when a piece ended with the span.
        LongParagraph{"AddressesAfterCodeSpans", "", "`c`a@b.cd xyz ", "z\n", "<p>",
                      "<code>c</code><a href=\"mailto:a@b.cd\">a@b.cd</a> xyz ", "z</p>\n"},
        // A bracket that nothing closes: no autolink after it, emphasis as usual.
        LongParagraph{"BracketNeverClosed", "[a ", "*a b* www.x.com ", "z\n", "<p>[a ", "<em>a b</em> www.x.com ",
                      "z</p>\n"},
        LongParagraph{"AfterFailedBracket", "[*a* *b] c* ", "*a b* ", "z\n", "<p>[<em>a</em> <em>b] c</em> ",
                      "<em>a b</em> ", "z</p>\n"},
        LongParagraph{"TaskItem", "- [ ] ", "*a b* ", "z\n", "<ul>\n<li><input disabled=\"\" type=\"checkbox\"> ",
                      "<em>a b</em> ", "z</li>\n</ul>\n"},
        // The paragraph is parsed while definitions may come (enough blocks
        // follow for the writer to reach it) and misses one at its end: what
        // its pieces wrote is taken back, and it is written once.
        LongParagraph{"ReferenceDefinedLater", "", "*a b* ", "[r]\n\n" + Times("x\n\n", 100) + "[r]: /u\n", "<p>",
                      "<em>a b</em> ", "<a href=\"/u\">r</a></p>\n" + Times("<p>x</p>\n", 100)}));

// Footnote references are numbered as they are written. While definitions
// may still come, a parse that misses one is dropped, so its references must
// not be written before the parse is known to stand.
TEST(LongParagraphs, FootnoteReferencesNumberedOnce) {
  constexpr int kRefs = 500;
  const std::string input =
      "[^n]: t\n\n" + Times("*a b* ", 1000) + Times("*a*[^n] ", kRefs) + "[r]\n\n" + Times("x\n\n", 100) + "[r]: /u\n";
  std::string expected = "<p>" + Times("<em>a b</em> ", 1000);
  std::string backlinks;
  for (int k = 0; k < kRefs; ++k) {
    const std::string id = (k == 0 ? std::string() : std::to_string(k)) + ":1";
    expected += "<em>a</em><sup id=\"fnref" + id +
                "\"><a href=\"#fn:1\" class=\"footnote-ref\" role=\"doc-noteref\">1</a></sup> ";
    backlinks +=
        "&#160;<a href=\"#fnref" + id + "\" class=\"footnote-backref\" role=\"doc-backlink\">&#x21a9;&#xfe0e;</a>";
  }
  expected += "<a href=\"/u\">r</a></p>\n" + Times("<p>x</p>\n", 100) +
              "<div class=\"footnotes\" role=\"doc-endnotes\">\n<hr>\n<ol>\n"
              "<li id=\"fn:1\">\n<p>t" +
              backlinks + "</p>\n</li>\n</ol>\n</div>\n";
  EXPECT_EQ(Convert(input, Mode::Soft), expected);
  EXPECT_EQ(Whole(input, Mode::Soft), expected);
}

}  // namespace
}  // namespace quillbook::markdown::testing
