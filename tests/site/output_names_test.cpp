// Every output name in one table per kind: pages, copies, latest links, menu
// links and page lines, joined as plain text from the output folder as typed.
#include "site/output_names.hpp"

#include <gtest/gtest.h>

#include "site_fixture.hpp"

namespace quillbook::site {
namespace {

using testing::MakeFile;
using testing::MakeVersion;

File WithHashes(const std::string& name) {
  return MakeFile(name, {MakeVersion("", "H1"), MakeVersion("", "H2"), MakeVersion("", "H3")});
}

TEST(OutputNames, PagesCopiesAndLatestLinks) {
  struct Case {
    const char* name;
    const char* out;
    const char* folder;  // of every entry
    const char* entry;   // page or copy of H1
    const char* text;    // its path text
    const char* link;    // latest link's path text
    const char* target;
  };
  const Case cases[] = {
      {"docs/a.md", "./public", "docs", "a_H1.html", "./public/docs/a_H1.html", "./public/docs/a.html", "./a_H3.html"},
      {"Start.md", "./public", "", "Start_H1.html", "./public//Start_H1.html", "./public//Start.html",
       "./Start_H3.html"},
      {"Start.md", "out/", "", "Start_H1.html", "out///Start_H1.html", "out///Start.html", "./Start_H3.html"},
      {"guide.old/intro.md", "p", "guide.old", "intro_H1.html", "p/guide.old/intro_H1.html", "p/guide.old/intro.html",
       "./intro_H3.html"},
      {"img/logo.png", "./public", "img", "logo_H1.png", "./public/img/logo_H1.png", "./public/img/logo.png",
       "./logo_H3.png"},
      {"img/logo.small.png", "p", "img", "logo.small_H1.png", "p/img/logo.small_H1.png", "p/img/logo.small.png",
       "./logo.small_H3.png"},
      {"README.MD", "p", "", "README_H1.MD", "p//README_H1.MD", "p//README.MD", "./README_H3.MD"},
      {"archive.tar.gz", "p", "", "archive.tar_H1.gz", "p//archive.tar_H1.gz", "p//archive.tar.gz",
       "./archive.tar_H3.gz"},
      {".gitignore", "p", "", "_H1.gitignore", "p//_H1.gitignore", "p//.gitignore", "./_H3.gitignore"},
      {"notes/list.", "p", "notes", "list_H1.", "p/notes/list_H1.", "p/notes/list.", "./list_H3."},
      // A base name without a "." keeps its whole name, also below a folder with a ".".
      {"LICENSE", "p", "", "LICENSE_H1", "p//LICENSE_H1", "p//LICENSE", "./LICENSE_H3"},
      {"release-1.2/notes", "p", "release-1.2", "notes_H1", "p/release-1.2/notes_H1", "p/release-1.2/notes",
       "./notes_H3"},
      {"a.b/c.d/Makefile", "p", "a.b/c.d", "Makefile_H1", "p/a.b/c.d/Makefile_H1", "p/a.b/c.d/Makefile",
       "./Makefile_H3"},
      // Names are paths: "%", "?" and "#" stay as they are in the tree.
      {"q?x/%61#.md", "p", "q?x", "%61#_H1.html", "p/q?x/%61#_H1.html", "p/q?x/%61#.html", "./%61#_H3.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const File file = WithHashes(c.name);
    const OutputPath entry =
        file.IsMarkdown() ? PagePath(c.out, file, file.Versions[0]) : CopyPath(c.out, file, file.Versions[0]);
    EXPECT_EQ(entry.folder, c.folder);
    EXPECT_EQ(entry.name, c.entry);
    EXPECT_EQ(entry.text, c.text);
    const LatestLink link = LatestLinkOf(c.out, file);
    EXPECT_EQ(link.path.folder, c.folder);
    EXPECT_EQ(link.path.text, c.link);
    EXPECT_EQ(link.target, c.target);
  }
  const OutputPath css = StylesheetPath("./public");
  EXPECT_EQ(css.folder, "");
  EXPECT_EQ(css.name, "output.css");
  EXPECT_EQ(css.text, "./public/output.css");
}

TEST(OutputNames, MenuLinksEncodeWhatAURLWouldReadAsSyntax) {
  const std::pair<const char*, const char*> cases[] = {
      {"Start.md", "/Start.html"},
      {"docs/setup.md", "/docs/setup.html"},
      {"%61.md", "/%2561.html"},
      {"q?x.md", "/q%3fx.html"},
      {"h#x.md", "/h%23x.html"},
      {"a%b?c#d/e%f.md", "/a%25b%3fc%23d/e%25f.html"},
      {"spaces and é/x.md", "/spaces and é/x.html"},  // the page's URL escaping handles these
  };
  for (const auto& [name, link] : cases) EXPECT_EQ(MenuLink(MakeFile(name, {MakeVersion("")})), link) << name;
}

TEST(OutputNames, PageLinksBetweenVersionsStayInTheFolder) {
  const struct {
    const char* name;
    const char* version;  // of the version with hash H2
    const char* latest;
  } cases[] = {
      {"docs/setup.md", "./setup_H2.html", "./setup.html"},
      {"Start.md", "./Start_H2.html", "./Start.html"},
      {"a%b/q?x#y.md", "./q%3fx%23y_H2.html", "./q%3fx%23y.html"},
  };
  for (const auto& c : cases) {
    const File file = WithHashes(c.name);
    EXPECT_EQ(VersionLink(file, file.Versions[1]), c.version) << c.name;
    EXPECT_EQ(LatestPageLink(file), c.latest) << c.name;
  }
  EXPECT_EQ(LinkFromTop("/docs/setup.html"), "./docs/setup.html");
  EXPECT_EQ(LinkFromTop("/a:b.html"), "./a:b.html");
  EXPECT_EQ(TopPath("./public", kIndexPageFile).text, "./public/index.html");
}

// A name at the top is the content's when any of its outputs takes it there:
// a latest link, a page or copy of a version, or the first folder of its path.
TEST(OutputNames, WhatTakesANameAtTheTop) {
  const struct {
    const char* file;
    const char* name;
    bool takes;
  } cases[] = {
      {"index.md", "index.html", true},             // its latest link
      {"index.html", "index.html", true},           // a copied file's latest link
      {"index.html/notes.md", "index.html", true},  // a folder of that name
      {"search.js", "search.js", true},
      {"search-index/x.png", "search-index", true},
      {"search-index", "search-index", true},  // a copy's latest link
      {"docs/index.md", "index.html", false},  // below the top
      {"index.htm", "index.html", false},
      {"Index.md", "index.html", false},
      {"index", "index.html", false},
      {"indexes/a.md", "index.html", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TakesTopName(MakeFile(c.file, {MakeVersion("", "h1")}), c.name), c.takes) << c.file;
  // A page or copy of one version named like the file itself.
  EXPECT_TRUE(TakesTopName(MakeFile("search.js", {MakeVersion("", "h1")}), "search_h1.js"));
  EXPECT_TRUE(TakesTopName(MakeFile("a.md", {MakeVersion("", "h1"), MakeVersion("", "h2")}), "a_h1.html"));
  EXPECT_FALSE(TakesTopName(MakeFile("index.md", {}), "index.html"));  // nothing written without versions
}

// The search index's files: the head, and numbered files by kind.
TEST(OutputNames, SearchIndexFiles) {
  const OutputPath head = SearchPartPath("./public", SearchPart::kHead);
  EXPECT_EQ(head.text, "./public/search-index/index.json");
  EXPECT_EQ(head.folder, "search-index");
  const OutputPath terms = SearchPartPath("./public", SearchPart::kTerms, 12);
  EXPECT_EQ(terms.text, "./public/search-index/terms/12.json");
  EXPECT_EQ(terms.folder, "search-index/terms");
  EXPECT_EQ(terms.name, "12.json");
  EXPECT_EQ(SearchPartPath("", SearchPart::kPages, 1234567).text, "/search-index/pages/1234567.json");
}

TEST(OutputNames, PageLinesQuoteWhatCouldDriveTheTerminal) {
  const std::pair<std::string, std::string> cases[] = {
      {"./public//a_H.html", "./public//a_H.html"},
      {"./public/with space/é_H.html", "./public/with space/é_H.html"},
      {"./public/a\"b\\c_H.html", "./public/a\"b\\c_H.html"},
      {"./public/\x1b]0;owned\x07_H.html", "\"./public/\\x1b]0;owned\\a_H.html\""},
      {"./public/line\nbreak_H.html", "\"./public/line\\nbreak_H.html\""},
      {"./public/\xc2\x9b"
       "2J_H.html",
       "\"./public/\\u009b2J_H.html\""},  // the 8-bit CSI
      {"./public/\xff_H.html", "\"./public/\\xff_H.html\""},
  };
  for (const auto& [path, line] : cases) EXPECT_EQ(PageLine(path), line) << path;
}

}  // namespace
}  // namespace quillbook::site
