// Inline parsing: emphasis, code spans, escapes, line breaks, links, images, autolinks, raw HTML.
#include <gtest/gtest.h>

#include <string>

#include "inline_render.hpp"

namespace quillbook::markdown::testing {
namespace {

/// Markdown text and the inline tree it must give.
struct InlineCase {
  // Shown in failure output through PrintTo. The suites pass no name generator, so GoogleTest
  // numbers the tests by position, and inserting a case in the middle shifts the numbers of those
  // after it.
  const char* name;
  const char* input;
  const char* expected;
};

void PrintTo(const InlineCase& c, std::ostream* os) { *os << c.name; }

class EmphasisTest : public ::testing::TestWithParam<InlineCase> {};

TEST_P(EmphasisTest, GivesTree) {
  const InlineCase& c = GetParam();
  InlineSetup setup;
  // The last emphasis case expects ~~a~~ back unchanged, which holds only while strikethrough is
  // off.
  setup.extensions = false;
  EXPECT_EQ(RenderInlines(c.input, setup), c.expected) << c.input;
}

// A run that can both open and close may not pair with another when their lengths add up to a
// multiple of three, unless both lengths are such multiples. In *foo**bar* the inner ** could do
// both and 1 + 2 = 3, so it stays text and the single stars pair. In foo***bar***baz the sum is 6,
// but both runs are 3 long, so they pair as emphasis around strong.
INSTANTIATE_TEST_SUITE_P(Cases, EmphasisTest, ::testing::Values(
    InlineCase{"simple", "*a* _b_", "<em>a</em> <em>b</em>"},
    InlineCase{"strong", "**a** __b__", "<strong>a</strong> <strong>b</strong>"},
    InlineCase{"triple", "***a***", "<em><strong>a</strong></em>"},
    InlineCase{"opener_longer", "***a**", "*<strong>a</strong>"},
    InlineCase{"intraword_star", "a*b*c", "a<em>b</em>c"},
    InlineCase{"intraword_underscore_literal", "snake_case_name", "snake_case_name"},
    InlineCase{"space_after_opener", "* a *", "* a *"},
    InlineCase{"rule_of_three", "*foo**bar**baz*", "<em>foo<strong>bar</strong>baz</em>"},
    InlineCase{"rule_of_three_blocks", "*foo**bar*", "<em>foo**bar</em>"},
    InlineCase{"multiple_of_three_both", "foo***bar***baz", "foo<em><strong>bar</strong></em>baz"},
    InlineCase{"punctuation_flanking", "*(*foo*)*", "<em>(<em>foo</em>)</em>"},
    InlineCase{"unicode_punctuation_opens", "a*\xe2\x80\x9c" "b\xe2\x80\x9d*", "a*\xe2\x80\x9c" "b\xe2\x80\x9d*"},
    InlineCase{"symbol_counts_as_punctuation", "\xe2\x82\xac*a*\xe2\x82\xac", "\xe2\x82\xac<em>a</em>\xe2\x82\xac"},
    InlineCase{"nbsp_is_whitespace", "*\xc2\xa0" "a*", "*\xc2\xa0" "a*"},
    InlineCase{"mismatched_chars", "*a_", "*a_"},
    // A closer that failed because it could also open must not hide the opener from later
    // closers that cannot open (the search bound depends on that too).
    InlineCase{"search_bound_by_can_open", "*a**b *y*** c**", "<em>a<strong>b <em>y</em></strong> c</em>*"},
    InlineCase{"unclosed_inside_link", "[*a](u)*", "<a href=\"u\">*a</a>*"},
    InlineCase{"tildes_plain_without_extensions", "~~a~~", "~~a~~"}));

// A fixture of its own, because these cases also need link reference definitions; it shares
// InlineCase and its PrintTo with EmphasisTest.
class InlineConstructTest : public ::testing::TestWithParam<InlineCase> {};

TEST_P(InlineConstructTest, GivesTree) {
  const InlineCase& c = GetParam();
  InlineSetup setup;
  setup.extensions = false;
  // One definition per line, as they would open a paragraph. The labels differ in case from some
  // of the uses, so [REF], [Ref] and [ÜNÏ] resolve only if labels are folded, beyond ASCII too.
  // The title T tells a resolved [ref] from a link without a title.
  setup.definitions = "[ref]: /r \"T\"\n[Ünï]: /u\n[long]: /long-destination";
  EXPECT_EQ(RenderInlines(c.input, setup), c.expected) << c.input;
}

// Many cases sit on either side of a rule. Two spaces right before the newline make a hard break,
// but in "a  \t\nb" the tab comes last, so the break is soft. A code span needs a closing run of
// equal length, so three backticks do not pair with two. An inner link keeps the outer brackets
// literal, while an image may sit inside a link.
INSTANTIATE_TEST_SUITE_P(Cases, InlineConstructTest, ::testing::Values(
    InlineCase{"code_span", "`a` ``b`c``", "<code>a</code> <code>b`c</code>"},
    InlineCase{"code_span_strips_one_space", "`` `x` ``", "<code>`x`</code>"},
    InlineCase{"code_span_newline_is_space", "`a\nb`", "<code>a b</code>"},
    InlineCase{"code_span_unmatched_run", "```a``", "```a``"},
    // After a search to the end, a later span of an already seen length must still be found.
    InlineCase{"code_span_after_full_scan", "``x `a` `b`", "``x <code>a</code> <code>b</code>"},
    InlineCase{"escapes", "\\*a\\* \\q", "*a* \\q"},
    InlineCase{"escaped_backtick", "\\`a`", "`a`"},
    InlineCase{"entities", "&amp; &copy; &#35; &#x22; &nope; &#0;", "&amp; \xc2\xa9 # &quot; &amp;nope; \xef\xbf\xbd"},
    InlineCase{"hard_break_trims_blanks", "a \t  \n   b", "a<br>b"},
    InlineCase{"tab_before_line_end_is_soft", "a  \t\nb", "a\nb"},
    InlineCase{"soft_break", "a \n b", "a\nb"},
    InlineCase{"backslash_hard_break", "a\\\nb", "a<br>b"},
    InlineCase{"trailing_blanks_dropped", "a  ", "a"},
    InlineCase{"inline_link", "[a *b*](/u \"t\")", "<a href=\"/u\" title=\"t\">a <em>b</em></a>"},
    InlineCase{"pointy_destination", "[a](<b c>)", "<a href=\"b c\">a</a>"},
    InlineCase{"destination_escapes", "[a](/\\(x\\)&amp;)", "<a href=\"/(x)&amp;\">a</a>"},
    InlineCase{"balanced_parens", "[a](b(c)d)", "<a href=\"b(c)d\">a</a>"},
    InlineCase{"empty_destination", "[a]()", "<a href=\"\">a</a>"},
    InlineCase{"no_link_in_link", "[a [b](c) d](e)", "[a <a href=\"c\">b</a> d](e)"},
    InlineCase{"image_in_link", "[![i](s)](l)", "<a href=\"l\"><img src=\"s\">i</img></a>"},
    InlineCase{"full_reference", "[x][REF]", "<a href=\"/r\" title=\"T\">x</a>"},
    InlineCase{"collapsed_reference", "[ref][]", "<a href=\"/r\" title=\"T\">ref</a>"},
    InlineCase{"shortcut_reference", "[Ref]", "<a href=\"/r\" title=\"T\">Ref</a>"},
    InlineCase{"unicode_label_folds", "[ÜNÏ]", "<a href=\"/u\">ÜNÏ</a>"},
    InlineCase{"undefined_full_reference", "[x][nope]", "[x][nope]"},
    InlineCase{"brackets_in_shortcut", "[[ref]]", "[<a href=\"/r\" title=\"T\">ref</a>]"},
    InlineCase{"uri_autolink", "<http://a.b/c?d&amp;e>", "<a href=\"http://a.b/c?d&amp;e\">http://a.b/c?d&amp;e</a>"},
    InlineCase{"email_autolink", "<me@x.org>", "<a href=\"mailto:me@x.org\">me@x.org</a>"},
    InlineCase{"not_autolink", "<a b@c>", "&lt;a b@c&gt;"},
    InlineCase{"raw_tag", "a <b class=\"x\">c</b>", "a <b class=\"x\">c</b>"},
    InlineCase{"raw_comment", "<!-- a -->", "<!-- a -->"},
    InlineCase{"short_comments", "<!--> <!--->", "<!--> <!--->"},
    InlineCase{"processing_instruction", "<?php x ?>", "<?php x ?>"},
    InlineCase{"cdata", "<![CDATA[<x>]]>", "<![CDATA[<x>]]>"},
    InlineCase{"declaration", "<!DOCTYPE html>", "<!DOCTYPE html>"},
    InlineCase{"bad_tag", "<a =x>", "&lt;a =x&gt;"}));

}  // namespace
}  // namespace quillbook::markdown::testing
