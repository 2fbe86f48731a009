// The dialect's block extensions: footnotes (numbering, placement, back-links),
// definition lists, task list items and tables, each as a table of cases with
// the exact HTML.
#include <gtest/gtest.h>

#include <string>

#include "block_cases.hpp"

namespace quillbook::markdown::testing {
namespace {

/// The reference to footnote n; k > 0 for the k-th further reference.
std::string Ref(int n, int k = 0) {
  // The first reference has no ordinal and later ones count from 1: Ref(1) gives fnref:1, and
  // Ref(1, 2), the third reference to footnote 1, gives fnref2:1.
  std::string id = k > 0 ? "fnref" + std::to_string(k) : "fnref";
  std::string s = std::to_string(n);
  // The ordinal goes into the id alone. Repeated references to a footnote show the same number and
  // link to the same item, but need ids of their own for the back-links.
  return "<sup id=\"" + id + ":" + s + "\"><a href=\"#fn:" + s + "\" class=\"footnote-ref\" role=\"doc-noteref\">" +
         s + "</a></sup>";
}

/// The back-link of footnote n to its reference k (0: the first).
std::string Back(int n, int k = 0) {
  // Must build the same id as Ref for equal arguments, or the link would have no target: Back(1,
  // 2) points to fnref2:1.
  std::string id = k > 0 ? "fnref" + std::to_string(k) : "fnref";
  // The no-break space belongs to the link and is expected even when no text stands before it. The
  // last character reference is a variation selector that asks for the arrow as text, not as an
  // emoji.
  return "&#160;<a href=\"#" + id + ":" + std::to_string(n) +
         "\" class=\"footnote-backref\" role=\"doc-backlink\">&#x21a9;&#xfe0e;</a>";
}

/// The footnotes section around `items`.
std::string Section(const std::string& items, bool xhtml = false) {
  // The first literal is made a std::string because two character pointers cannot be added. The
  // XHTML setting changes the rule alone.
  return std::string("<div class=\"footnotes\" role=\"doc-endnotes\">\n") + (xhtml ? "<hr />\n" : "<hr>\n") +
         "<ol>\n" + items + "</ol>\n</div>\n";
}

// Back-links are not added here: the caller puts them into the blocks, since their place depends
// on the last block.
std::string Item(int n, const std::string& blocks) {
  return "<li id=\"fn:" + std::to_string(n) + "\">\n" + blocks + "</li>\n";
}

// One fixture serves the four groups of cases below. They are instantiated without a name
// generator, so tests are numbered by position, and inserting a case shifts the numbers after it.
// The case name appears through PrintTo and need not be unique across groups.
class Extensions : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(Extensions, GivesExactHtml) {
  const HtmlCase& c = GetParam();
  EXPECT_EQ(Convert(c.input, c.mode), c.expected) << c.input;
}

// The forms written out once in full, without the helpers above.
TEST(FootnoteForms, LiteralOutput) {
  // Holds the helpers to account: the expected text equals what Ref, Back, Item and Section build
  // for one footnote, so a slip in a helper fails the cases below but not this test.
  EXPECT_EQ(Convert("a[^x]\n\n[^x]: N\n", Mode::Pages),
            "<p>a<sup id=\"fnref:1\"><a href=\"#fn:1\" class=\"footnote-ref\" role=\"doc-noteref\">1</a></sup></p>\n"
            "<div class=\"footnotes\" role=\"doc-endnotes\">\n<hr>\n<ol>\n<li id=\"fn:1\">\n"
            "<p>N&#160;<a href=\"#fnref:1\" class=\"footnote-backref\" role=\"doc-backlink\">&#x21a9;&#xfe0e;</a></p>\n"
            "</li>\n</ol>\n</div>\n");
}

// Numbers follow the first reference, not the definitions: in the first case b is defined before
// a, but a is referenced first and gets 1, b gets 2, and the unused c vanishes. A reference found
// inside a footnote is numbered after those in the text. Back-links go inside the last block if it
// is a paragraph, otherwise after it, as with the code block and the empty definition. The section
// closes the document wherever the definitions stand. Labels match by exact case, and the first of
// two equal labels counts.
INSTANTIATE_TEST_SUITE_P(Footnotes, Extensions, ::testing::Values(
    HtmlCase{"numbered_by_first_reference_defs_at_top", Mode::Soft,
             "[^b]: Bee.\n[^a]: Ay.\n[^c]: Never used.\n\nx[^a] y[^a] z[^b]\n\nend\n",
             "<p>x" + Ref(1) + " y" + Ref(1, 1) + " z" + Ref(2) + "</p>\n<p>end</p>\n" +
                 Section(Item(1, "<p>Ay." + Back(1) + Back(1, 1) + "</p>\n") + Item(2, "<p>Bee." + Back(2) + "</p>\n"))},
    HtmlCase{"third_reference_ordinal_two", Mode::Soft, "a[^n] b[^n] c[^n]\n\n[^n]: N\n",
             "<p>a" + Ref(1) + " b" + Ref(1, 1) + " c" + Ref(1, 2) + "</p>\n" +
                 Section(Item(1, "<p>N" + Back(1) + Back(1, 1) + Back(1, 2) + "</p>\n"))},
    HtmlCase{"last_block_not_a_paragraph", Mode::Soft, "x[^1]\n\n[^1]: text\n\n    ```\n    code\n    ```\n",
             "<p>x" + Ref(1) + "</p>\n" +
                 Section(Item(1, "<p>text</p>\n<pre><code>code\n</code></pre>\n" + Back(1)))},
    HtmlCase{"several_paragraphs", Mode::Soft, "a[^1]\n\n[^1]: p1\n\n    p2\n",
             "<p>a" + Ref(1) + "</p>\n" + Section(Item(1, "<p>p1</p>\n<p>p2" + Back(1) + "</p>\n"))},
    HtmlCase{"references_in_list_and_table", Mode::Soft,
             "- item[^n]\n\n| h |\n|---|\n| c[^t] |\n\n[^n]: N\n[^t]: T\n",
             "<ul>\n<li>item" + Ref(1) + "</li>\n</ul>\n<table>\n<thead>\n<tr>\n<th>h</th>\n</tr>\n</thead>\n"
             "<tbody>\n<tr>\n<td>c" + Ref(2) + "</td>\n</tr>\n</tbody>\n</table>\n" +
                 Section(Item(1, "<p>N" + Back(1) + "</p>\n") + Item(2, "<p>T" + Back(2) + "</p>\n"))},
    HtmlCase{"labels_differing_in_case_do_not_match", Mode::Soft, "a[^note] b[^Note]\n\n[^Note]: x\n",
             "<p>a[^note] b" + Ref(1) + "</p>\n" + Section(Item(1, "<p>x" + Back(1) + "</p>\n"))},
    HtmlCase{"undefined_reference_stays_text", Mode::Soft, "a[^zz]\n", "<p>a[^zz]</p>\n"},
    HtmlCase{"no_reference_no_section", Mode::Soft, "[^1]: alone\n\ntext\n", "<p>text</p>\n"},
    HtmlCase{"reference_inside_footnote_numbered_after", Mode::Soft, "a[^1]\n\n[^1]: see[^2]\n[^2]: two\n",
             "<p>a" + Ref(1) + "</p>\n" +
                 Section(Item(1, "<p>see" + Ref(2) + Back(1) + "</p>\n") + Item(2, "<p>two" + Back(2) + "</p>\n"))},
    HtmlCase{"section_after_later_content", Mode::Soft, "[^1]: n\n\n# H\n\nt[^1]\n\n> q\n",
             "<h1>H</h1>\n<p>t" + Ref(1) + "</p>\n<blockquote>\n<p>q</p>\n</blockquote>\n" +
                 Section(Item(1, "<p>n" + Back(1) + "</p>\n"))},
    HtmlCase{"empty_definition", Mode::Soft, "x[^e]\n\n[^e]:\n", "<p>x" + Ref(1) + "</p>\n" + Section(Item(1, Back(1)))},
    HtmlCase{"lazy_line_and_unindented_end", Mode::Soft, "x[^1]\n\n[^1]: a\nb\n\nc\n",
             "<p>x" + Ref(1) + "</p>\n<p>c</p>\n" + Section(Item(1, "<p>a\nb" + Back(1) + "</p>\n"))},
    HtmlCase{"consecutive_definitions", Mode::Soft, "x[^1][^2]\n\n[^1]: a\n[^2]: b\n",
             "<p>x" + Ref(1) + Ref(2) + "</p>\n" +
                 Section(Item(1, "<p>a" + Back(1) + "</p>\n") + Item(2, "<p>b" + Back(2) + "</p>\n"))},
    HtmlCase{"first_of_equal_labels_wins", Mode::Soft, "x[^1]\n\n[^1]: first\n\n[^1]: second\n",
             "<p>x" + Ref(1) + "</p>\n" + Section(Item(1, "<p>first" + Back(1) + "</p>\n"))},
    HtmlCase{"pages_settings_break_in_footnote", Mode::Pages, "x[^1]\n\n[^1]: a\n    b\n",
             "<p>x" + Ref(1) + "</p>\n" + Section(Item(1, "<p>a<br>\nb" + Back(1) + "</p>\n"))},
    HtmlCase{"xhtml_rule", Mode::Xhtml, "x[^1]\n\n[^1]: a\n",
             "<p>x" + Ref(1) + "</p>\n" + Section(Item(1, "<p>a" + Back(1) + "</p>\n"), true)}));

// A blank line before the colon makes that description loose, with paragraph tags; a blank line
// inside it does not, so P1 and P2 of the tight case are joined by a bare line feed. Looseness is
// settled for each description: one stays tight while two is loose. Every line of the paragraph
// above becomes a term, after link definitions such as [r] are taken out. The colon must open the
// line, counted from the content of an enclosing list item, and a blank must follow it; otherwise
// the text stays a paragraph.
INSTANTIATE_TEST_SUITE_P(DefinitionLists, Extensions, ::testing::Values(
    HtmlCase{"tight", Mode::Soft, "Term\n: Def\n", "<dl>\n<dt>Term</dt>\n<dd>Def</dd>\n</dl>\n"},
    HtmlCase{"loose_after_blank_line", Mode::Soft, "Term\n\n: Def\n", "<dl>\n<dt>Term</dt>\n<dd>\n<p>Def</p>\n</dd>\n</dl>\n"},
    HtmlCase{"several_paragraphs", Mode::Soft, "Term\n\n: P1\n\n  P2\n",
             "<dl>\n<dt>Term</dt>\n<dd>\n<p>P1</p>\n<p>P2</p>\n</dd>\n</dl>\n"},
    HtmlCase{"several_paragraphs_tight", Mode::Soft, "Term\n: P1\n\n  P2\n",
             "<dl>\n<dt>Term</dt>\n<dd>P1\nP2</dd>\n</dl>\n"},
    HtmlCase{"two_terms_two_descriptions", Mode::Soft, "A\nB\n: one\n: two\n",
             "<dl>\n<dt>A</dt>\n<dt>B</dt>\n<dd>one</dd>\n<dd>two</dd>\n</dl>\n"},
    HtmlCase{"second_description_loose", Mode::Soft, "A\n: one\n\n: two\n",
             "<dl>\n<dt>A</dt>\n<dd>one</dd>\n<dd>\n<p>two</p>\n</dd>\n</dl>\n"},
    HtmlCase{"groups_join_one_list", Mode::Soft, "A\n: a\n\nB\n: b\n",
             "<dl>\n<dt>A</dt>\n<dd>a</dd>\n<dt>B</dt>\n<dd>b</dd>\n</dl>\n"},
    HtmlCase{"inline_content", Mode::Soft, "*T*\n: d `c`\n", "<dl>\n<dt><em>T</em></dt>\n<dd>d <code>c</code></dd>\n</dl>\n"},
    HtmlCase{"description_with_list", Mode::Soft, "T\n: a\n  - x\n",
             "<dl>\n<dt>T</dt>\n<dd>a\n<ul>\n<li>x</li>\n</ul>\n</dd>\n</dl>\n"},
    HtmlCase{"lazy_line_in_description", Mode::Pages, "T\n: line1\nline2\n",
             "<dl>\n<dt>T</dt>\n<dd>line1<br>\nline2</dd>\n</dl>\n"},
    HtmlCase{"colon_needs_blank_after", Mode::Soft, "A\n:b\n", "<p>A\n:b</p>\n"},
    HtmlCase{"indented_colon_is_text", Mode::Soft, "A\n : b\n", "<p>A\n: b</p>\n"},
    HtmlCase{"no_terms", Mode::Soft, ": b\n", "<p>: b</p>\n"},
    HtmlCase{"after_quote_is_lazy", Mode::Soft, "> T\n: d\n", "<blockquote>\n<p>T\n: d</p>\n</blockquote>\n"},
    HtmlCase{"inside_list_item", Mode::Soft, "- T\n  : d\n", "<ul>\n<li>\n<dl>\n<dt>T</dt>\n<dd>d</dd>\n</dl>\n</li>\n</ul>\n"},
    HtmlCase{"reference_definition_before_terms", Mode::Soft, "[r]: /u\nT\n: d\n",
             "<dl>\n<dt>T</dt>\n<dd>d</dd>\n</dl>\n"}));

// A marker counts only at the very start of a list item, so the second paragraph of an item keeps
// its brackets as text. A space or tab between the brackets means unchecked, x in either case
// means checked, and any other letter is text. One space follows the box even where the source has
// none, as in [x]done. In loose items the box sits inside the paragraph.
INSTANTIATE_TEST_SUITE_P(TaskLists, Extensions, ::testing::Values(
    HtmlCase{"unchecked_and_upper_x", Mode::Soft, "- [ ] a\n- [X] b\n",
             "<ul>\n<li><input disabled=\"\" type=\"checkbox\"> a</li>\n"
             "<li><input checked=\"\" disabled=\"\" type=\"checkbox\"> b</li>\n</ul>\n"},
    HtmlCase{"marker_directly_before_text", Mode::Soft, "- [x]done\n",
             "<ul>\n<li><input checked=\"\" disabled=\"\" type=\"checkbox\"> done</li>\n</ul>\n"},
    HtmlCase{"tab_inside_marker", Mode::Soft, "- [\t] a\n", "<ul>\n<li><input disabled=\"\" type=\"checkbox\"> a</li>\n</ul>\n"},
    HtmlCase{"second_paragraph_stays_text", Mode::Soft, "- a\n\n  [ ] b\n",
             "<ul>\n<li>\n<p>a</p>\n<p>[ ] b</p>\n</li>\n</ul>\n"},
    HtmlCase{"outside_list_stays_text", Mode::Soft, "[ ] a\n", "<p>[ ] a</p>\n"},
    HtmlCase{"other_letter_stays_text", Mode::Soft, "- [y] a\n", "<ul>\n<li>[y] a</li>\n</ul>\n"},
    HtmlCase{"loose_items", Mode::Soft, "1. [ ] a\n\n2. [x] b\n",
             "<ol>\n<li>\n<p><input disabled=\"\" type=\"checkbox\"> a</p>\n</li>\n"
             "<li>\n<p><input checked=\"\" disabled=\"\" type=\"checkbox\"> b</p>\n</li>\n</ol>\n"},
    HtmlCase{"xhtml_form", Mode::Xhtml, "- [ ] a\n", "<ul>\n<li><input disabled=\"\" type=\"checkbox\" /> a</li>\n</ul>\n"}));

// The delimiter row sets the alignments and must have as many cells as the head: two against one
// leaves a paragraph. Body rows are fitted to the head instead: with two columns, the row 1 gains
// an empty cell and 1 | 2 | 3 loses its third. An escaped pipe does not split a cell and loses its
// backslash even inside a code span. Only the line right above the delimiter becomes the head, so
// intro stays a paragraph. Dashes without a pipe under a single line make a heading. Without body
// rows, no tbody is written.
INSTANTIATE_TEST_SUITE_P(Tables, Extensions, ::testing::Values(
    HtmlCase{"alignments_in_head_and_body", Mode::Soft, "| a | b | c | d |\n| - | :- | :-: | -: |\n| 1 | 2 | 3 | 4 |\n",
             "<table>\n<thead>\n<tr>\n<th>a</th>\n<th style=\"text-align:left\">b</th>\n"
             "<th style=\"text-align:center\">c</th>\n<th style=\"text-align:right\">d</th>\n</tr>\n</thead>\n"
             "<tbody>\n<tr>\n<td>1</td>\n<td style=\"text-align:left\">2</td>\n"
             "<td style=\"text-align:center\">3</td>\n<td style=\"text-align:right\">4</td>\n</tr>\n</tbody>\n</table>\n"},
    HtmlCase{"head_only_has_no_body", Mode::Soft, "| a |\n| --- |\n",
             "<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n</table>\n"},
    HtmlCase{"escaped_pipes", Mode::Soft, "| a |\n|---|\n| `x\\|y` \\| z |\n",
             "<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td><code>x|y</code> | z</td>\n"
             "</tr>\n</tbody>\n</table>\n"},
    HtmlCase{"short_row_filled_long_row_cut", Mode::Soft, "a | b\n--|--\n1\n1 | 2 | 3\n",
             "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n"
             "<tr>\n<td>1</td>\n<td></td>\n</tr>\n<tr>\n<td>1</td>\n<td>2</td>\n</tr>\n</tbody>\n</table>\n"},
    HtmlCase{"cell_count_mismatch_is_paragraph", Mode::Soft, "| a | b |\n| --- |\n", "<p>| a | b |\n| --- |</p>\n"},
    HtmlCase{"paragraph_line_before_head", Mode::Soft, "intro\n| a |\n| - |\n",
             "<p>intro</p>\n<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n</table>\n"},
    HtmlCase{"ends_at_other_block", Mode::Soft, "| a |\n| - |\n| 1 |\n> q\n",
             "<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n</tr>\n</tbody>\n</table>\n"
             "<blockquote>\n<p>q</p>\n</blockquote>\n"},
    HtmlCase{"in_list_item", Mode::Soft, "- | a |\n  | - |\n  | 1 |\n",
             "<ul>\n<li>\n<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n</tr>\n"
             "</tbody>\n</table>\n</li>\n</ul>\n"},
    HtmlCase{"dash_only_delimiter_is_heading", Mode::Soft, "a\n---\n", "<h2>a</h2>\n"}));

}  // namespace
}  // namespace quillbook::markdown::testing
