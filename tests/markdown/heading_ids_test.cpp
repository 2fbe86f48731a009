// Heading ids: the slug of a heading's text, numbered repeats, reserved ids,
// the self-links of h2 to h4, and the converter without them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "markdown/heading_ids.hpp"
#include "markdown/markdown.hpp"

namespace quillbook {
namespace {

TEST(HeadingSlug, KeepsLettersDigitsHyphensAndUnderscores) {
  const struct {
    const char* text;
    const char* slug;
  } cases[] = {
      {"Some Heading", "some-heading"},
      {"What's new? (2024)", "whats-new-2024"},
      {"a  b", "a--b"},                                // each space on its own
      {" lead", "-lead"},                              // nothing trimmed
      {"snake_case and-dash", "snake_case-and-dash"},  // "_" and "-" stay
      {"C++ & C#", "c--c"},
      {"Änderungen für Übersicht", "änderungen-für-übersicht"},  // lower case of any script
      {"ΣΟΦΙΑ", "σοφια"},
      {"e\xCC\x81t\xC3\xA9", "e\xCC\x81t\xC3\xA9"},  // a combining mark stays with its letter
      {"tab\there", "tabhere"},                      // only U+0020 becomes "-"
      {"日本語 ١٢٣", "日本語-١٢٣"},
      {"emoji 🎉 end", "emoji--end"},
      {"?!", ""},
      {"bad\xFF"
       "byte",
       "badbyte"},
  };
  for (const auto& c : cases) EXPECT_EQ(markdown::HeadingSlug(c.text), c.slug) << c.text;
}

TEST(HeadingIds, NumbersRepeatsAndSkipsTakenIds) {
  const std::string_view reserved[] = {"inhalt", "history", "b-1"};
  markdown::HeadingIds ids(reserved);
  EXPECT_EQ(ids.Take("a"), "a");
  EXPECT_EQ(ids.Take("a"), "a-1");
  EXPECT_EQ(ids.Take("a-2"), "a-2");  // written by the author
  EXPECT_EQ(ids.Take("a"), "a-3");    // so the next repeat moves past it
  EXPECT_EQ(ids.Take("a-1"), "a-1-1");
  EXPECT_EQ(ids.Take("inhalt"), "inhalt-1");  // the page's own id is never given out
  EXPECT_EQ(ids.Take("history"), "history-1");
  EXPECT_EQ(ids.Take("b"), "b");
  EXPECT_EQ(ids.Take("b"), "b-2");  // a reserved number is skipped too
  EXPECT_EQ(ids.Take(""), "");      // no id for a heading without a slug
  EXPECT_EQ(ids.Take(""), "");
}

TEST(PageHeadings, CarryIdsAndSelfLinks) {
  const std::string_view reserved[] = {"inhalt"};
  const struct {
    const char* body;
    const char* expected;
  } cases[] = {
      {"# Top\n", "<h1 id=\"top\">Top</h1>\n"},  // h1: an id, no link
      {"## Two\n", "<h2 id=\"two\">Two<a class=\"anchor\" href=\"#two\" aria-label=\"L\"></a></h2>\n"},
      {"#### Four\n", "<h4 id=\"four\">Four<a class=\"anchor\" href=\"#four\" aria-label=\"L\"></a></h4>\n"},
      {"##### Five\n", "<h5 id=\"five\">Five</h5>\n"},
      // The text a reader sees: emphasis, code and link text count; raw HTML,
      // images and footnote marks do not.
      {"## *Use* `the_api` [here](x.md) <span>now</span> ![pic](p.png)\n",
       "<h2 id=\"use-the_api-here-now-\"><em>Use</em> <code>the_api</code> <a href=\"x.html\">here</a> "
       "<span>now</span> <img src=\"p.png\" alt=\"pic\"><a class=\"anchor\" href=\"#use-the_api-here-now-\" "
       "aria-label=\"L\"></a></h2>\n"},
      {"# Inhalt\n\n# Inhalt\n", "<h1 id=\"inhalt-1\">Inhalt</h1>\n<h1 id=\"inhalt-2\">Inhalt</h1>\n"},
      {"Setext\nline\n===\n", "<h1 id=\"setextline\">Setext<br>\nline</h1>\n"},
      {"## ?!\n", "<h2>?!</h2>\n"},  // nothing to link to
      {"## Ärger\n", "<h2 id=\"ärger\">Ärger<a class=\"anchor\" href=\"#%C3%A4rger\" aria-label=\"L\"></a></h2>\n"},
      {"# a&amp;b &lt;c&gt; \"q\"\n", "<h1 id=\"ab-c-q\">a&amp;b &lt;c&gt; &quot;q&quot;</h1>\n"},
      {"- ## In a list\n",
       "<ul>\n<li>\n<h2 id=\"in-a-list\">In a list<a class=\"anchor\" href=\"#in-a-list\" "
       "aria-label=\"L\"></a></h2>\n</li>\n</ul>\n"},
  };
  for (const auto& c : cases) {
    auto html = markdown::ToPageHTML(c.body, reserved, "L");
    ASSERT_TRUE(html.has_value()) << c.body;
    EXPECT_EQ(*html, c.expected) << c.body;
  }
}

TEST(PageHeadings, AFreshNumberingPerPage) {
  EXPECT_EQ(*markdown::ToPageHTML("# A\n"), "<h1 id=\"a\">A</h1>\n");
  EXPECT_EQ(*markdown::ToPageHTML("# A\n"), "<h1 id=\"a\">A</h1>\n");
}

TEST(PageHeadings, OffByDefaultAsCommonMarkWritesThem) {
  std::string out;
  markdown::Render("## Two\n", markdown::Options{}, out);
  EXPECT_EQ(out, "<h2>Two</h2>\n");
}

}  // namespace
}  // namespace quillbook
