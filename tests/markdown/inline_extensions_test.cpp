// Inline extensions: strikethrough, extended autolinks, footnote references.
#include <gtest/gtest.h>

#include "inline_render.hpp"

namespace quillbook::markdown::testing {
namespace {

/// Markdown text and the inline tree it must give with the extensions on.
struct ExtensionCase {
  const char* name;
  const char* input;
  const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup and shows a failing parameter as its
// name, for instance lengths_must_match, instead of dumping the bytes of the struct.
void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

// The suites below share this fixture, and their prefixes must differ, because GoogleTest tells
// instantiations of one fixture apart by prefix.
class InlineExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(InlineExtensionTest, GivesTree) {
  const ExtensionCase& c = GetParam();
  InlineSetup setup;
  // The two spellings note and Note show that labels match exactly as written: each finds itself,
  // while [^NOTE] finds neither and stays text. A default InlineSetup already has the extensions
  // on.
  setup.footnotes = {"note", "Note", "two words"};
  EXPECT_EQ(RenderInlines(c.input, setup), c.expected) << c.input;
}

// The closing run must be as long as the opening one: in ~a~~ the lengths are 1 and 2, so both
// stay text. Runs of three mark nothing here, and a tilde followed by a space cannot open.
INSTANTIATE_TEST_SUITE_P(Strikethrough, InlineExtensionTest, ::testing::Values(
    ExtensionCase{"double", "~~a~~ b", "<del>a</del> b"},
    ExtensionCase{"single", "~a~", "<del>a</del>"},
    ExtensionCase{"lengths_must_match", "~a~~", "~a~~"},
    ExtensionCase{"triple_is_literal", "~~~a~~~", "~~~a~~~"},
    ExtensionCase{"not_left_flanking", "~ a~", "~ a~"},
    ExtensionCase{"with_emphasis", "~~*a*~~", "<del><em>a</em></del>"}));

INSTANTIATE_TEST_SUITE_P(Autolinks, InlineExtensionTest, ::testing::Values(
    ExtensionCase{"www", "see www.x.org.", "see <a href=\"http://www.x.org\">www.x.org</a>."},
    ExtensionCase{"www_needs_boundary", "awww.x.org", "awww.x.org"},
    ExtensionCase{"www_needs_period", "www.x", "<a href=\"http://www.x\">www.x</a>"},
    ExtensionCase{"www_underscore_in_last_segments", "www.a_b.com", "www.a_b.com"},
    ExtensionCase{"http", "(http://a.b/c_(d))", "(<a href=\"http://a.b/c_(d)\">http://a.b/c_(d)</a>)"},
    ExtensionCase{"unbalanced_parens_trimmed", "http://a.b/c))", "<a href=\"http://a.b/c\">http://a.b/c</a>))"},
    ExtensionCase{"entity_like_end", "http://a.b/?q&amp;", "<a href=\"http://a.b/?q\">http://a.b/?q</a>&amp;"},
    ExtensionCase{"less_than_ends", "http://a.b/c<d", "<a href=\"http://a.b/c\">http://a.b/c</a>&lt;d"},
    ExtensionCase{"scheme_must_be_whole_word", "xhttp://a.b", "xhttp://a.b"},
    ExtensionCase{"emoji_host", "http://\xf0\x9f\x8d\x84.ga/", "<a href=\"http://\xf0\x9f\x8d\x84.ga/\">http://\xf0\x9f\x8d\x84.ga/</a>"},
    ExtensionCase{"punctuation_host", "http://\xe2\x80\x94x.ga", "http://\xe2\x80\x94x.ga"},
    ExtensionCase{"ftp", "ftp://f.g/h.", "<a href=\"ftp://f.g/h\">ftp://f.g/h</a>."},
    ExtensionCase{"not_in_link_text", "[www.x.org](/u)", "<a href=\"/u\">www.x.org</a>"},
    ExtensionCase{"email", "mail a.b-c_d+e@x.y.z.", "mail <a href=\"mailto:a.b-c_d+e@x.y.z\">a.b-c_d+e@x.y.z</a>."},
    ExtensionCase{"email_plus_after_at", "a@b+c.d", "a@b+c.d"},
    ExtensionCase{"email_bad_end", "a@b.c-", "a@b.c-"},
    ExtensionCase{"email_in_emphasis", "*a@b.cd*", "<em><a href=\"mailto:a@b.cd\">a@b.cd</a></em>"},
    ExtensionCase{"two_emails", "a@b.cd, e@f.gh", "<a href=\"mailto:a@b.cd\">a@b.cd</a>, <a href=\"mailto:e@f.gh\">e@f.gh</a>"},
    ExtensionCase{"email_needs_boundary", "x/a@b.cd <a@b.cd", "x/a@b.cd &lt;a@b.cd"},
    ExtensionCase{"email_underscore_end", "a_b@c.d_", "a_b@c.d_"},
    ExtensionCase{"url_needs_boundary", "<http://a.b c>", "&lt;http://a.b c&gt;"},
    ExtensionCase{"mailto", "mailto:a@b.cd.", "<a href=\"mailto:a@b.cd\">mailto:a@b.cd</a>."},
    ExtensionCase{"mailto_bad_end", "mailto:a@b.c_", "mailto:a@b.c_"},
    ExtensionCase{"xmpp_resource", "xmpp:a@b.cd/r@s.t/u", "<a href=\"xmpp:a@b.cd/r@s.t\">xmpp:a@b.cd/r@s.t</a>/u"},
    ExtensionCase{"after_emphasis_delimiter", "_www.x.org_", "<em><a href=\"http://www.x.org\">www.x.org</a></em>"}));

// A label resolves only when it is defined as written. Otherwise the brackets stay and their
// content is still parsed as inlines, so [^*note*] keeps its brackets but gains emphasis.
INSTANTIATE_TEST_SUITE_P(FootnoteReferences, InlineExtensionTest, ::testing::Values(
    ExtensionCase{"defined", "a[^note] b", "a<fn note> b"},
    ExtensionCase{"case_differs_other_label", "[^Note]", "<fn Note>"},
    ExtensionCase{"case_must_match", "[^NOTE]", "[^NOTE]"},
    ExtensionCase{"undefined", "[^nope]", "[^nope]"},
    ExtensionCase{"label_with_space", "[^two words]", "<fn two words>"},
    ExtensionCase{"emphasis_inside_label_dropped", "[^*note*]", "[^<em>note</em>]"},
    ExtensionCase{"inside_link_text", "[see [^note]](/u)", "<a href=\"/u\">see <fn note></a>"},
    ExtensionCase{"empty", "[^]", "[^]"}));

TEST(InlineExtensionsOff, FootnotesAndAutolinksStayText) {
  InlineSetup setup;
  setup.extensions = false;
  // The label is defined here, so only the switched-off extensions can be what keeps [^note] as
  // text.
  setup.footnotes = {"note"};
  EXPECT_EQ(RenderInlines("[^note] www.x.org http://a.b a@b.cd ~a~", setup),
            "[^note] www.x.org http://a.b a@b.cd ~a~");
}

}  // namespace
}  // namespace quillbook::markdown::testing
