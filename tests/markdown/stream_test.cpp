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

}  // namespace
}  // namespace quillbook::markdown::testing
