// Block structure: containers, leaf blocks, lazy continuation, tight and loose
// lists, code, HTML blocks, headings, breaks, reference definitions, line
// ends and the renderer's forms.
#include <gtest/gtest.h>

#include "block_cases.hpp"

namespace quillbook::markdown::testing {
namespace {

// Turns small Markdown inputs into HTML and compares the result byte for byte with the expected
// text. Each case is a row of data holding a name, a mode, an input and an output; one
// parameterized body hands the input and mode to Convert, so a new block rule needs a new row and
// no new code. The rows come in three instantiations: containers, leaf blocks, then input handling
// and output forms. A separate test calls Render directly with options it sets by hand. No row
// depends on another, so they can run alone or in any order.
class BlockStructure : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(BlockStructure, GivesExactHtml) {
  const HtmlCase& c = GetParam();
  // The input is printed on failure because the instantiations pass no name generator: gtest then
  // numbers the cases by position, and inserting a row shifts the numbers after it.
  EXPECT_EQ(Convert(c.input, c.mode), c.expected) << c.input;
}

// The leading :: in ::testing is needed, since this code sits in a namespace that is itself called
// testing. A blank line loosens the list whose items it separates: between inner items b and c it
// leaves the outer list tight, and between outer items a and c it leaves the sublist tight.
// Columns decide what belongs to an item: a tab after the dash reaches column 4, so a later line
// starting with a tab is still inside. With five spaces after the marker, one separates and four
// make indented code.
INSTANTIATE_TEST_SUITE_P(Containers, BlockStructure, ::testing::Values(
    HtmlCase{"lazy_paragraph_in_quote", Mode::Soft, "> a\nb\n",
             "<blockquote>\n<p>a\nb</p>\n</blockquote>\n"},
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
    HtmlCase{"item_with_indented_code", Mode::Soft, "-     code\n",
             "<ul>\n<li>\n<pre><code>code\n</code></pre>\n</li>\n</ul>\n"},
    HtmlCase{"tab_after_marker", Mode::Soft, "-\tfoo\n\n\tbar\n",
             "<ul>\n<li>\n<p>foo</p>\n<p>bar</p>\n</li>\n</ul>\n"},
    HtmlCase{"item_of_definitions_only_ends_at_second_blank", Mode::Soft, "- [a]: /u\n\n\n\t+ b\n",
             "<ul>\n<li></li>\n</ul>\n<pre><code>+ b\n</code></pre>\n"},
    HtmlCase{"deep_list_then_blank_lines", Mode::Soft, "- - - a\n\n\n\n      b\n",
             "<ul>\n<li>\n<ul>\n<li>\n<ul>\n<li>\n<p>a</p>\n<p>b</p>\n</li>\n</ul>\n</li>\n</ul>\n</li>\n</ul>\n"}));

// How an HTML block starts decides where it ends: div stops at a blank line, so *a* stays raw and
// *b* becomes emphasis, while pre, comments, processing instructions and CDATA run past blank
// lines to their own closer. Fence content loses at most the opening fence's indent: with an
// indent of two, three spaces before a leave one and two before b leave none. In the setext case
// the definition uses up the only line above, so the underline has no text to make a heading of
// and becomes a paragraph.
INSTANTIATE_TEST_SUITE_P(Leaves, BlockStructure, ::testing::Values(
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
    HtmlCase{"unclosed_comment_to_end", Mode::Soft, "<!-- a\n\nb\n", "<!-- a\n\nb\n"},
    HtmlCase{"comment_closed_same_line", Mode::Soft, "<!-- a --> b\n*c*\n", "<!-- a --> b\n<p><em>c</em></p>\n"},
    HtmlCase{"processing_instruction_kind3", Mode::Soft, "<?php\n\necho 1;\n?>\n*a*\n", "<?php\n\necho 1;\n?>\n<p><em>a</em></p>\n"},
    HtmlCase{"declaration_kind4", Mode::Soft, "<!DOCTYPE html>\n*a*\n", "<!DOCTYPE html>\n<p><em>a</em></p>\n"},
    HtmlCase{"cdata_kind5", Mode::Soft, "<![CDATA[\n\n]]>\n*a*\n", "<![CDATA[\n\n]]>\n<p><em>a</em></p>\n"},
    HtmlCase{"html_block_in_quote_ends_with_quote", Mode::Soft, "> <div>\n> a\nb\n", "<blockquote>\n<div>\na\n</blockquote>\n<p>b</p>\n"},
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

// The NUL case passes a length of 4, because a string built from the bare literal would stop after
// a. Its expected text is split after BD, since a hex escape takes in all hex digits that follow
// and would swallow the b. Under Mode::Pages a newline inside a paragraph already gives a break,
// and two trailing spaces or a backslash must not add a second. With extensions off, the footnote
// syntax reads as a link reference definition whose label is ^1.
INSTANTIATE_TEST_SUITE_P(InputAndForms, BlockStructure, ::testing::Values(
    HtmlCase{"empty", Mode::Pages, "", ""},
    HtmlCase{"only_blank_lines", Mode::Pages, "\n  \n\t\n", ""},
    HtmlCase{"two_lines_joined_by_br", Mode::Pages, "a\nb\n", "<p>a<br>\nb</p>\n"},
    HtmlCase{"hard_break_once", Mode::Pages, "a  \nb\\\nc\n", "<p>a<br>\nb<br>\nc</p>\n"},
    HtmlCase{"soft_break_without_hard_wraps", Mode::Soft, "a\nb\n", "<p>a\nb</p>\n"},
    HtmlCase{"crlf_and_cr", Mode::Soft, "a\r\nb\r\n\r\n- c\rd\r", "<p>a\nb</p>\n<ul>\n<li>c\nd</li>\n</ul>\n"},
    HtmlCase{"nul_replaced", Mode::Soft, std::string("a\0b\n", 4), "<p>a\xEF\xBF\xBD" "b</p>\n"},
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
  Options o;
  o.hard_wraps = false;
  o.unsafe = false;
  std::string out;
  // The div block runs to the blank line, so the script line belongs to it and one placeholder
  // stands for all three lines. Inline tags are replaced one by one, which keeps the c between
  // them.
  Render("<div>\n<script>x</script>\n</div>\n\na <b>c</b> [j](javascript:x) [d](Data:text/html,x) "
         "![i](data:image/png;base64,AA) [h](http://a)\n",
         o, out);
  // The link written with a capital Data: shows that the scheme is matched without regard to case,
  // while the PNG data URL of the image is let through. The img has no closing slash, so this text
  // also relies on the defaults of the options left unset.
  EXPECT_EQ(out,
            "<!-- raw HTML omitted -->\n<p>a <!-- raw HTML omitted -->c<!-- raw HTML omitted --> "
            "<a href=\"\">j</a> <a href=\"\">d</a> <img src=\"data:image/png;base64,AA\" alt=\"i\"> "
            "<a href=\"http://a\">h</a></p>\n");
}

}  // namespace
}  // namespace quillbook::markdown::testing
