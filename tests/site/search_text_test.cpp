// The text of a page for the search index: what a reader reads of its HTML,
// cut into sections at its headings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site/search_text.hpp"

namespace quillbook::site {
namespace {

TEST(SearchText, KeepsWhatAReaderReadsAndSeparatesHeadings) {
  const struct {
    const char* html;
    const char* headings;
    const char* body;
  } rows[] = {
      {"<h1>Title</h1>\n<p>One <em>two</em>\nthree</p>\n<h2>Sub <code>x</code></h2>", "Title Sub x", "One two three"},
      {"<p>a &amp; b &lt;c&gt; &#233; &auml; &bogus; &</p>", "", "a & b <c> \xC3\xA9 \xC3\xA4 &bogus; &"},
      {"<p>x</p><!-- hidden <p>y</p> --><script>var s = '<p>no</p>';</script><STYLE>p{}</STYLE>z", "", "x z"},
      {"<p>note<sup id=\"fnref:1\"><a href=\"#fn:1\">1</a></sup></p><li><p>N&#160;<a href=\"#fnref:1\" "
       "class=\"footnote-backref\" role=\"doc-backlink\">&#x21a9;&#xfe0e;</a></p></li>",
       "", "note 1 N\xC2\xA0"},
      {"<div title=\"a > b\">in</div> 1 < 2 <3", "", "in 1 < 2 <3"},
      {"<p>bad \xFF\xC3 byte</p>", "", "bad \xEF\xBF\xBD\xEF\xBF\xBD byte"},
      {"<p>kept</p><a href=\"x", "", "kept"},
      {"<p>kept</p><!-- never closed", "", "kept"},
      {"<p>kept</p><script>never closed", "", "kept"},
      {"</h1>stray close<h3>in</h3>", "in", "stray close"},
  };
  for (const auto& row : rows) {
    const PageText t = ExtractText(row.html);
    EXPECT_EQ(t.Headings(), row.headings) << row.html;
    EXPECT_EQ(t.Body(), row.body) << row.html;
  }
}

TEST(SearchText, LongUnclosedMarkupStaysLinear) {
  // Every "<" opens a tag that never ends, every "<!--" a comment: one pass
  // stops at the first, so a page of them costs no more than its length.
  const std::string tags(1 << 20, '<');
  std::string opened;
  for (int i = 0; i < 100000; ++i) opened += "<a title=\"";
  EXPECT_EQ(ExtractText(tags).Body(), tags);
  EXPECT_EQ(ExtractText(opened).Body(), "");
  EXPECT_EQ(ExtractText("a" + std::string(1 << 20, '&')).Body().size(), (1u << 20) + 1);
  // A page of a million headings stays linear too.
  std::string headings;
  for (int i = 0; i < 100000; ++i) headings += "<h2 id=\"h\">t</h2>";
  EXPECT_EQ(ExtractText(headings).sections.size(), 100001u);
}

// A heading opens a section: its id (decoded, any quoting), its text, and the
// text up to the next heading; headings inside a heading stay its own.
TEST(SearchText, CutsSectionsAtHeadingsWithTheirIds) {
  const struct {
    const char* html;
    std::vector<Section> sections;
  } rows[] = {
      {"<p>lead</p><h2 id=\"setup\">Setup</h2><p>run it</p><H3 ID='a&amp;b' class=x>Deep</H3>more",
       {{"", "", "lead"}, {"setup", "Setup", "run it"}, {"a&b", "Deep", "more"}}},
      {"<h1>No id</h1>text<h2 title=\"id=no\" id=yes>Y</h2>", {{"", "", ""}, {"", "No id", "text"}, {"yes", "Y", ""}}},
      {"<h2 id=\"out\">a<h3 id=\"in\">b</h3>c</h2>d", {{"", "", ""}, {"out", "a b c", "d"}}},
      {"<h2 data-id=\"no\" id>x</h2>", {{"", "", ""}, {"", "x", ""}}},
  };
  for (const auto& row : rows) {
    const PageText t = ExtractText(row.html);
    ASSERT_EQ(t.sections.size(), row.sections.size()) << row.html;
    for (std::size_t k = 0; k < t.sections.size(); ++k) {
      EXPECT_EQ(t.sections[k].id, row.sections[k].id) << row.html << " " << k;
      EXPECT_EQ(t.sections[k].heading, row.sections[k].heading) << row.html << " " << k;
      EXPECT_EQ(t.sections[k].text, row.sections[k].text) << row.html << " " << k;
    }
  }
}

}  // namespace
}  // namespace quillbook::site
