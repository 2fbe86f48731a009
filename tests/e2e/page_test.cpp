// Spot checks of the pages a run writes: heading, history, menu states, escaping.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/git_repo.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::testing {
namespace {

namespace fs = std::filesystem;

// The text inside the first element whose start tag begins with `open`, up to
// the next tag.
std::string TextOf(const std::string& html, const std::string& open) {
  const auto at = html.find(open);
  if (at == std::string::npos) return "<no " + open + ">";
  const auto start = html.find('>', at) + 1;
  return html.substr(start, html.find('<', start) - start);
}

// The marker shown before the folder button's text `text`.
std::string MarkerOf(const std::string& html, const std::string& text) {
  const auto at = html.find("</span>" + text + "</button>");
  if (at == std::string::npos) return "<no folder " + text + ">";
  const auto start = html.rfind('>', at) + 1;
  return html.substr(start, at - start);
}

// A wiki with a page changed twice (each version with its own title), a page
// whose title needs escaping, and folders on and off the page's path.
struct Wiki {
  TempDir dir;
  GitRepo repo{dir / "content"};
  std::string c1, c2;
  Wiki() {
    repo.Write("Start.md", "title: A & B <c> +1\norder: 1\n---\nHello *world*\n");
    repo.Write("guide/setup/install.md", "title: First\n---\n# one\n");
    repo.Write("other/setup/deep.md", "deep\n");
    repo.Write("zeta/z.md", "z\n");
    c1 = repo.Commit("add <pages>\n", {"Ada Lovelace", "2024-03-09T08:15:30+01:00"});
    repo.Write("guide/setup/install.md", "title: Second\n---\n# two\n");
    c2 = repo.Commit("change & fix\n", {"Bob", "2024-04-01T12:00:00-01:30"});
  }
  std::string Page(const std::string& rel) const { return ReadAll(dir / ("public/" + rel)); }
};

TEST(PageTest, HeadingAuthorAndDateFollowTheVersionShown) {
  Wiki w;
  ASSERT_EQ(Quillbook(w.dir.path(), {}).status, 0);
  struct Case {
    std::string hash, title, author, date;
  };
  const Case cases[] = {
      {w.c1, "First", "Ada Lovelace", "2024-03-09 08:15:30 &#43;0100 &#43;0100"},
      {w.c2, "Second", "Bob", "2024-04-01 12:00:00 -0130 -0130"},
  };
  for (const Case& c : cases) {
    const std::string html = w.Page("guide/setup/install_" + c.hash + ".html");
    EXPECT_EQ(TextOf(html, "<h1 class=\"text-4xl"), c.title);
    EXPECT_EQ(TextOf(html, "<h5 class=\"float-right\""), "from " + c.author + " at " + c.date);
    // The history lists both versions, oldest first, on every page.
    const auto history = html.find("id=\"history\"");
    ASSERT_NE(history, std::string::npos);
    const auto first = html.find("add &lt;pages&gt;", history);
    const auto second = html.find("change &amp; fix", history);
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_EQ(html.find("<!--"), std::string::npos);
  }
  // The converted body of the version shown.
  EXPECT_NE(w.Page("guide/setup/install_" + w.c1 + ".html").find(">one</h1>"), std::string::npos);
  EXPECT_NE(w.Page("guide/setup/install_" + w.c2 + ".html").find(">two</h1>"), std::string::npos);
}

// The panel "Änderungen" in both forms: the first version says it is the
// first, the second shows the words its change removed and added; a run
// without Git has one version per file, which is its first.
TEST(PageTest, ChangesPanelShowsWhatEachVersionChanged) {
  Wiki w;
  for (const bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "compact" : "default");
    std::vector<std::string> args{"--out", compact ? "compact" : "public"};
    if (compact) args.push_back("--compact");
    ASSERT_EQ(Quillbook(w.dir.path(), args).status, 0);
    const std::string out = compact ? "compact/" : "public/";
    const std::string one = ReadAll(w.dir / (out + "guide/setup/install_" + w.c1 + ".html"));
    const std::string two = ReadAll(w.dir / (out + "guide/setup/install_" + w.c2 + ".html"));
    EXPECT_NE(one.find("<p>Dies ist die erste Version dieser Seite.</p>"), std::string::npos);
    EXPECT_EQ(two.find("Dies ist die erste Version"), std::string::npos);
    EXPECT_NE(two.find("<a href=\"./install_" + w.c1 +
                       ".html\" class=\"underline\">vorigen Version vom "
                       "2024-03-09 08:15:30 &#43;0100 &#43;0100</a>"),
              std::string::npos);
    EXPECT_NE(two.find("<pre class=\"diff\">\ntitle: <del>First</del><ins>Second</ins>\n---\n# "
                       "<del>one</del><ins>two</ins>\n</pre>"),
              std::string::npos);
  }
  ASSERT_EQ(Quillbook(w.dir.path(), {"--no-git", "--out", "plain"}).status, 0);
  const std::string plain = ReadAll(w.dir / "plain/guide/setup/install_abc.html");
  EXPECT_NE(plain.find("id=\"tab-aenderungen\""), std::string::npos);
  EXPECT_NE(plain.find("<p>Dies ist die erste Version dieser Seite.</p>"), std::string::npos);
}

TEST(PageTest, FoldersOnThePagePathAreOpen) {
  Wiki w;
  ASSERT_EQ(Quillbook(w.dir.path(), {}).status, 0);
  struct Case {
    std::string page;
    std::vector<std::pair<std::string, bool>> folders;  // menu text, open
  };
  const Case cases[] = {
      {"Start_" + w.c1 + ".html", {{"Guide", false}, {"Setup", false}, {"Other", false}, {"Zeta", false}}},
      // "setup" below "other" is open too: only the name at its depth counts.
      {"guide/setup/install_" + w.c2 + ".html", {{"Guide", true}, {"Setup", true}, {"Other", false}, {"Zeta", false}}},
      {"zeta/z_" + w.c1 + ".html", {{"Guide", false}, {"Other", false}, {"Zeta", true}}},
  };
  for (const Case& c : cases) {
    const std::string html = w.Page(c.page);
    for (const auto& [text, open] : c.folders) {
      EXPECT_EQ(MarkerOf(html, text), open ? "\u25BC" : "\u25B6") << c.page << " " << text;
    }
  }
  const std::string html = w.Page("guide/setup/install_" + w.c2 + ".html");
  // The menu names the latest title and links site-absolute.
  EXPECT_NE(html.find(R"(href="/guide/setup/install.html")"), std::string::npos);
  EXPECT_NE(html.find(">Second</a>"), std::string::npos);
}

TEST(PageTest, TitlesAreEscapedInHeadingAndMenu) {
  Wiki w;
  ASSERT_EQ(Quillbook(w.dir.path(), {}).status, 0);
  const std::string html = w.Page("Start_" + w.c1 + ".html");
  EXPECT_EQ(TextOf(html, "<h1 class=\"text-4xl"), "A &amp; B &lt;c&gt; &#43;1");
  EXPECT_NE(html.find(R"(href="/Start.html")"), std::string::npos);
  EXPECT_NE(html.find(">A &amp; B &lt;c&gt; &#43;1</a>"), std::string::npos);
  EXPECT_NE(html.find("Hello <em>world</em>"), std::string::npos);
}

}  // namespace
}  // namespace quillbook::testing
