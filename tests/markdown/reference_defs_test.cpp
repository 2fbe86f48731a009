// Link reference definitions at the start of a paragraph.
#include <gtest/gtest.h>

#include <string>

#include "markdown/inlines.hpp"
#include "markdown/node.hpp"

namespace quillbook::markdown {
namespace {

/// A paragraph's text, how many bytes are definitions, and one label that must resolve.
struct DefinitionCase {
  const char* name;
  const char* text;
  // Counts the newline after a definition when more text follows: "[a]: /u\nrest" gives 7 + 1 = 8.
  // It is 0 when the paragraph does not start with a definition.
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
    // A fresh document and context for each row keep labels defined by earlier rows from resolving
    // here; many rows define the same "a".
    Document doc;
    InlineContext ctx;
    ctx.doc = &doc;
    EXPECT_EQ(ParseReferenceDefinitions(c.text, ctx), c.consumed) << c.name;
    // An empty label marks a row that must define nothing, so a rejected definition may not leave
    // an entry behind either.
    if (*c.label == '\0') {
      EXPECT_TRUE(ctx.references.empty()) << c.name;
      continue;
    }
    // The map is keyed by normalized labels, so the lookup must fold too: "A B" finds the
    // definition written "[a\nb]" under "a b".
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
  // Both labels fold to the key "a", so the second definition must neither add an entry nor
  // replace the first one's url.
  ParseReferenceDefinitions("[A]: /first\n[a]: /second", ctx);
  ASSERT_EQ(ctx.references.size(), 1u);
  EXPECT_EQ(ctx.references.at("a").url, "/first");
}

}  // namespace
}  // namespace quillbook::markdown
