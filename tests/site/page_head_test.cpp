// What a page takes of its content: the title (header, opening heading or
// file name), the menu position, and the part converted into the page.
#include "site/page_head.hpp"

#include <gtest/gtest.h>

#include "site/menu.hpp"
#include "support/records.hpp"

namespace quillbook::site {
namespace {

// Each expected body begins with the line break that ended the header or heading, because the cut
// is made before that break: "# T\nx" gives the title "T" and the body "\nx". A header block, even
// an empty one, rules out the heading, so "---\n# Heading\n" is titled by the file name and keeps
// its heading in the body.
TEST(PageHead, TitleAndBody) {
  const struct {
    const char* label;
    std::string content;
    std::string title;
    std::string body;
  } cases[] = {
      {"header title", "title: T\n---\n# Heading\n", "T", "\n# Heading\n"},
      {"header without title keeps the file name", "order: 2\n---\n# Heading\n", "page", "\n# Heading\n"},
      {"empty header block keeps the file name", "---\n# Heading\n", "page", "\n# Heading\n"},
      {"front matter title", "---\ntitle: Hello\n---\nText", "Hello", "\nText"},
      {"front matter without title", "---\nlayout: x\n---\n# Heading\n", "page", "\n# Heading\n"},
      {"ATX heading", "# The title\n\nText\n", "The title", "\n\nText\n"},
      {"ATX heading after blank lines", "\n  \n# T\nText", "T", "\nText"},
      {"ATX closing hashes and indent", "   #  T  ##\n", "T", "\n"},
      {"ATX with CR LF", "# T\r\nText\r\n", "T", "\r\nText\r\n"},
      {"setext heading", "The title\n=====\nText\n", "The title", "\nText\n"},
      {"setext over two lines", "Two\nlines\n===\n", "Two lines", "\n"},
      {"inline markup reduced to text", "# The *quick* [fox](a.md) `code` ![alt *x*](i.png) <b>b</b> &amp; \\*\n",
       "The quick fox code alt x b & *", "\n"},
      {"at end of content", "# T", "T", ""},
      {"byte order mark", "\xEF\xBB\xBF# T\nx", "T", "\nx"},
      // Not an opening level-1 heading: the file name, and the body stays whole.
      {"level-2 heading", "## Sub\n", "page", "## Sub\n"},
      {"setext level 2", "Sub\n---\n", "page", "Sub\n---\n"},
      {"text first", "Text\n\n# Later\n", "page", "Text\n\n# Later\n"},
      {"hash without blank", "#tag\n", "page", "#tag\n"},
      {"indented code", "    # code\n", "page", "    # code\n"},
      {"empty heading", "#\nText\n", "page", "#\nText\n"},
      {"in a list", "- a\n===\n", "page", "- a\n===\n"},
      {"in a quote", "> # T\n", "page", "> # T\n"},
      {"reference definition before it", "[a]: /u\nT\n===\n", "page", "[a]: /u\nT\n===\n"},
      {"paragraph broken by a blank line", "T\n\n===\n", "page", "T\n\n===\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The second argument is the fallback title. A case that expects "page" therefore shows that
    // no title was found in the content, and its label says why.
    const PageHead head = ReadPageHead(c.content, "page");
    EXPECT_EQ(head.title, c.title);
    EXPECT_EQ(head.body, c.body);
  }
}

// The menu and the page take the same title from the same rule.
TEST(PageHead, MenuAndPageAgree) {
  // The first file has two versions, so a title taken from the wrong one would read "Old". The
  // second has its title in quotes, which must not reach the menu.
  const std::vector<File> files = {testing::MakeFileWith("docs/intro.md", {"# Old\n", "# Welcome *here*\n\nText\n"}),
                                   testing::MakeFileWith("docs/b.md", {"---\ntitle: 'Quoted'\norder: 1\n---\n"})};
  const MenuItem root = GenerateMenu(files);
  const auto& docs = root.Children.at(0)->Children;
  ASSERT_EQ(docs.size(), 2u);
  // Although b.md comes second in the input, its order of 1 puts it ahead of intro.md, which gives
  // none.
  EXPECT_EQ(docs[0]->Name, "Quoted");
  EXPECT_EQ(docs[0]->Position, 1);
  EXPECT_EQ(docs[1]->Name, "Welcome here");
  EXPECT_EQ(GetTitle(files[0]), "Welcome here");
  auto html = GetHTMLContent(files[0].Versions.back());
  ASSERT_TRUE(html.has_value());
  // The opening heading became the title, so it is cut from the converted content and only the
  // paragraph stays.
  EXPECT_EQ(*html, "<p>Text</p>\n");
}

// A heading below a header block stays in the page as an h1, while an opening heading without a
// header is cut as the title. A lone "title: x" with no "---" line after it is plain text, and the
// "|---|" row of a table does not end a header.
TEST(PageHead, HtmlContentConvertsTheBodyOnly) {
  const struct {
    const char* content;
    const char* expected;
  } cases[] = {
      {"title: T\n---\n# Head\n", "<h1 id=\"head\">Head</h1>\n"},
      {"---\nline one\nline two\n", "<p>line one<br>\nline two</p>\n"},
      {"---\ntitle: x\n---\nline\n", "<p>line</p>\n"},
      {"a: b\n---\n", ""},
      {"# Plain page\n\ntext\n", "<p>text</p>\n"},
      {"title: x\n", "<p>title: x</p>\n"},
      {"| a |\n|---|\n| 1 |\n",
       "<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n</tr>\n</tbody>\n</table>\n"},
  };
  for (const auto& c : cases) {
    // The version is converted alone, without a file or its name, so the result can depend on
    // nothing but the content.
    auto html = GetHTMLContent(testing::MakeVersion(c.content));
    ASSERT_TRUE(html.has_value()) << c.content;
    EXPECT_EQ(*html, c.expected) << c.content;
  }
}

}  // namespace
}  // namespace quillbook::site
