// The block parser and the renderer: block structure (containers, leaf blocks,
// lazy continuation, tight and loose lists, code, HTML blocks, headings, breaks,
// reference definitions, line ends and the renderer's forms); the dialect's
// block extensions (footnotes, definition lists, task list items and tables),
// each as a table of cases with the exact HTML; and adversarial block
// structures that must finish with the right output at moderate sizes (speed
// is measured by the benchmark, not here).
#include <gtest/gtest.h>

#include <string>

#include "block_cases.hpp"

namespace quillbook::markdown::testing {
namespace {

// Checks the converter by feeding it Markdown and comparing the resulting HTML exactly.
// BlockStructure and Extensions are empty fixtures whose cases come from HtmlCase tables, and each
// case carries its own mode, which Convert turns into options. Expected footnote markup is
// assembled from Ref, Back, Item and Section, so these four have to agree on ids and numbers. The
// robustness tests generate input with Repeat, then either compare the whole output through
// SameText or count tags with Count where a full expected text would be unwieldy. The tests share
// no state and can run in any order.
class BlockStructure : public ::testing::TestWithParam<HtmlCase> {};

// Runs once for every case of the tables instantiated for BlockStructure. No name generator is
// passed, so gtest numbers the cases by position, and adding a case in the middle renumbers those
// after it. The case's own name still shows in a failure, through PrintTo, and the streamed input
// follows the difference.
TEST_P(BlockStructure, GivesExactHtml) {
  const HtmlCase& c = GetParam();
  EXPECT_EQ(Convert(c.input, c.mode), c.expected) << c.input;
}

// Which container a line belongs to, and whether a list is tight or loose. A blank line between
// two items makes their list loose, but only that list: in "- a\n  - b\n\n- c\n" the outer items
// get <p> while the inner b stays bare. Indentation is measured against the item's content: in "-
// - - a" each marker takes two columns, so after blank lines a b behind six spaces still joins the
// innermost item. An item with no content yet survives one line end but not a blank line, after
// which the indented text stands outside the list.
INSTANTIATE_TEST_SUITE_P(
    Containers, BlockStructure,
    ::testing::Values(
        HtmlCase{"lazy_paragraph_in_quote", Mode::Soft, "> a\nb\n", "<blockquote>\n<p>a\nb</p>\n</blockquote>\n"},
        HtmlCase{"no_laziness_after_blank", Mode::Soft, "> a\n\nb\n",
                 "<blockquote>\n<p>a</p>\n</blockquote>\n<p>b</p>\n"},
        HtmlCase{"lazy_in_nested_quotes", Mode::Soft, ">> a\nb\n",
                 "<blockquote>\n<blockquote>\n<p>a\nb</p>\n</blockquote>\n</blockquote>\n"},
        HtmlCase{"code_in_quote", Mode::Soft, ">     code\n",
                 "<blockquote>\n<pre><code>code\n</code></pre>\n</blockquote>\n"},
        HtmlCase{"tight_list", Mode::Soft, "- a\n- b\n", "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n"},
        HtmlCase{"loose_list", Mode::Soft, "- a\n\n- b\n",
                 "<ul>\n<li>\n<p>a</p>\n</li>\n<li>\n<p>b</p>\n</li>\n</ul>\n"},
        HtmlCase{"loose_inner_tight_outer", Mode::Soft, "- a\n  - b\n\n  - c\n- d\n",
                 "<ul>\n<li>a\n<ul>\n<li>\n<p>b</p>\n</li>\n<li>\n<p>c</p>\n</li>\n</ul>\n</li>\n<li>d</li>\n</ul>\n"},
        HtmlCase{"blank_line_after_sublist_loosens_outer", Mode::Soft, "- a\n  - b\n\n- c\n",
                 "<ul>\n<li>\n<p>a</p>\n<ul>\n<li>b</li>\n</ul>\n</li>\n<li>\n<p>c</p>\n</li>\n</ul>\n"},
        HtmlCase{"ordered_start", Mode::Soft, "3. a\n4. b\n", "<ol start=\"3\">\n<li>a</li>\n<li>b</li>\n</ol>\n"},
        HtmlCase{"bullet_change_starts_list", Mode::Soft, "- a\n+ b\n",
                 "<ul>\n<li>a</li>\n</ul>\n<ul>\n<li>b</li>\n</ul>\n"},
        HtmlCase{"only_one_interrupts_paragraph", Mode::Soft, "a\n2. b\n", "<p>a\n2. b</p>\n"},
        HtmlCase{"dash_after_paragraph_is_underline", Mode::Soft, "a\n-\n", "<h2>a</h2>\n"},
        HtmlCase{"empty_item_cannot_interrupt_paragraph", Mode::Soft, "a\n*\n", "<p>a\n*</p>\n"},
        HtmlCase{"item_starting_blank", Mode::Soft, "-\n  foo\n", "<ul>\n<li>foo</li>\n</ul>\n"},
        HtmlCase{"empty_item_then_blank_ends_it", Mode::Soft, "-\n\n  foo\n", "<ul>\n<li></li>\n</ul>\n<p>foo</p>\n"},
        HtmlCase{"second_blank_line_ends_empty_item_however_indented", Mode::Soft, "-\n  \n  a\n",
                 "<ul>\n<li></li>\n</ul>\n<p>a</p>\n"},
        HtmlCase{"blank_line_after_break_item_loosens_list", Mode::Soft, "- ***\n\n- t\n",
                 "<ul>\n<li>\n<hr>\n</li>\n<li>\n<p>t</p>\n</li>\n</ul>\n"},
        HtmlCase{"html_kind7_is_no_lazy_line_start", Mode::Pages, "- s\n<g c=\"\">\n",
                 "<ul>\n<li>s<br>\n<g c=\"\"></li>\n</ul>\n"},
        HtmlCase{"html_kind7_is_lazy_line_in_quote", Mode::Soft, "> a\n<span>\n",
                 "<blockquote>\n<p>a\n<span></p>\n</blockquote>\n"},
        HtmlCase{"item_with_indented_code", Mode::Soft, "-     code\n",
                 "<ul>\n<li>\n<pre><code>code\n</code></pre>\n</li>\n</ul>\n"},
        HtmlCase{"tab_after_marker", Mode::Soft, "-\tfoo\n\n\tbar\n",
                 "<ul>\n<li>\n<p>foo</p>\n<p>bar</p>\n</li>\n</ul>\n"},
        HtmlCase{"item_of_definitions_only_ends_at_second_blank", Mode::Soft, "- [a]: /u\n\n\n\t+ b\n",
                 "<ul>\n<li></li>\n</ul>\n<pre><code>+ b\n</code></pre>\n"},
        HtmlCase{
            "deep_list_then_blank_lines", Mode::Soft, "- - - a\n\n\n\n      b\n",
            "<ul>\n<li>\n<ul>\n<li>\n<ul>\n<li>\n<p>a</p>\n<p>b</p>\n</li>\n</ul>\n</li>\n</ul>\n</li>\n</ul>\n"}));

// Blocks that hold text rather than other blocks. A fence indented by two spaces takes up to two
// off each content line, so "   a" keeps one space and "  b" none. Only the first word of the info
// string becomes the class, decoded and then escaped again: a&amp;b\* is read as a&b* and written
// a&amp;b*. A closing fence needs at least the opening length, so three backticks inside four are
// content. In "[x]: /u\n===\n" the definition is taken out first, which leaves the underline no
// heading text, and it becomes a paragraph.
INSTANTIATE_TEST_SUITE_P(
    Leaves, BlockStructure,
    ::testing::Values(
        HtmlCase{"fence_info_unescaped", Mode::Soft, "```a&amp;b\\* c\nx < y\n```\n",
                 "<pre><code class=\"language-a&amp;b*\">x &lt; y\n</code></pre>\n"},
        HtmlCase{"fence_runs_to_end", Mode::Soft, "```\na\n\n", "<pre><code>a\n\n</code></pre>\n"},
        HtmlCase{"fence_indent_removed", Mode::Soft, "  ```\n   a\n  b\n  ```\n", "<pre><code> a\nb\n</code></pre>\n"},
        HtmlCase{"fence_in_item", Mode::Soft, "- ```\n  x\n  ```\n",
                 "<ul>\n<li>\n<pre><code>x\n</code></pre>\n</li>\n</ul>\n"},
        HtmlCase{"short_closing_fence_is_content", Mode::Soft, "````\n```\n````\n", "<pre><code>```\n</code></pre>\n"},
        HtmlCase{"indented_code_trailing_blanks", Mode::Soft, "    a\n\n    b\n\n\n",
                 "<pre><code>a\n\nb\n</code></pre>\n"},
        HtmlCase{"indented_code_cannot_interrupt", Mode::Soft, "a\n    b\n", "<p>a\nb</p>\n"},
        HtmlCase{"html_pre_keeps_blank_lines", Mode::Soft, "<pre>\na\n\nb\n</pre>\nc\n",
                 "<pre>\na\n\nb\n</pre>\n<p>c</p>\n"},
        HtmlCase{"html_div_ends_at_blank", Mode::Soft, "<div>\n*a*\n\n*b*\n", "<div>\n*a*\n<p><em>b</em></p>\n"},
        HtmlCase{"html_kind7_cannot_interrupt", Mode::Soft, "a\n<span>\n", "<p>a\n<span></p>\n"},
        HtmlCase{"html_kind7_alone", Mode::Soft, "<span class=\"x\">\n*a*\n", "<span class=\"x\">\n*a*\n"},
        HtmlCase{"closing_tag_of_kind1_name_is_paragraph", Mode::Soft, "</pre>\n\n</SCRIPT>\n",
                 "<p></pre></p>\n<p></SCRIPT></p>\n"},
        HtmlCase{"unclosed_comment_to_end", Mode::Soft, "<!-- a\n\nb\n", "<!-- a\n\nb\n"},
        HtmlCase{"comment_closed_same_line", Mode::Soft, "<!-- a --> b\n*c*\n", "<!-- a --> b\n<p><em>c</em></p>\n"},
        HtmlCase{"processing_instruction_kind3", Mode::Soft, "<?php\n\necho 1;\n?>\n*a*\n",
                 "<?php\n\necho 1;\n?>\n<p><em>a</em></p>\n"},
        HtmlCase{"declaration_kind4", Mode::Soft, "<!DOCTYPE html>\n*a*\n", "<!DOCTYPE html>\n<p><em>a</em></p>\n"},
        HtmlCase{"cdata_kind5", Mode::Soft, "<![CDATA[\n\n]]>\n*a*\n", "<![CDATA[\n\n]]>\n<p><em>a</em></p>\n"},
        HtmlCase{"html_block_in_quote_ends_with_quote", Mode::Soft, "> <div>\n> a\nb\n",
                 "<blockquote>\n<div>\na\n</blockquote>\n<p>b</p>\n"},
        HtmlCase{"script_copied", Mode::Pages, "<script>alert(1)</script>\n", "<script>alert(1)</script>\n"},
        HtmlCase{"setext_two_lines", Mode::Soft, "a\nb\n===\n", "<h1>a\nb</h1>\n"},
        HtmlCase{"setext_after_definition_only", Mode::Soft, "[x]: /u\n===\n", "<p>===</p>\n"},
        HtmlCase{"atx_closing_sequences", Mode::Soft, "## a ##\n#b\n# #\n### c \\#\n",
                 "<h2>a</h2>\n<p>#b</p>\n<h1></h1>\n<h3>c #</h3>\n"},
        HtmlCase{"heading_braces_kept", Mode::Pages, "# Title {#id .c}\n", "<h1>Title {#id .c}</h1>\n"},
        HtmlCase{"breaks_before_lists", Mode::Soft, "* * *\n- - -\n", "<hr>\n<hr>\n"},
        HtmlCase{"break_xhtml", Mode::Xhtml, "___\n", "<hr />\n"},
        HtmlCase{"reference_definition_used", Mode::Soft, "[a]: /u 'T'\n\n[a]\n",
                 "<p><a href=\"/u\" title=\"T\">a</a></p>\n"},
        HtmlCase{"reference_definitions_then_text", Mode::Soft, "[a]: /u\n[b]: /v\nc [b]\n",
                 "<p>c <a href=\"/v\">b</a></p>\n"}));

// Input normalisation, output forms and switched-off extensions. The NUL case passes an explicit
// length of 4, since a std::string made from the bare literal would stop at the NUL. Its expected
// literal is split before the b because b is a hex digit and would otherwise be read as part of
// the \xBD escape. In the href case two escapings are layered: the space, the non-ASCII bytes and
// the brackets are percent-encoded, then & and ' are written as HTML entities. The CommonMark
// cases show extension syntax falling back to plain text, or to an ordinary reference link for
// [^1].
INSTANTIATE_TEST_SUITE_P(
    InputAndForms, BlockStructure,
    ::testing::Values(
        HtmlCase{"empty", Mode::Pages, "", ""}, HtmlCase{"only_blank_lines", Mode::Pages, "\n  \n\t\n", ""},
        HtmlCase{"form_feed_line_is_text", Mode::Soft, "\f\n\n\v\n", "<p>\f</p>\n<p>\v</p>\n"},
        HtmlCase{"form_feed_after_marker_is_no_item", Mode::Soft, "-\fa\n", "<p>-\fa</p>\n"},
        HtmlCase{"two_lines_joined_by_br", Mode::Pages, "a\nb\n", "<p>a<br>\nb</p>\n"},
        HtmlCase{"hard_break_once", Mode::Pages, "a  \nb\\\nc\n", "<p>a<br>\nb<br>\nc</p>\n"},
        HtmlCase{"soft_break_without_hard_wraps", Mode::Soft, "a\nb\n", "<p>a\nb</p>\n"},
        HtmlCase{"crlf_and_cr", Mode::Soft, "a\r\nb\r\n\r\n- c\rd\r", "<p>a\nb</p>\n<ul>\n<li>c\nd</li>\n</ul>\n"},
        // Line ends found 16 bytes a step: ends past the first step, a last line without one.
        HtmlCase{"line_ends_in_long_lines", Mode::Soft,
                 "aaaaaaaaaaaaaaaaaaaa\rbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\r\n\r\n# ccccccccccccccccccc\r\n\n> "
                 "dddddddddddddddd\r> e",
                 "<p>aaaaaaaaaaaaaaaaaaaa\nbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb</p>\n<h1>ccccccccccccccccccc</h1>\n"
                 "<blockquote>\n<p>dddddddddddddddd\ne</p>\n</blockquote>\n"},
        // Code and HTML blocks keep lines that follow each other in the input as
        // a range of it, and copy from the first line that does not.
        HtmlCase{"fenced_code_and_html_blocks_from_the_input", Mode::Soft,
                 "```\na\n\nb\n```\n<div>\na\n</div>\n\n```\nc",
                 "<pre><code>a\n\nb\n</code></pre>\n<div>\na\n</div>\n<pre><code>c\n</code></pre>\n"},
        HtmlCase{"fenced_code_in_containers", Mode::Soft, "- ```\n  a\n  b\n  ```\n\n> ```\n> a\n>  b\n> ```\n",
                 "<ul>\n<li>\n<pre><code>a\nb\n</code></pre>\n</li>\n</ul>\n<blockquote>\n<pre><code>a\n "
                 "b\n</code></pre>\n</blockquote>\n"},
        HtmlCase{"fenced_code_lines_changed", Mode::Soft, "```\na\r\nb\n\tc\n```\n <div>\n  d\n",
                 "<pre><code>a\nb\n\tc\n</code></pre>\n <div>\n  d\n"},
        HtmlCase{"nul_replaced", Mode::Soft, std::string("a\0b\n", 4),
                 "<p>a\xEF\xBF\xBD"
                 "b</p>\n"},
        HtmlCase{"byte_order_mark_dropped", Mode::Soft, "\xEF\xBB\xBF# h\n", "<h1>h</h1>\n"},
        HtmlCase{"image_html_form", Mode::Pages, "![a *b*](/i.png \"t\")\n",
                 "<p><img src=\"/i.png\" alt=\"a b\" title=\"t\"></p>\n"},
        HtmlCase{"image_and_break_xhtml", Mode::Xhtml, "![a](/i.png)  \nc\n",
                 "<p><img src=\"/i.png\" alt=\"a\" /><br />\nc</p>\n"},
        HtmlCase{"href_percent_encoding", Mode::Soft, "[a](<b c?x=\xC3\xA4&y='z'[1]>)\n",
                 "<p><a href=\"b%20c?x=%C3%A4&amp;y=&#x27;z&#x27;%5B1%5D\">a</a></p>\n"},
        HtmlCase{"script_scheme_kept", Mode::Pages, "[x](javascript:alert(1))\n",
                 "<p><a href=\"javascript:alert(1)\">x</a></p>\n"},
        HtmlCase{"text_escaped", Mode::Soft, "a < b & \"c\" > d\n", "<p>a &lt; b &amp; &quot;c&quot; &gt; d</p>\n"},
        HtmlCase{"extensions_off_table_stays_text", Mode::CommonMark, "| a |\n| - |\n", "<p>| a |\n| - |</p>\n"},
        HtmlCase{"extensions_off_footnote_is_reference", Mode::CommonMark, "[^1]: x\n\n[^1]\n",
                 "<p><a href=\"x\">^1</a></p>\n"},
        HtmlCase{"extensions_off_no_description", Mode::CommonMark, "T\n: d\n", "<p>T\n: d</p>\n"},
        HtmlCase{"extensions_off_no_task", Mode::CommonMark, "- [ ] a\n", "<ul>\n<li>[ ] a</li>\n</ul>\n"}));

// Without the unsafe setting (never used by the pages) raw HTML is left out and
// destinations that run script are written empty, as the reference renderer does.
TEST(SafeRendering, RawHtmlOmittedAndScriptDestinationsEmptied) {
  // OptionsFor does not touch the unsafe field, so the options are filled in by hand here. Fields
  // not assigned keep the defaults of Options.
  Options o;
  o.hard_wraps = false;
  o.unsafe = false;
  std::string out;
  // The input puts a raw HTML block, ended by the blank line, before a paragraph with inline tags
  // and four destinations. "Data:" is capitalised so that the scheme test has to ignore case, and
  // the PNG data URL is there as the exception that must come through.
  Render(
      "<div>\n<script>x</script>\n</div>\n\na <b>c</b> [j](javascript:x) [d](Data:text/html,x) "
      "![i](data:image/png;base64,AA) [h](http://a)\n",
      o, out);
  // The whole block shrinks to one placeholder, while <b> and </b> get one each and the c between
  // them stays. An emptied link keeps its element and text; just the href is blank.
  EXPECT_EQ(out,
            "<!-- raw HTML omitted -->\n<p>a <!-- raw HTML omitted -->c<!-- raw HTML omitted --> "
            "<a href=\"\">j</a> <a href=\"\">d</a> <img src=\"data:image/png;base64,AA\" alt=\"i\"> "
            "<a href=\"http://a\">h</a></p>\n");
}

// Block extensions: footnotes (numbering, placement, back-links), definition
// lists, task list items, tables.

/// The reference to footnote n; k > 0 for the k-th further reference.
std::string Ref(int n, int k = 0) {
  // The ordinal goes before the colon and the footnote number after it: Ref(1) has id fnref:1,
  // Ref(1, 1) has fnref1:1 and Ref(1, 2) has fnref2:1. The first reference carries no ordinal, so
  // k counts from the second one.
  std::string id = k > 0 ? "fnref" + std::to_string(k) : "fnref";
  std::string s = std::to_string(n);
  // The link target depends on n alone, so all references to one footnote lead to the same list
  // item, whatever their ordinal.
  return "<sup id=\"" + id + ":" + s + "\"><a href=\"#fn:" + s + "\" class=\"footnote-ref\" role=\"doc-noteref\">" + s +
         "</a></sup>";
}

/// The back-link of footnote n to its reference k (0: the first).
std::string Back(int n, int k = 0) {
  // Has to form the same id as Ref for equal n and k, because the back-link points at the id of
  // that reference's <sup>. Change the scheme in both places or the expected links no longer meet.
  std::string id = k > 0 ? "fnref" + std::to_string(k) : "fnref";
  // The leading no-break space belongs to each back-link, so several can be joined without a
  // separator, as in Back(1) + Back(1, 1). The &#xfe0e; after the arrow is the Unicode variation
  // selector that asks for text rather than emoji presentation.
  return "&#160;<a href=\"#" + id + ":" + std::to_string(n) +
         "\" class=\"footnote-backref\" role=\"doc-backlink\">&#x21a9;&#xfe0e;</a>";
}

/// The footnotes section around `items`.
std::string Section(const std::string& items, bool xhtml = false) {
  // The first literal is wrapped in std::string because adding the conditional's const char* to a
  // bare literal would be adding two pointers, which does not compile. The flag changes the rule
  // alone; tags inside items are up to the caller.
  return std::string("<div class=\"footnotes\" role=\"doc-endnotes\">\n") + (xhtml ? "<hr />\n" : "<hr>\n") + "<ol>\n" +
         items + "</ol>\n</div>\n";
}

// Here n is the number given by order of first reference, not the label in the source. The caller
// places the back-links inside blocks: before the </p> of a closing paragraph, or after the last
// block when that is no paragraph. An empty definition passes just Back(n), so </li> follows the
// link without a line feed.
std::string Item(int n, const std::string& blocks) {
  return "<li id=\"fn:" + std::to_string(n) + "\">\n" + blocks + "</li>\n";
}

// A fixture of its own keeps the extension tables under a separate suite name, so they can be
// selected with a gtest filter apart from the core block cases.
class Extensions : public ::testing::TestWithParam<HtmlCase> {};

// TEST_P binds a body to one fixture, so the comparison is written again for Extensions. A table
// instantiated for this fixture runs through this body and not through the BlockStructure one.
TEST_P(Extensions, GivesExactHtml) {
  const HtmlCase& c = GetParam();
  EXPECT_EQ(Convert(c.input, c.mode), c.expected) << c.input;
}

// The forms written out once in full, without the helpers above.
TEST(FootnoteForms, LiteralOutput) {
  // Pins the markup itself: if the helpers and the renderer were changed in the same way, the
  // tables would still pass, but this literal would not. The label x also shows that the output
  // carries the number 1 and not the label.
  EXPECT_EQ(Convert("a[^x]\n\n[^x]: N\n", Mode::Pages),
            "<p>a<sup id=\"fnref:1\"><a href=\"#fn:1\" class=\"footnote-ref\" role=\"doc-noteref\">1</a></sup></p>\n"
            "<div class=\"footnotes\" role=\"doc-endnotes\">\n<hr>\n<ol>\n<li id=\"fn:1\">\n"
            "<p>N&#160;<a href=\"#fnref:1\" class=\"footnote-backref\" role=\"doc-backlink\">&#x21a9;&#xfe0e;</a></p>\n"
            "</li>\n</ol>\n</div>\n");
}

// Numbers follow the first reference in the text, not the definitions. In the first case ^a is
// referenced before ^b, so it becomes 1 although it is defined second, its repeat is Ref(1, 1),
// and the unreferenced ^c yields no item. A reference inside a footnote counts as well: note 1
// mentions ^2, which then becomes 2. Labels are compared with case, and the first of two equal
// definitions wins. Further blocks of a definition are indented by four spaces, while an
// unindented line directly below its paragraph still continues it.
INSTANTIATE_TEST_SUITE_P(
    Footnotes, Extensions,
    ::testing::Values(
        HtmlCase{
            "numbered_by_first_reference_defs_at_top", Mode::Soft,
            "[^b]: Bee.\n[^a]: Ay.\n[^c]: Never used.\n\nx[^a] y[^a] z[^b]\n\nend\n",
            "<p>x" + Ref(1) + " y" + Ref(1, 1) + " z" + Ref(2) + "</p>\n<p>end</p>\n" +
                Section(Item(1, "<p>Ay." + Back(1) + Back(1, 1) + "</p>\n") + Item(2, "<p>Bee." + Back(2) + "</p>\n"))},
        HtmlCase{"third_reference_ordinal_two", Mode::Soft, "a[^n] b[^n] c[^n]\n\n[^n]: N\n",
                 "<p>a" + Ref(1) + " b" + Ref(1, 1) + " c" + Ref(1, 2) + "</p>\n" +
                     Section(Item(1, "<p>N" + Back(1) + Back(1, 1) + Back(1, 2) + "</p>\n"))},
        HtmlCase{
            "last_block_not_a_paragraph", Mode::Soft, "x[^1]\n\n[^1]: text\n\n    ```\n    code\n    ```\n",
            "<p>x" + Ref(1) + "</p>\n" + Section(Item(1, "<p>text</p>\n<pre><code>code\n</code></pre>\n" + Back(1)))},
        HtmlCase{"several_paragraphs", Mode::Soft, "a[^1]\n\n[^1]: p1\n\n    p2\n",
                 "<p>a" + Ref(1) + "</p>\n" + Section(Item(1, "<p>p1</p>\n<p>p2" + Back(1) + "</p>\n"))},
        HtmlCase{"references_in_list_and_table", Mode::Soft,
                 "- item[^n]\n\n| h |\n|---|\n| c[^t] |\n\n[^n]: N\n[^t]: T\n",
                 "<ul>\n<li>item" + Ref(1) +
                     "</li>\n</ul>\n<table>\n<thead>\n<tr>\n<th>h</th>\n</tr>\n</thead>\n"
                     "<tbody>\n<tr>\n<td>c" +
                     Ref(2) + "</td>\n</tr>\n</tbody>\n</table>\n" +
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
        HtmlCase{"empty_definition", Mode::Soft, "x[^e]\n\n[^e]:\n",
                 "<p>x" + Ref(1) + "</p>\n" + Section(Item(1, Back(1)))},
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

// A blank line before the colon makes that one description loose, so "A\n: one\n\n: two\n" gives a
// bare first <dd> and a <p> in the second. In a tight description the first block is written
// directly into <dd>, and later paragraphs still get <p>. Each line of the paragraph above becomes
// its own <dt>, after any reference definitions are taken off. The colon has to stand at the
// container's content start with a blank after it. Under "> T" the line ": d" is a lazy
// continuation of the quoted paragraph, so no list arises.
INSTANTIATE_TEST_SUITE_P(
    DefinitionLists, Extensions,
    ::testing::Values(HtmlCase{"tight", Mode::Soft, "Term\n: Def\n", "<dl>\n<dt>Term</dt>\n<dd>Def</dd>\n</dl>\n"},
                      HtmlCase{"loose_after_blank_line", Mode::Soft, "Term\n\n: Def\n",
                               "<dl>\n<dt>Term</dt>\n<dd>\n<p>Def</p>\n</dd>\n</dl>\n"},
                      HtmlCase{"several_paragraphs", Mode::Soft, "Term\n\n: P1\n\n  P2\n",
                               "<dl>\n<dt>Term</dt>\n<dd>\n<p>P1</p>\n<p>P2</p>\n</dd>\n</dl>\n"},
                      HtmlCase{"several_paragraphs_tight", Mode::Soft, "Term\n: P1\n\n  P2\n",
                               "<dl>\n<dt>Term</dt>\n<dd>P1\n<p>P2</p>\n</dd>\n</dl>\n"},
                      HtmlCase{"tight_second_paragraph_indented_past_content", Mode::Soft, "T\n: a\n\n    b\n",
                               "<dl>\n<dt>T</dt>\n<dd>a\n<p>b</p>\n</dd>\n</dl>\n"},
                      HtmlCase{"tight_holds_first_block_directly", Mode::Soft, "T\n: - x\n",
                               "<dl>\n<dt>T</dt>\n<dd><ul>\n<li>x</li>\n</ul>\n</dd>\n</dl>\n"},
                      HtmlCase{"two_terms_two_descriptions", Mode::Soft, "A\nB\n: one\n: two\n",
                               "<dl>\n<dt>A</dt>\n<dt>B</dt>\n<dd>one</dd>\n<dd>two</dd>\n</dl>\n"},
                      HtmlCase{"second_description_loose", Mode::Soft, "A\n: one\n\n: two\n",
                               "<dl>\n<dt>A</dt>\n<dd>one</dd>\n<dd>\n<p>two</p>\n</dd>\n</dl>\n"},
                      HtmlCase{"groups_join_one_list", Mode::Soft, "A\n: a\n\nB\n: b\n",
                               "<dl>\n<dt>A</dt>\n<dd>a</dd>\n<dt>B</dt>\n<dd>b</dd>\n</dl>\n"},
                      HtmlCase{"inline_content", Mode::Soft, "*T*\n: d `c`\n",
                               "<dl>\n<dt><em>T</em></dt>\n<dd>d <code>c</code></dd>\n</dl>\n"},
                      HtmlCase{"description_with_list", Mode::Soft, "T\n: a\n  - x\n",
                               "<dl>\n<dt>T</dt>\n<dd>a\n<ul>\n<li>x</li>\n</ul>\n</dd>\n</dl>\n"},
                      HtmlCase{"lazy_line_in_description", Mode::Pages, "T\n: line1\nline2\n",
                               "<dl>\n<dt>T</dt>\n<dd>line1<br>\nline2</dd>\n</dl>\n"},
                      HtmlCase{"colon_needs_blank_after", Mode::Soft, "A\n:b\n", "<p>A\n:b</p>\n"},
                      HtmlCase{"indented_colon_is_text", Mode::Soft, "A\n : b\n", "<p>A\n: b</p>\n"},
                      HtmlCase{"no_terms", Mode::Soft, ": b\n", "<p>: b</p>\n"},
                      HtmlCase{"after_quote_is_lazy", Mode::Soft, "> T\n: d\n",
                               "<blockquote>\n<p>T\n: d</p>\n</blockquote>\n"},
                      HtmlCase{"inside_list_item", Mode::Soft, "- T\n  : d\n",
                               "<ul>\n<li>\n<dl>\n<dt>T</dt>\n<dd>d</dd>\n</dl>\n</li>\n</ul>\n"},
                      HtmlCase{"reference_definition_before_terms", Mode::Soft, "[r]: /u\nT\n: d\n",
                               "<dl>\n<dt>T</dt>\n<dd>d</dd>\n</dl>\n"}));

// The marker counts at the start of a list item's first paragraph and nowhere else, with a space,
// a tab, x or X between the brackets. The output has one space after the input element even when
// the source has none, as in "[x]done". In a loose list the checkbox sits inside the <p>. Since
// the comparison is exact, the attribute order matters too: checked comes before disabled.
INSTANTIATE_TEST_SUITE_P(
    TaskLists, Extensions,
    ::testing::Values(HtmlCase{"unchecked_and_upper_x", Mode::Soft, "- [ ] a\n- [X] b\n",
                               "<ul>\n<li><input disabled=\"\" type=\"checkbox\"> a</li>\n"
                               "<li><input checked=\"\" disabled=\"\" type=\"checkbox\"> b</li>\n</ul>\n"},
                      HtmlCase{"marker_directly_before_text", Mode::Soft, "- [x]done\n",
                               "<ul>\n<li><input checked=\"\" disabled=\"\" type=\"checkbox\"> done</li>\n</ul>\n"},
                      HtmlCase{"tab_inside_marker", Mode::Soft, "- [\t] a\n",
                               "<ul>\n<li><input disabled=\"\" type=\"checkbox\"> a</li>\n</ul>\n"},
                      HtmlCase{"second_paragraph_stays_text", Mode::Soft, "- a\n\n  [ ] b\n",
                               "<ul>\n<li>\n<p>a</p>\n<p>[ ] b</p>\n</li>\n</ul>\n"},
                      HtmlCase{"outside_list_stays_text", Mode::Soft, "[ ] a\n", "<p>[ ] a</p>\n"},
                      HtmlCase{"other_letter_stays_text", Mode::Soft, "- [y] a\n", "<ul>\n<li>[y] a</li>\n</ul>\n"},
                      HtmlCase{"loose_items", Mode::Soft, "1. [ ] a\n\n2. [x] b\n",
                               "<ol>\n<li>\n<p><input disabled=\"\" type=\"checkbox\"> a</p>\n</li>\n"
                               "<li>\n<p><input checked=\"\" disabled=\"\" type=\"checkbox\"> b</p>\n</li>\n</ol>\n"},
                      HtmlCase{"xhtml_form", Mode::Xhtml, "- [ ] a\n",
                               "<ul>\n<li><input disabled=\"\" type=\"checkbox\" /> a</li>\n</ul>\n"}));

// The head decides the shape: it must have as many cells as the delimiter row, and body rows are
// filled or cut to that count, so under two columns "1" gains an empty cell and "1 | 2 | 3" loses
// its third. Just the last paragraph line becomes the head; "intro" before it stays a paragraph.
// An escaped pipe loses its backslash even inside a code span, giving x|y. Inline parsing works
// cell by cell, so "[d | e]" forms no link although [e] is defined, and emphasis cannot span two
// cells.
INSTANTIATE_TEST_SUITE_P(
    Tables, Extensions,
    ::testing::Values(
        HtmlCase{"alignments_in_head_and_body", Mode::Soft,
                 "| a | b | c | d |\n| - | :- | :-: | -: |\n| 1 | 2 | 3 | 4 |\n",
                 "<table>\n<thead>\n<tr>\n<th>a</th>\n<th style=\"text-align:left\">b</th>\n"
                 "<th style=\"text-align:center\">c</th>\n<th style=\"text-align:right\">d</th>\n</tr>\n</thead>\n"
                 "<tbody>\n<tr>\n<td>1</td>\n<td style=\"text-align:left\">2</td>\n"
                 "<td style=\"text-align:center\">3</td>\n<td "
                 "style=\"text-align:right\">4</td>\n</tr>\n</tbody>\n</table>\n"},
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
                 "<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n</tr>\n</tbody>\n</"
                 "table>\n"
                 "<blockquote>\n<p>q</p>\n</blockquote>\n"},
        HtmlCase{"in_list_item", Mode::Soft, "- | a |\n  | - |\n  | 1 |\n",
                 "<ul>\n<li>\n<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n</tr>\n"
                 "</tbody>\n</table>\n</li>\n</ul>\n"},
        HtmlCase{"dash_only_delimiter_is_heading", Mode::Soft, "a\n---\n", "<h2>a</h2>\n"},
        // Body rows get their cells when written: in a footnote too, filled and
        // aligned from the head, with references defined after the table.
        HtmlCase{"in_footnote_with_later_reference", Mode::Soft,
                 "x[^1]\n\n[^1]: | a | b |\n    | - | -: |\n    | *1* | [r] |\n    | 3\n\n[r]: /u\n",
                 "<p>x" + Ref(1) + "</p>\n" +
                     Section(Item(1,
                                  "<table>\n<thead>\n<tr>\n<th>a</th>\n<th style=\"text-align:right\">b</th>\n</tr>\n"
                                  "</thead>\n<tbody>\n<tr>\n<td><em>1</em></td>\n<td style=\"text-align:right\"><a "
                                  "href=\"/u\">r</a></td>\n</tr>\n<tr>\n<td>3</td>\n<td "
                                  "style=\"text-align:right\"></td>\n</tr>\n</tbody>\n</table>\n" +
                                      Back(1)))},
        HtmlCase{"inline_constructs_end_at_cell_edges", Mode::Soft,
                 "| *a | b* |\n|---|---|\n| *c | [d |\n| e] | `f |\n\n[e]: /e\n",
                 "<table>\n<thead>\n<tr>\n<th>*a</th>\n<th>b*</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>*c</td>\n"
                 "<td>[d</td>\n</tr>\n<tr>\n<td>e]</td>\n<td>`f</td>\n</tr>\n</tbody>\n</table>\n"}));

// Adversarial block structures: deep nesting, wide and long tables, the table
// output cap, many footnotes and references.

std::string Repeat(std::string_view s, int n) {
  std::string out;
  // Expects n to be zero or more. A negative n would turn into a huge size in the cast, and
  // reserve would throw std::length_error for a non-empty s. With zero the result is the empty
  // string.
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.append(s);
  return out;
}

/// Equal strings; on a difference, the position and a short excerpt (outputs here are large).
::testing::AssertionResult SameText(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // Ends at the first differing byte, or at the shorter length when one text is a prefix of the
  // other. It never exceeds either size, so both substr calls below are valid: for "ab" and "abc"
  // it stops at 2 and the excerpts are "" and "c".
  std::size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  // Returning a failure result lets EXPECT_TRUE print this short message, where EXPECT_EQ would
  // print both texts. The excerpts are cut to 40 bytes.
  return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at " << i << ": \"" << actual.substr(i, 40)
                                       << "\" instead of \"" << expected.substr(i, 40) << "\"";
}

// The search resumes one byte after the start of the last match, so overlapping matches count:
// "aa" occurs twice in "aaa". The needles passed in these tests cannot overlap themselves, so the
// result is the plain number of occurrences.
std::size_t Count(std::string_view haystack, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t p = haystack.find(needle); p != std::string_view::npos; p = haystack.find(needle, p + 1)) ++n;
  return n;
}

// Every ">" opens another quote without needing a space between them. Code that recursed once per
// level would hold 50,000 frames at this depth, and running out of stack would end the whole test
// program instead of failing one test.
TEST(BlockRobustness, FiftyThousandNestedQuotes) {
  const int n = 50000;
  // The expected text has 13 bytes of opening and 14 of closing tag per level plus 9 for the
  // paragraph, 1,350,009 in all, which is why SameText does the comparison.
  EXPECT_TRUE(SameText(Convert(Repeat(">", n) + " a\n", Mode::Soft),
                       Repeat("<blockquote>\n", n) + "<p>a</p>\n" + Repeat("</blockquote>\n", n)));
}

// Covers two costs of depth: opening all lists from a single line, then keeping them open across
// many blank lines.
TEST(BlockRobustness, ListsNestedTenThousandDeep) {
  const int n = 10000;
  // The outermost list starts the output, so it has no line feed before it; each of the n - 1
  // inner lists does, as it follows an <li>. With n = 2 this gives "<ul>\n<li>\n<ul>\n<li>a" and
  // then the closing pair twice.
  std::string expected = "<ul>\n<li>" + Repeat("\n<ul>\n<li>", n - 1) + "a" + Repeat("</li>\n</ul>\n", n);
  // The closing "a" matters: a line of nothing but three or more dashes and spaces would be a
  // thematic break, not nested items.
  EXPECT_TRUE(SameText(Convert(Repeat("- ", n) + "a\n", Mode::Soft), expected));
  // Blank lines inside the deepest item, then a line continuing it.
  std::string deep = Repeat("- ", n) + "a\n" + Repeat("\n", n) + std::string(2 * n, ' ') + "b\n";
  // Each "- " takes two columns, so the 2 * n = 20,000 spaces bring b exactly to the content of
  // the innermost item. All 10,000 items stay open over 10,000 blank lines, so work done per line
  // and per open item would add up to 100 million steps.
  std::string out = Convert(deep, Mode::Soft);
  // The blank lines separate two paragraphs of the same item, which makes the innermost list
  // loose, and both paragraphs get <p>.
  EXPECT_NE(out.find("<li>\n<p>a</p>\n<p>b</p>\n</li>"), std::string::npos);
  // Still n lists: the continuation line neither closed a level and reopened it nor started a new
  // list.
  EXPECT_EQ(Count(out, "<ul>"), static_cast<std::size_t>(n));
}

TEST(BlockRobustness, ListsNestedByIndentation) {
  const int n = 1000;
  std::string in;
  // Line i is indented by 2 * i spaces, which is where the content of item i - 1 begins, so it
  // opens a list inside that item. The last line has 1,998 spaces, and the input comes to
  // 1,003,000 bytes.
  for (int i = 0; i < n; ++i) in += std::string(2 * static_cast<std::size_t>(i), ' ') + "- a\n";
  std::string out = Convert(in, Mode::Soft);
  // The text directly after <li> also proves the lists tight; a loose item would read "<li>\n<p>a"
  // and not be counted.
  EXPECT_EQ(Count(out, "<li>a"), static_cast<std::size_t>(n));
  // As many lists as items means that each item is alone in its list, so no line was taken as a
  // sibling of the one before.
  EXPECT_EQ(Count(out, "</ul>"), static_cast<std::size_t>(n));
}

TEST(BlockRobustness, TableOfTenThousandRows) {
  // The centre marker is on the second column only, so the x cells come out as a plain <td> and
  // the y cells with a style.
  std::string in = "| a | b |\n|---|:-:|\n" + Repeat("| x | y |\n", 10000);
  std::string out = Convert(in, Mode::Soft);
  // One head row plus 10,000 body rows.
  EXPECT_EQ(Count(out, "<tr>"), 10001u);
  EXPECT_EQ(Count(out, "<td style=\"text-align:center\">y</td>"), 10000u);
}

TEST(BlockRobustness, TableOfFiveThousandColumns) {
  // The outer pipes only frame the row, so each of the three lines has exactly 5,000 cells. Head
  // and delimiter row must match in count, or the text would remain a paragraph.
  std::string in = "|" + Repeat("h|", 5000) + "\n|" + Repeat("-|", 5000) + "\n|" + Repeat("c|", 5000) + "\n";
  std::string out = Convert(in, Mode::Soft);
  EXPECT_EQ(Count(out, "<th>h</th>"), 5000u);
  EXPECT_EQ(Count(out, "<td>c</td>"), 5000u);
}

// Rows shorter than the head are filled with empty cells, at most 100,000 per
// document; the row that would pass the cap ends the table.
TEST(BlockRobustness, FilledCellsAreCapped) {
  // Each "x" line supplies one of 1,000 cells, so it costs 999 filled ones.
  std::string in = "|" + Repeat("h|", 1000) + "\n|" + Repeat("-|", 1000) + "\n" + Repeat("x\n", 300);
  std::string out = Convert(in, Mode::Soft);
  EXPECT_EQ(Count(out, "<tr>"), 101u);  // the head and 100 rows of 999 filled cells each
  // 100 rows fill 100 * 999 = 99,900 cells. The next row would bring the total to 100,899, beyond
  // the cap, so it is not added even in part.
  EXPECT_EQ(Count(out, "<td></td>"), 99900u);
  // The 200 lines left over are not lost: the first one starts a paragraph right after the table
  // and the others continue it.
  EXPECT_NE(out.find("</table>\n<p>x\nx\n"), std::string::npos);
}

TEST(BlockRobustness, UnclosedFenceAndComment) {
  // Without a closing fence the code block runs to the end of the input, and the renderer still
  // writes the closing tags.
  EXPECT_TRUE(SameText(Convert("```\n" + Repeat("a\n", 1000), Mode::Soft),
                       "<pre><code>" + Repeat("a\n", 1000) + "</code></pre>\n"));
  // A comment block ends at "-->" and not at a blank line, so the output equals the input, with no
  // closing mark added.
  EXPECT_TRUE(SameText(Convert("<!--\n" + Repeat("a\n\n", 1000), Mode::Soft), "<!--\n" + Repeat("a\n\n", 1000)));
}

TEST(BlockRobustness, ManyFootnotesAndReferences) {
  const int n = 2000;
  std::string in;
  // All references stand in one paragraph in label order, so label i gets number i + 1.
  for (int i = 0; i < n; ++i) in += "x[^" + std::to_string(i) + "] ";
  in += "\n\n";
  // The definitions follow each other without blank lines, so each one has to end the paragraph of
  // the previous one.
  for (int i = 0; i < n; ++i) in += "[^" + std::to_string(i) + "]: n\n";
  std::string out = Convert(in, Mode::Soft);
  EXPECT_EQ(Count(out, "class=\"footnote-ref\""), static_cast<std::size_t>(n));
  EXPECT_EQ(Count(out, "class=\"footnote-backref\""), static_cast<std::size_t>(n));
  // Label 1999 is the last to be referenced and becomes number 2000. With a single reference per
  // note, the back-link has no ordinal.
  EXPECT_NE(out.find("<li id=\"fn:2000\">\n<p>n&#160;<a href=\"#fnref:2000\""), std::string::npos);

  // The reverse load: one definition, placed ahead of its uses, with 2,000 references to it.
  std::string one = "[^a]: n\n\n" + Repeat("x[^a] ", n) + "\n";
  std::string out1 = Convert(one, Mode::Soft);
  // All 2,000 back-links end up in the single footnote item, one per reference.
  EXPECT_EQ(Count(out1, "class=\"footnote-backref\""), static_cast<std::size_t>(n));
  // The first reference has no ordinal and the others run from 1 to 1999, so this is the last one.
  // Searching for id= finds the reference itself and not the back-link, which holds the same id in
  // its href.
  EXPECT_NE(out1.find("id=\"fnref1999:1\""), std::string::npos);
}

TEST(BlockRobustness, LazyLineUnderDeepQuotesAndItems) {
  const int n = 5000;
  // The second line carries none of the 5,000 quote and 5,000 list markers, yet it continues the
  // open paragraph, so all 10,000 containers have to stay open.
  std::string out = Convert(Repeat("> - ", n) + "T\ntext\n", Mode::Soft);
  // In the n - 1 outer levels a quote follows the item, so <li> ends with a line feed. The
  // innermost item is tight and holds the text directly, so it is written out separately.
  EXPECT_TRUE(SameText(out, Repeat("<blockquote>\n<ul>\n<li>\n", n - 1) + "<blockquote>\n<ul>\n<li>T\ntext" +
                                Repeat("</li>\n</ul>\n</blockquote>\n", n)));
}

}  // namespace
}  // namespace quillbook::markdown::testing
