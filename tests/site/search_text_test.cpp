// The text of a page for the search index: what a reader reads of its HTML,
// and the excerpt shown under a result.
#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(t.headings, row.headings) << row.html;
    EXPECT_EQ(t.body, row.body) << row.html;
  }
}

TEST(SearchText, LongUnclosedMarkupStaysLinear) {
  // Every "<" opens a tag that never ends, every "<!--" a comment: one pass
  // stops at the first, so a page of them costs no more than its length.
  const std::string tags(1 << 20, '<');
  std::string opened;
  for (int i = 0; i < 100000; ++i) opened += "<a title=\"";
  EXPECT_EQ(ExtractText(tags).body, tags);
  EXPECT_EQ(ExtractText(opened).body, "");
  EXPECT_EQ(ExtractText("a" + std::string(1 << 20, '&')).body.size(), (1u << 20) + 1);
}

TEST(SearchExcerpt, CutsAtASpaceAndNeverInsideACharacter) {
  EXPECT_EQ(Excerpt("short text", 160), "short text");
  EXPECT_EQ(Excerpt("one two three four", 12), "one two\xE2\x80\xA6");
  EXPECT_EQ(Excerpt("abcdefghijklmnop", 5), "abcde\xE2\x80\xA6");
  EXPECT_EQ(Excerpt("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", 2), "\xC3\xA4\xC3\xB6\xE2\x80\xA6");
}

}  // namespace
}  // namespace quillbook::site
