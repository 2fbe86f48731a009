// ToPageHTML: the pages' settings on a body view, a fresh numbering per call.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "markdown/markdown.hpp"

namespace quillbook {
namespace {

struct ApiCase {
  const char* name;
  const char* body;
  const char* expected;
};

void PrintTo(const ApiCase& c, std::ostream* os) { *os << c.name; }

class PageHtml : public ::testing::TestWithParam<ApiCase> {};

TEST_P(PageHtml, ConvertsTheBody) {
  auto html = markdown::ToPageHTML(GetParam().body);
  ASSERT_TRUE(html.has_value());
  EXPECT_EQ(*html, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageHtml,
    ::testing::Values(ApiCase{"empty", "", ""},
                      ApiCase{"two_lines_hard_wrapped", "line one\nline two\n", "<p>line one<br>\nline two</p>\n"},
                      ApiCase{"html_forms", "***\n![i](a.png)\n", "<hr>\n<p><img src=\"a.png\" alt=\"i\"></p>\n"},
                      ApiCase{"strikethrough", "~~gone~~ ~one~\n", "<p><del>gone</del> <del>one</del></p>\n"}));

TEST(PageHtmlView, ReadsOnlyTheViewedBytes) {
  // The body is a view into a larger text: what follows it is not converted.
  const std::string text = "title: T\n---\n# Head\nTAIL";
  const std::string_view body = std::string_view(text).substr(13, 7);
  auto html = markdown::ToPageHTML(body);
  ASSERT_TRUE(html.has_value());
  EXPECT_EQ(*html, "<h1 id=\"head\">Head</h1>\n");
}

TEST(PageHtmlState, EveryCallNumbersFootnotesFromOne) {
  const std::string_view b = "b[^b]\n\n[^b]: B\n";
  auto first = markdown::ToPageHTML("a[^a] c[^c]\n\n[^a]: A\n[^c]: C\n");
  auto second = markdown::ToPageHTML(b);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(first->find("<li id=\"fn:2\">"), std::string::npos);
  EXPECT_NE(second->find("<sup id=\"fnref:1\"><a href=\"#fn:1\""), std::string::npos);
  EXPECT_EQ(second->find("fn:2"), std::string::npos);
  EXPECT_EQ(*markdown::ToPageHTML(b), *second);
}

// The pages point links to local Markdown files at the pages made from them;
// every other destination is written as the converter always writes it.
struct LinkCase {
  const char* markdown;  ///< the body
  const char* href;      ///< the first href written on the pages
};

TEST(HtmlContentLinks, LocalMarkdownDestinationsPointAtPages) {
  const LinkCase cases[] = {
      {"[a](a.md)", "a.html"},
      {"[a](../x/y.md#part)", "../x/y.html#part"},
      {"[a](/top/y.md?q=1&r=.md#f.md)", "/top/y.html?q=1&amp;r=.md#f.md"},
      {"[a](<sub dir/\xC3\xA4 b.md>)", "sub%20dir/%C3%A4%20b.html"},
      {"[a](./.md)", "./.html"},
      {"[a](1a:b.md)", "1a:b.html"},  // not a scheme: a browser reads it as a path
      {"[a][r]\n\n[r]: r.md", "r.html"},
      {"[a](a.MD)", "a.MD"},
      {"[a](README.MD)", "README.MD"},
      {"[a](a.mdx)", "a.mdx"},
      {"[a](a.markdown)", "a.markdown"},
      {"[a](a.md/)", "a.md/"},
      {"[a](a?b.md)", "a?b.md"},
      {"[a](a#b.md)", "a#b.md"},
      {"[a](http://host/x.md)", "http://host/x.md"},
      {"[a](mailto:x.md)", "mailto:x.md"},
      {"[a](c:x.md)", "c:x.md"},
      {"[a](//host/x.md)", "//host/x.md"},
      {"[a](\\\\\\\\host/x.md)", "%5C%5Chost/x.md"},  // Markdown escapes: two backslashes
      {"<http://host/x.md>", "http://host/x.md"},
      {"www.host.md", "http://www.host.md"},
  };
  for (const auto& c : cases) {
    auto html = markdown::ToPageHTML(std::string(c.markdown) + "\n");
    ASSERT_TRUE(html.has_value());
    const std::string want = std::string("href=\"") + c.href + "\"";
    EXPECT_NE(html->find(want), std::string::npos) << c.markdown << " gave " << *html;
  }
}

// Links to folders that have a page open it, resolved from the page's folder
// "guide/setup"; other folders and other destinations stay as written.
TEST(HtmlContentLinks, FolderDestinationsPointAtTheirPages) {
  const markdown::FolderPages pages = {{"", "README"},           {"guide", "README"},
                                       {"guide/setup", "index"}, {"guide/setup/more", "README"},
                                       {"my notes", "README"},   {"communication", "README"}};
  const markdown::FolderLinks links{&pages, "guide/setup"};
  const LinkCase cases[] = {
      {"[a](more/)", "more/README.html"},
      {"[a](more)", "more/README.html"},
      {"[a](more/#part)", "more/README.html#part"},
      {"[a](more?x=1#p)", "more/README.html?x=1#p"},
      {"[a](./)", "./index.html"},
      {"[a](.)", "./index.html"},
      {"[a](./more/../)", "./more/../index.html"},
      {"[a](..)", "../README.html"},
      {"[a](../../)", "../../README.html"},
      {"[a](/communication/)", "/communication/README.html"},
      {"[a](/)", "/README.html"},
      {"[a](../../my%20notes/)", "../../my%20notes/README.html"},
      {"[a](<../../my notes>)", "../../my%20notes/README.html"},
      {"[a][r]\n\n[r]: more/", "more/README.html"},
      // Not a folder with a page.
      {"[a](../../../)", "../../../"},
      {"[a](empty/)", "empty/"},
      {"[a](communication/)", "communication/"},  // resolved from guide/setup
      {"[a](#part)", "#part"},
      {"[a](more/x.md)", "more/x.html"},
      {"[a](http://host/more/)", "http://host/more/"},
      {"[a](//host/)", "//host/"},
  };
  for (const auto& c : cases) {
    auto html = markdown::ToPageHTML(std::string(c.markdown) + "\n", {}, {}, links);
    ASSERT_TRUE(html.has_value());
    const std::string want = std::string("href=\"") + c.href + "\"";
    EXPECT_NE(html->find(want), std::string::npos) << c.markdown << " gave " << *html;
  }
  // Without the folders, a folder link stays as written.
  auto plain = markdown::ToPageHTML("[a](more/)\n");
  ASSERT_TRUE(plain.has_value());
  EXPECT_NE(plain->find("href=\"more/\""), std::string::npos) << *plain;
}

TEST(HtmlContentLinks, OnlyLinksOfTheConverterAreRewrittenAndOnlyOnRequest) {
  auto html = markdown::ToPageHTML("![i](x.md) <a href=\"y.md\">y</a>\n");
  ASSERT_TRUE(html.has_value());
  EXPECT_NE(html->find("src=\"x.md\""), std::string::npos) << *html;
  EXPECT_NE(html->find("href=\"y.md\""), std::string::npos) << *html;
  std::string plain;
  markdown::Render("[a](a.md)", markdown::Options{}, plain);
  EXPECT_EQ(plain, "<p><a href=\"a.md\">a</a></p>\n");
}

}  // namespace
}  // namespace quillbook
