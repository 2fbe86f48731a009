// The entity table, Unescape, NormalizeLabel and link reference definitions.
#include <gtest/gtest.h>

#include <string>

#include "markdown/entities.hpp"
#include "markdown/inlines.hpp"
#include "markdown/node.hpp"

namespace quillbook::markdown {
namespace {

TEST(EntityTable, HoldsEveryHtml5Name) {
  EXPECT_EQ(detail::EntityTableSize(), 2231u);
}

/// A name (with ";") and the characters it stands for ("" when HTML5 lacks it).
struct EntityCase {
  const char* name;
  const char* value;
};

TEST(EntityTable, LooksUpNames) {
  const EntityCase cases[] = {
      {"amp;", "&"},
      {"AElig;", "\xc3\x86"},
      {"ngE;", "\xe2\x89\xa7\xcc\xb8"},  // two code points
      {"zwnj;", "\xe2\x80\x8c"},
      {"Aacute;", "\xc3\x81"},
      {"aacute;", "\xc3\xa1"},  // case matters
      {"AAcute;", ""},
      {"amp", "&"},  // the legacy form is in the table, but Markdown needs the ";"
      {"nosuch;", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::LookupEntity(c.name), c.value) << c.name;
}

TEST(EntityTable, IsSortedSoEveryRowIsFound) {
  // The first and last rows by byte order, which a mis-sorted table would miss.
  EXPECT_EQ(detail::LookupEntity("AElig"), "\xc3\x86");
  EXPECT_EQ(detail::LookupEntity("zwnj;"), "\xe2\x80\x8c");
}

/// Input of Unescape and its result.
struct UnescapeCase {
  const char* input;
  const char* expected;
};

TEST(Unescape, ResolvesEscapesAndReferences) {
  const UnescapeCase cases[] = {
      {"a\\*b", "a*b"},
      {"a\\b", "a\\b"},
      {"\\\\", "\\"},
      {"&amp;&lt;", "&<"},
      {"&amp", "&amp"},
      {"&#65;&#x41;&#X61;", "AAa"},
      {"&#1234567;", "\xef\xbf\xbd"},
      {"&#12345678;", "&#12345678;"},
      {"&#xD800;", "\xef\xbf\xbd"},
      {"&#;", "&#;"},
      {"\\&amp;", "&amp;"},
  };
  for (const auto& c : cases) EXPECT_EQ(Unescape(c.input), c.expected) << c.input;
}

TEST(NormalizeLabel, FoldsCaseAndCollapsesWhiteSpace) {
  const UnescapeCase cases[] = {
      {"Foo Bar", "foo bar"},
      {"  foo \t\n bar  ", "foo bar"},
      {"\xe1\xba\x9e", "ss"},                  // capital sharp s folds to "ss"
      {"Stra\xc3\x9f" "e", "strasse"},
      {"\xce\xa3\xce\x91\xce\xa3", "\xcf\x83\xce\xb1\xcf\x83"},  // final and non-final sigma fold alike
      {"\xe2\x84\xaa", "k"},                   // Kelvin sign
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeLabel(c.input), c.expected) << c.input;
}

/// A paragraph's text, how many bytes are definitions, and one label that must resolve.
struct DefinitionCase {
  const char* name;
  const char* text;
  std::size_t consumed;
  const char* label;  ///< "" when nothing is defined
  const char* url;
  const char* title;
};

TEST(ReferenceDefinitions, ParsesDefinitionsAtParagraphStart) {
  const DefinitionCase cases[] = {
      {"plain", "[a]: /u", 7, "a", "/u", ""},
      {"title_next_line", "[a]: /u\n'T'", 11, "A", "/u", "T"},
      {"pointy_empty", "[a]: <>", 7, "a", "", ""},
      {"escapes", "[a]: /\\_x&amp; \"t&quot;\"", 24, "a", "/_x&", "t\""},
      {"title_then_text_fails", "[a]: /u 'T' x", 0, "", "", ""},
      {"bad_title_line_kept", "[a]: /u\n'T' x", 8, "a", "/u", ""},
      {"then_paragraph", "[a]: /u\nrest", 8, "a", "/u", ""},
      {"label_spans_lines", "[a\nb]: /u", 9, "A B", "/u", ""},
      {"no_destination", "[a]:", 0, "", "", ""},
      {"blank_label", "[ ]: /u", 0, "", "", ""},
      {"no_colon", "[a] /u", 0, "", "", ""},
      {"two", "[a]: /1\n[b]: /2", 15, "b", "/2", ""},
  };
  for (const auto& c : cases) {
    Document doc;
    InlineContext ctx;
    ctx.doc = &doc;
    EXPECT_EQ(ParseReferenceDefinitions(c.text, ctx), c.consumed) << c.name;
    if (*c.label == '\0') {
      EXPECT_TRUE(ctx.references.empty()) << c.name;
      continue;
    }
    auto it = ctx.references.find(NormalizeLabel(c.label));
    ASSERT_NE(it, ctx.references.end()) << c.name;
    EXPECT_EQ(it->second.url, c.url) << c.name;
    EXPECT_EQ(it->second.title, c.title) << c.name;
  }
}

TEST(ReferenceDefinitions, FirstDefinitionWins) {
  Document doc;
  InlineContext ctx;
  ctx.doc = &doc;
  ParseReferenceDefinitions("[A]: /first\n[a]: /second", ctx);
  ASSERT_EQ(ctx.references.size(), 1u);
  EXPECT_EQ(ctx.references.at("a").url, "/first");
}

}  // namespace
}  // namespace quillbook::markdown
