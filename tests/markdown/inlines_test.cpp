// The inline parser: emphasis, code spans, escapes, line breaks, links, images,
// autolinks, raw HTML; the inline extensions (strikethrough, extended
// autolinks, footnote references); and pathological input, where each case
// must finish and give the right tree (sizes are moderate; the timings at
// growing sizes belong to the benchmark scripts).
#include <gtest/gtest.h>

#include <string>

#include "block_cases.hpp"
#include "inline_render.hpp"

namespace quillbook::markdown::testing {
namespace {

/// Markdown text and the inline tree it must give.
struct InlineCase {
  // Goes to the test log through PrintTo. The tables pass no name generator, so GoogleTest numbers
  // the cases, and this string tells a reader which one failed.
  const char* name;
  const char* input;
  // Written in the test renderer's own notation, which is close to HTML but not the page output: a
  // hard break is a bare <br> with no newline after it, and an image wraps its description as in
  // <img src="s">i</img>, so that nested inlines stay visible.
  const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of InlineCase. Without it a failing case would be shown as the raw bytes of three pointers.
void PrintTo(const InlineCase& c, std::ostream* os) { *os << c.name; }

// Holds no state. It is a class of its own, though InlineConstructTest takes the same parameter
// type, because a table is bound to a fixture and runs through every TEST_P of that fixture;
// sharing one would run these cases with the reference definitions of the other test too.
class EmphasisTest : public ::testing::TestWithParam<InlineCase> {};

TEST_P(EmphasisTest, GivesTree) {
  const InlineCase& c = GetParam();
  InlineSetup setup;
  // The last case of the table needs this: with the extensions on, "~~a~~" would become a <del>
  // element instead of staying text.
  setup.extensions = false;
  // One side is a std::string, so the texts are compared and not the pointers. The input is added
  // to the message because the case name alone does not show which Markdown was parsed.
  EXPECT_EQ(RenderInlines(c.input, setup), c.expected) << c.input;
}

// In "*foo**bar*" the middle run can both open and close. Its length and that of either single
// star add up to 1 + 2 = 3, so neither pairing is allowed and the outer stars pair around literal
// "**". In "foo***bar***baz" the sum is 6, but both lengths are multiples of three, so they pair.
// Some literals are split after a hex escape because C++ lets the escape swallow every hex digit
// that follows: "\x9c" directly before "b" would be read as one number too large for a char.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmphasisTest,
    ::testing::Values(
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
        InlineCase{"unicode_punctuation_opens",
                   "a*\xe2\x80\x9c"
                   "b\xe2\x80\x9d*",
                   "a*\xe2\x80\x9c"
                   "b\xe2\x80\x9d*"},
        InlineCase{"symbol_counts_as_punctuation", "\xe2\x82\xac*a*\xe2\x82\xac", "\xe2\x82\xac<em>a</em>\xe2\x82\xac"},
        InlineCase{"nbsp_is_whitespace",
                   "*\xc2\xa0"
                   "a*",
                   "*\xc2\xa0"
                   "a*"},
        InlineCase{"mismatched_chars", "*a_", "*a_"},
        // A closer that failed because it could also open must not hide the opener from later
        // closers that cannot open (the search bound depends on that too).
        InlineCase{"search_bound_by_can_open", "*a**b *y*** c**", "<em>a<strong>b <em>y</em></strong> c</em>*"},
        InlineCase{"unclosed_inside_link", "[*a](u)*", "<a href=\"u\">*a</a>*"},
        InlineCase{"tildes_plain_without_extensions", "~~a~~", "~~a~~"}));

class InlineConstructTest : public ::testing::TestWithParam<InlineCase> {};

// Covers the constructs other than emphasis with the extensions off, so a bare address or a tilde
// in an input cannot change the tree.
TEST_P(InlineConstructTest, GivesTree) {
  const InlineCase& c = GetParam();
  InlineSetup setup;
  setup.extensions = false;
  // Labels are matched after folding, so "[REF]" finds "ref" and "[ÜNÏ]" finds the second
  // definition. The title on the first one shows that references carry titles as well as
  // destinations. Do not define "nope", "x" or "a" here: cases in the table rely on brackets
  // around such text staying literal or linking only through their own destination.
  setup.definitions = "[ref]: /r \"T\"\n[Ünï]: /u\n[long]: /long-destination";
  EXPECT_EQ(RenderInlines(c.input, setup), c.expected) << c.input;
}

// Blanks before a line end decide the break by what stands last: "a \t  \n" ends in two spaces and
// gives a hard break with all the blanks trimmed, while "a  \t\n" ends in a tab and gives a soft
// one. In "[a [b](c) d](e)" the inner link is complete first and turns the outer bracket into
// text; an image inside a link does not do that. A numeric entity for zero gives the replacement
// character, bytes EF BF BD, and an unknown entity keeps its ampersand as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineConstructTest,
    ::testing::Values(InlineCase{"code_span", "`a` ``b`c``", "<code>a</code> <code>b`c</code>"},
                      InlineCase{"code_span_strips_one_space", "`` `x` ``", "<code>`x`</code>"},
                      InlineCase{"code_span_newline_is_space", "`a\nb`", "<code>a b</code>"},
                      InlineCase{"code_span_unmatched_run", "```a``", "```a``"},
                      // After a search to the end, a later span of an already seen length must still be found.
                      InlineCase{"code_span_after_full_scan", "``x `a` `b`", "``x <code>a</code> <code>b</code>"},
                      InlineCase{"escapes", "\\*a\\* \\q", "*a* \\q"}, InlineCase{"escaped_backtick", "\\`a`", "`a`"},
                      InlineCase{"entities", "&amp; &copy; &#35; &#x22; &nope; &#0;",
                                 "&amp; \xc2\xa9 # &quot; &amp;nope; \xef\xbf\xbd"},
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
                      InlineCase{"uri_autolink", "<http://a.b/c?d&amp;e>",
                                 "<a href=\"http://a.b/c?d&amp;e\">http://a.b/c?d&amp;e</a>"},
                      InlineCase{"email_autolink", "<me@x.org>", "<a href=\"mailto:me@x.org\">me@x.org</a>"},
                      InlineCase{"not_autolink", "<a b@c>", "&lt;a b@c&gt;"},
                      InlineCase{"raw_tag", "a <b class=\"x\">c</b>", "a <b class=\"x\">c</b>"},
                      InlineCase{"raw_comment", "<!-- a -->", "<!-- a -->"},
                      InlineCase{"short_comments", "<!--> <!--->", "<!--> <!--->"},
                      InlineCase{"processing_instruction", "<?php x ?>", "<?php x ?>"},
                      InlineCase{"cdata", "<![CDATA[<x>]]>", "<![CDATA[<x>]]>"},
                      InlineCase{"declaration", "<!DOCTYPE html>", "<!DOCTYPE html>"},
                      InlineCase{"bad_tag", "<a =x>", "&lt;a =x&gt;"}));

// Inline extensions: strikethrough, extended autolinks, footnote references.

/// Markdown text and the inline tree it must give with the extensions on.
struct ExtensionCase {
  const char* name;
  const char* input;
  // Same notation as InlineCase::expected, plus <fn label> for a footnote reference that was
  // resolved. That mark has no closing tag, and it keeps the label as written in the input.
  const char* expected;
};

// A separate overload is needed because ExtensionCase is a distinct type from InlineCase, even
// though the fields are the same.
void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

// Several tables are instantiated on this fixture, one per feature. Each needs its own prefix,
// since GoogleTest builds the full test name from prefix and fixture, and two equal ones would
// clash.
class InlineExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

// The extensions switch is left at its default, which is on; the tables below would fail if that
// default changed.
TEST_P(InlineExtensionTest, GivesTree) {
  const ExtensionCase& c = GetParam();
  InlineSetup setup;
  // "note" and "Note" are both listed because footnote labels, unlike link labels, are matched
  // with their case: each finds its own entry, and "[^NOTE]" finds neither. The label with a space
  // shows that a label is not cut at the first word.
  setup.footnotes = {"note", "Note", "two words"};
  EXPECT_EQ(RenderInlines(c.input, setup), c.expected) << c.input;
}

// One or two tildes strike text out, but only when both runs have the same length: "~a~~" has 1
// against 2 and stays text. Runs of three are never delimiters, so "~~~a~~~" is not read as a pair
// of two with a tilde left over.
INSTANTIATE_TEST_SUITE_P(Strikethrough, InlineExtensionTest,
                         ::testing::Values(ExtensionCase{"double", "~~a~~ b", "<del>a</del> b"},
                                           ExtensionCase{"single", "~a~", "<del>a</del>"},
                                           ExtensionCase{"lengths_must_match", "~a~~", "~a~~"},
                                           ExtensionCase{"triple_is_literal", "~~~a~~~", "~~~a~~~"},
                                           ExtensionCase{"not_left_flanking", "~ a~", "~ a~"},
                                           ExtensionCase{"with_emphasis", "~~*a*~~", "<del><em>a</em></del>"}));

INSTANTIATE_TEST_SUITE_P(
    Autolinks, InlineExtensionTest,
    ::testing::Values(
        ExtensionCase{"www", "see www.x.org.", "see <a href=\"http://www.x.org\">www.x.org</a>."},
        ExtensionCase{"www_needs_boundary", "awww.x.org", "awww.x.org"},
        ExtensionCase{"www_needs_period", "www.x", "<a href=\"http://www.x\">www.x</a>"},
        ExtensionCase{"www_underscore_in_last_segments", "www.a_b.com", "www.a_b.com"},
        ExtensionCase{"http", "(http://a.b/c_(d))", "(<a href=\"http://a.b/c_(d)\">http://a.b/c_(d)</a>)"},
        ExtensionCase{"unbalanced_parens_trimmed", "http://a.b/c))", "<a href=\"http://a.b/c\">http://a.b/c</a>))"},
        ExtensionCase{"entity_like_end", "http://a.b/?q&amp;", "<a href=\"http://a.b/?q\">http://a.b/?q</a>&amp;"},
        ExtensionCase{"semicolon_kept_period_trimmed", "http://a.b/c;.",
                      "<a href=\"http://a.b/c;\">http://a.b/c;</a>."},
        ExtensionCase{"semicolon_not_ending_entity_kept", "http://a.b/&amp;x;",
                      "<a href=\"http://a.b/&amp;amp;x;\">http://a.b/&amp;amp;x;</a>"},
        ExtensionCase{"backslash_hard_break_ends_url", "http://a.b/c\\\nd",
                      "<a href=\"http://a.b/c\">http://a.b/c</a><br>d"},
        ExtensionCase{"backslash_at_end_kept", "http://a.b/c\\", "<a href=\"http://a.b/c\\\">http://a.b/c\\</a>"},
        ExtensionCase{"less_than_ends", "http://a.b/c<d", "<a href=\"http://a.b/c\">http://a.b/c</a>&lt;d"},
        ExtensionCase{"scheme_must_be_whole_word", "xhttp://a.b", "xhttp://a.b"},
        // Host names are letters and digits of any script, "-" and "_"; no symbols or format characters.
        ExtensionCase{"emoji_host", "http://\xf0\x9f\x8d\x84.ga/", "http://\xf0\x9f\x8d\x84.ga/"},
        ExtensionCase{"www_emoji_segment", "www.\xf0\x9f\x8d\x84.ga", "www.\xf0\x9f\x8d\x84.ga"},
        ExtensionCase{"right_to_left_override_host",
                      "http://\xe2\x80\xae"
                      "x.ga",
                      "http://\xe2\x80\xae"
                      "x.ga"},
        ExtensionCase{"punctuation_host", "http://\xe2\x80\x94x.ga", "http://\xe2\x80\x94x.ga"},
        ExtensionCase{"letter_host", "http://\xc3\xa4.de/\xc3\xb6",
                      "<a href=\"http://\xc3\xa4.de/\xc3\xb6\">http://\xc3\xa4.de/\xc3\xb6</a>"},
        ExtensionCase{"host_with_port", "http://localhost:8080",
                      "<a href=\"http://localhost:8080\">http://localhost:8080</a>"},
        ExtensionCase{"ftp", "ftp://f.g/h.", "<a href=\"ftp://f.g/h\">ftp://f.g/h</a>."},
        ExtensionCase{"not_in_link_text", "[www.x.org](/u)", "<a href=\"/u\">www.x.org</a>"},
        ExtensionCase{"email", "mail a.b-c_d+e@x.y.z.", "mail <a href=\"mailto:a.b-c_d+e@x.y.z\">a.b-c_d+e@x.y.z</a>."},
        ExtensionCase{"email_plus_after_at", "a@b+c.d", "a@b+c.d"}, ExtensionCase{"email_bad_end", "a@b.c-", "a@b.c-"},
        ExtensionCase{"email_in_emphasis", "*a@b.cd*", "<em><a href=\"mailto:a@b.cd\">a@b.cd</a></em>"},
        ExtensionCase{"two_emails", "a@b.cd, e@f.gh",
                      "<a href=\"mailto:a@b.cd\">a@b.cd</a>, <a href=\"mailto:e@f.gh\">e@f.gh</a>"},
        ExtensionCase{"email_needs_boundary", "x/a@b.cd <a@b.cd", "x/a@b.cd &lt;a@b.cd"},
        ExtensionCase{"email_underscore_end", "a_b@c.d_", "a_b@c.d_"},
        // An address may start the text after inline HTML, a code span or a link, not a word
        // that goes on after an entity or an address.
        ExtensionCase{"email_after_html", "<b>h@a.i</b>", "<b><a href=\"mailto:h@a.i\">h@a.i</a></b>"},
        ExtensionCase{"email_after_code_and_link", "`x`a@b.cd [x](/u)e@f.gh",
                      "<code>x</code><a href=\"mailto:a@b.cd\">a@b.cd</a> <a href=\"/u\">x</a><a "
                      "href=\"mailto:e@f.gh\">e@f.gh</a>"},
        ExtensionCase{"email_after_entity_in_word", "x&amp;a@b.cd", "x&amp;a@b.cd"},
        ExtensionCase{"email_after_email_in_word", "a@b.cd+e@f.gh", "<a href=\"mailto:a@b.cd\">a@b.cd</a>+e@f.gh"},
        ExtensionCase{"url_needs_boundary", "<http://a.b c>", "&lt;http://a.b c&gt;"},
        ExtensionCase{"mailto", "mailto:a@b.cd.", "<a href=\"mailto:a@b.cd\">mailto:a@b.cd</a>."},
        ExtensionCase{"mailto_bad_end", "mailto:a@b.c_", "mailto:a@b.c_"},
        ExtensionCase{"xmpp_resource", "xmpp:a@b.cd/r@s.t/u", "<a href=\"xmpp:a@b.cd/r@s.t\">xmpp:a@b.cd/r@s.t</a>/u"},
        ExtensionCase{"after_emphasis_delimiter", "_www.x.org_",
                      "<em><a href=\"http://www.x.org\">www.x.org</a></em>"}));

// With "![^note]" there is no destination, so the image fails, its "!" stays text and the rest
// resolves as a reference. Once "(/i)" follows, the image is complete and the same label becomes
// its description. In "[^*note*]" the label includes the stars and matches nothing, so the
// brackets stay and the stars pair as emphasis.
INSTANTIATE_TEST_SUITE_P(
    FootnoteReferences, InlineExtensionTest,
    ::testing::Values(ExtensionCase{"defined", "a[^note] b", "a<fn note> b"},
                      ExtensionCase{"case_differs_other_label", "[^Note]", "<fn Note>"},
                      ExtensionCase{"case_must_match", "[^NOTE]", "[^NOTE]"},
                      ExtensionCase{"undefined", "[^nope]", "[^nope]"},
                      ExtensionCase{"label_with_space", "[^two words]", "<fn two words>"},
                      ExtensionCase{"emphasis_inside_label_dropped", "[^*note*]", "[^<em>note</em>]"},
                      ExtensionCase{"inside_link_text", "[see [^note]](/u)", "<a href=\"/u\">see <fn note></a>"},
                      ExtensionCase{"empty", "[^]", "[^]"},
                      ExtensionCase{"after_exclamation", "a![^note]", "a!<fn note>"},
                      ExtensionCase{"image_wins", "![^note](/i)", "<img src=\"/i\">^note</img>"},
                      ExtensionCase{"undefined_after_exclamation", "![^nope]", "![^nope]"}));

// Text, delimiter runs and brackets that follow each other share a Text node
// until a link, image or footnote reference cuts it where its bracket stands.
INSTANTIATE_TEST_SUITE_P(
    SharedTextNodes, InlineExtensionTest,
    ::testing::Values(
        ExtensionCase{"link_after_text_and_bracket", "a [b [c](/u) d", "a [b <a href=\"/u\">c</a> d"},
        ExtensionCase{"link_in_emphasis_run_text", "*a [b](/u) c*", "<em>a <a href=\"/u\">b</a> c</em>"},
        ExtensionCase{"emphasis_opener_before_link", "*[a*](/u)", "*<a href=\"/u\">a*</a>"},
        ExtensionCase{"link_inside_brackets", "[[a](/u)](/v)", "[<a href=\"/u\">a</a>](/v)"},
        ExtensionCase{"image_with_link_in_description", "![a [b](/u)](/i)",
                      "<img src=\"/i\">a <a href=\"/u\">b</a></img>"},
        ExtensionCase{"reference_after_bracket_and_text", "x [y[^note] z", "x [y<fn note> z"},
        ExtensionCase{"reference_after_emphasis_run", "*a[^note]*", "<em>a<fn note></em>"},
        ExtensionCase{"reference_after_exclamation_and_text", "a ![^note] b", "a !<fn note> b"},
        ExtensionCase{"emphasis_around_brackets", "**[a** [b]**", "<strong>[a</strong> [b]**"},
        // Runs that pair are cut out of the shared text; the ones between stay text.
        ExtensionCase{"unpaired_run_inside_pair", "x *a _b* c_ d *e*", "x <em>a _b</em> c_ d <em>e</em>"},
        ExtensionCase{"opener_used_twice", "**a *b** c*", "<em><em>a <em>b</em></em> c</em>"},
        ExtensionCase{"closer_used_twice", "a *b **c* d** e", "a <em>b <em><em>c</em> d</em></em> e"},
        ExtensionCase{"pair_around_link_with_run_inside", "*a [b*](/u) c*", "<em>a <a href=\"/u\">b*</a> c</em>"},
        ExtensionCase{"pairs_in_sequence_and_nested", "*a* b *c **d** e*",
                      "<em>a</em> b <em>c <strong>d</strong> e</em>"},
        ExtensionCase{"runs_of_three_kinds", "***a** b* ~~c~~ ~d~ e~",
                      "<em><strong>a</strong> b</em> <del>c</del> <del>d</del> e~"},
        // A closer pairs as it is scanned while no bracket is open: the
        // entries it uses up are taken again by later runs, which a
        // closer's failed search before them must not hide.
        ExtensionCase{"runs_after_pairs_used_up", "_**_**c**w", "<em>**</em><strong>c</strong>w"},
        // Closers scanned inside a bracket that closes nothing pair once it
        // fails, in order; the openers left live pair with later closers.
        ExtensionCase{"closers_inside_failed_bracket", "*a [*b*] c* *d*", "<em>a [<em>b</em>] c</em> <em>d</em>"},
        ExtensionCase{"opener_after_pair_in_failed_bracket", "[*a* *b] c*", "[<em>a</em> <em>b] c</em>"},
        ExtensionCase{"opener_partly_used_in_failed_bracket", "[**a* b] c*", "[<em><em>a</em> b] c</em>"},
        ExtensionCase{"closer_partly_used_then_opens", "[**a***b] c*", "[<strong>a</strong><em>b] c</em>"},
        ExtensionCase{"closer_partly_used_in_failed_bracket", "*a [**b*] c** d*",
                      "<em>a [<em><em>b</em>] c</em></em> d*"},
        // A bracket that no "]" follows stays text, and no autolink starts after it.
        ExtensionCase{"bracket_never_closed", "[a www.x.com b@c.de *d* ![e", "[a www.x.com b@c.de <em>d</em> ![e"},
        // Emphasis made while scanning ends no text node for an e-mail address.
        ExtensionCase{"address_after_emphasis_and_escape", "**w*\\_@c.d", "*<em>w</em>_@c.d"}));

// Inline extensions through the whole converter, as pages are written.

class InlineHtml : public ::testing::TestWithParam<HtmlCase> {};

// Compares the final HTML byte for byte, where the tests above compare only the inline tree. This
// catches mistakes that arise between the parser and the writer, such as a wrong escape or a
// missing newline.
TEST_P(InlineHtml, GivesExactHtml) {
  const HtmlCase& c = GetParam();
  EXPECT_EQ(Convert(c.input, c.mode), c.expected) << c.input;
}

// Breaks appear here as <br> followed by a newline, unlike in the tree notation. The footnote case
// also needs a definition block, since without one the reference would stay text; that is why its
// expected output contains the whole notes section with the link back.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineHtml,
    ::testing::Values(
        HtmlCase{"backslash_break_after_url", Mode::Pages, "http://a.b/c\\\nd\n",
                 "<p><a href=\"http://a.b/c\">http://a.b/c</a><br>\nd</p>\n"},
        HtmlCase{"emoji_host_is_text", Mode::Pages, "http://\xf0\x9f\x8d\x84.ga\n",
                 "<p>http://\xf0\x9f\x8d\x84.ga</p>\n"},
        HtmlCase{"semicolon_ends_url", Mode::Pages, "http://a.b/;\n",
                 "<p><a href=\"http://a.b/;\">http://a.b/;</a></p>\n"},
        HtmlCase{"email_after_inline_html", Mode::Pages, "<b>h@a.i</b>\n",
                 "<p><b><a href=\"mailto:h@a.i\">h@a.i</a></b></p>\n"},
        HtmlCase{
            "footnote_after_exclamation", Mode::Pages, "![^1]\n\n[^1]: n\n",
            "<p>!<sup id=\"fnref:1\"><a href=\"#fn:1\" class=\"footnote-ref\" role=\"doc-noteref\">1</a></sup></p>\n"
            "<div class=\"footnotes\" role=\"doc-endnotes\">\n<hr>\n<ol>\n<li id=\"fn:1\">\n"
            "<p>n&#160;<a href=\"#fnref:1\" class=\"footnote-backref\" role=\"doc-backlink\">&#x21a9;&#xfe0e;</a></p>\n"
            "</li>\n</ol>\n</div>\n"}));

// The input holds one sample of each inline extension: a footnote reference, three kinds of bare
// address and a strikethrough. All must come back unchanged.
TEST(InlineExtensionsOff, FootnotesAndAutolinksStayText) {
  InlineSetup setup;
  setup.extensions = false;
  // The label is defined on purpose. The reference then stays text because the extensions are off,
  // and not merely because its label is unknown.
  setup.footnotes = {"note"};
  EXPECT_EQ(RenderInlines("[^note] www.x.org http://a.b a@b.cd ~a~", setup), "[^note] www.x.org http://a.b a@b.cd ~a~");
}

// Pathological inline input.

std::string Repeat(std::string_view s, int n) {
  std::string out;
  // The count must not be negative: the cast would turn it into a huge size and reserve would
  // throw.
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Has to stay even, because DeepStarRuns expects the stars to split into exactly kN / 2 pairs. It
// is large enough that work growing with the square of the input, about 400 million steps, would
// show as a slow test.
constexpr int kN = 20000;

// No label is defined, so every "]" finds an opener and fails. The whole input must come back as
// text without each failure searching the open brackets again.
TEST(InlineRobustness, NestedBrackets) {
  std::string in = Repeat("[", kN) + "a" + Repeat("]", kN);
  EXPECT_EQ(RenderInlines(in), in);
}

TEST(InlineRobustness, NestedLinks) {
  // With two levels this is "[[a](u)](u)", which gives one bracket, the link, and then "](u)" as
  // text.
  std::string in = Repeat("[", kN) + "a" + Repeat("](u)", kN);
  // Only the innermost bracket becomes a link; the outer ones are deactivated.
  EXPECT_EQ(RenderInlines(in), Repeat("[", kN - 1) + "<a href=\"u\">a</a>" + Repeat("](u)", kN - 1));
}

TEST(InlineRobustness, NestedParenthesesInDestination) {
  // The parentheses are balanced, so nothing but their depth can refuse this link; "[a](b(c)d)" in
  // the table above shows that shallow nesting is accepted.
  std::string in = "[a](" + Repeat("(", kN) + Repeat(")", kN) + ")";
  // Deeper than the nesting limit: not a link.
  EXPECT_EQ(RenderInlines(in), in);
}

TEST(InlineRobustness, NestedEmphasis) {
  // The spaces make each run able only to open or only to close, so the rule of three never
  // interferes. The result is 40000 elements inside each other, which makes this a check of stack
  // use as well: code that recursed once per level could run out of stack here.
  std::string in = Repeat("*a **a ", kN) + "b" + Repeat(" a** a*", kN);
  std::string expected = Repeat("<em>a <strong>a ", kN) + "b" + Repeat(" a</strong> a</em>", kN);
  EXPECT_EQ(RenderInlines(in), expected);
}

TEST(InlineRobustness, DeepStarRuns) {
  std::string in = Repeat("*", kN) + "a" + Repeat("*", kN);
  // Each pairing takes two stars from both runs, so 20000 stars on either side give 10000 nested
  // <strong> elements and leave no single star for an <em>. One opener run is used again and again
  // here, instead of many runs once each.
  std::string expected = Repeat("<strong>", kN / 2) + "a" + Repeat("</strong>", kN / 2);
  EXPECT_EQ(RenderInlines(in), expected);
}

// More runs than the scratch stacks keep between parses: they grow several
// times while pairing, are given back after the paragraph, and grow again.
TEST(InlineRobustness, EmphasisBeyondTheKeptStacks) {
  // Each "_" before a "b" can only open and is never closed, so 50000 live openers pile up while
  // the star pairs between them are matched and removed.
  const std::string in = Repeat("*a* _b ", 50000);
  // The last repetition is written out by hand because the blank at the end of a paragraph is
  // dropped.
  const std::string expected = Repeat("<em>a</em> _b ", 49999) + "<em>a</em> _b";
  EXPECT_EQ(RenderInlines(in), expected);
  EXPECT_EQ(RenderInlines(in), expected);
}

TEST(InlineRobustness, UnmatchedOpenersAndClosers) {
  // Each "_" can only close and each "*" can only open, so no run ever finds a partner. If every
  // closer walked back over all the openers, the cost would grow with the square of the input.
  std::string in = Repeat("a_ *b ", kN);
  EXPECT_EQ(RenderInlines(in), in.substr(0, in.size() - 1));
}

TEST(InlineRobustness, RuleOfThreeOpeners) {
  // The "**" between letters can open and close, and each later star can only close. As 2 + 1 = 3,
  // the rule of three refuses every pairing, so all 20000 closers fail against the same opener.
  std::string in = "a**b" + Repeat("c* ", kN);
  EXPECT_EQ(RenderInlines(in), in.substr(0, in.size() - 1));
}

TEST(InlineRobustness, BacktickRunsOfVaryingLength) {
  std::string in;
  // Every length from 1 to 200 occurs exactly once, so no run has a closing run of its own length
  // and all stay literal. The "x" keeps neighbouring runs from merging into one longer run.
  for (int i = 1; i <= 200; ++i) in += Repeat("`", i) + "x";
  EXPECT_EQ(RenderInlines(in), in);
}

TEST(InlineRobustness, UnclosedPointyLinks) {
  // The input contains no ">", so no destination in angle brackets can end, and every attempt to
  // make a link must fail without reading to the end of the text each time.
  std::string in = Repeat("[a](<b", kN);
  EXPECT_EQ(RenderInlines(in), Repeat("[a](&lt;b", kN));
}

TEST(InlineRobustness, UnclosedRawLinks) {
  // Without a single ")" the destinations never close, and each "(" of a later repetition only
  // nests deeper inside the earlier ones.
  std::string in = Repeat("[a](b", kN);
  EXPECT_EQ(RenderInlines(in), in);
}

TEST(InlineRobustness, UnclosedTitles) {
  // A title does end here, at the quote of the next repetition: the first one reads as "c[a](b "
  // with its blank. A "c" follows that quote where ")" is needed, so the link is refused. The
  // final title has no closing quote at all.
  std::string in = Repeat("[a](b \"c", kN);
  std::string expected = Repeat("[a](b &quot;c", kN);
  EXPECT_EQ(RenderInlines(in), expected);
}

TEST(InlineRobustness, UnclosedHtmlConstructs) {
  // None of these openers is ever finished. The first four lack their end mark; in the last one
  // the next quote closes the attribute value, but an "x" follows it directly, which no tag
  // allows.
  for (std::string_view open : {"<!--", "<![CDATA[", "<?", "<!A", "<a href=\""}) {
    std::string in = Repeat(std::string(open) + "x ", kN);
    std::string expected;
    for (int i = 0; i < kN; ++i) {
      expected += "&lt;";
      // Skips the leading "<", which was already added in escaped form. The quote is the only
      // other character in the list that needs escaping; a new opener containing "&" or ">" would
      // need its own replacement here.
      for (char c : open.substr(1)) expected += c == '"' ? std::string("&quot;") : std::string(1, c);
      expected += "x ";
    }
    expected.pop_back();
    EXPECT_EQ(RenderInlines(in), expected) << open;
  }
}

TEST(InlineRobustness, ManyReferencesAndLabels) {
  InlineSetup setup;
  std::string text;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    std::string n = std::to_string(i);
    setup.definitions += "[l" + n + "]: /u" + n + "\n";
    // Uses a capital letter where the definition has a small one, so each of the 5000 lookups
    // succeeds only through the folded label, while the link text keeps the capital.
    text += "[L" + n + "] ";
    expected += "<a href=\"/u" + n + "\">L" + n + "</a> ";
  }
  expected.pop_back();
  EXPECT_EQ(RenderInlines(text, setup), expected);
}

TEST(InlineRobustness, ReferenceExpansionIsCapped) {
  InlineSetup setup;
  std::string url(5000, 'x');
  setup.definitions = "[r]: /" + url;
  // About 3000 bytes of text refer 1000 times to a destination of 5001 bytes. Expanding them all
  // would give some 5 million bytes.
  std::string text = Repeat("[r]", 1000);
  std::string out = RenderInlines(text, setup);
  // The first uses expand, the rest stay literal once the cap is reached: output stays
  // proportional to max(input, cap), far below 1000 * 5000 bytes.
  EXPECT_LT(out.size(), 200000u);
  // Together with the next check this shows that both things happened: the very first use became a
  // link, and some later use stayed literal. The size check alone would also pass for empty
  // output. The exact cap is left open.
  EXPECT_EQ(out.find("<a href=\"/" + url + "\">r</a>"), 0u);
  EXPECT_NE(out.find("[r]"), std::string::npos);
}

TEST(InlineRobustness, ManyFootnoteReferences) {
  InlineSetup setup;
  setup.footnotes = {"n"};
  // All 20000 references to one label must resolve, so the limit on expanding link references must
  // not be applied to footnotes.
  EXPECT_EQ(RenderInlines(Repeat("[^n]", kN), setup), Repeat("<fn n>", kN));
}

TEST(InlineRobustness, ManyEmailCandidates) {
  std::string in = Repeat("a.a@a.a@", kN);
  // Only the first address starts at a boundary.
  EXPECT_EQ(RenderInlines(in), "<a href=\"mailto:a.a@a.a\">a.a@a.a</a>" + in.substr(7));
}

TEST(InlineRobustness, LongUnderscoreDomain) {
  std::string in = "www." + Repeat("a_.", kN) + "com";
  // More than ten periods: accepted despite the underscores, and in linear time.
  EXPECT_EQ(RenderInlines(in), "<a href=\"http://" + in + "\">" + in + "</a>");
}

}  // namespace
}  // namespace quillbook::markdown::testing
