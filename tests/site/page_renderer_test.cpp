// Pages from ready pieces: equal to the template engine's output, menu states,
// escaping, history and heading, and use from several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "markdown/markdown.hpp"
#include "site/compact_names.hpp"
#include "site/layout.hpp"
#include "site/menu.hpp"
#include "site/menu_html.hpp"
#include "site/escape.hpp"
#include "site/input_key.hpp"
#include "site/output_names.hpp"
#include "site/page_head.hpp"
#include "site/page_renderer.hpp"
#include "site/template_oracle.hpp"
#include "site_fixture.hpp"

namespace quillbook::site {
namespace {

using testing::MakeFile;
using testing::MakeVersion;
using testing::TimeAt;

// Tests rely on the order and the number of these files. The file key test changes files 0, 1 and
// 2 by index, and two tests expect 10 pages: nine Markdown files with one version each, except
// install.md with two, while logo.png gives none. A new file belongs at the end, and those counts
// have to follow.
std::vector<File> Fixture() {
  return {
      MakeFile("Start.md",
               {MakeVersion("title: Start\n---\nHello *world*", "s1", "Alice", "first", TimeAt(1710000000))}),
      MakeFile("guide/setup/install.md",
               {MakeVersion("title: Install\n---\nstep one", "i1", "Bob", "add <install> & more", TimeAt(1709968530)),
                MakeVersion("title: Setup guide\n---\nstep two", "i2", "Carol", "rename + expand",
                            TimeAt(1710054930, -18000))}),
      MakeFile("guide/intro.md", {MakeVersion("order: 1\n---\nfirst page", "g1")}),
      MakeFile("other/setup/x.md", {MakeVersion("no header", "x1")}),
      MakeFile("my notes/a b.md", {MakeVersion("", "n1")}),
      MakeFile("amp.md", {MakeVersion("title: & < +\n---\n", "a1", "O'Brien \"Ob\"", "fix 'quotes'")}),
      MakeFile("empty-title.md", {MakeVersion("title:\n---\nbody", "e1")}),
      MakeFile("a//b.md", {MakeVersion("odd path", "b1")}),
      MakeFile("logo.png", {MakeVersion("PNG", "p1")}),
      MakeFile("old.md", {MakeVersion("gone", "o1")}, /*deleted=*/true),
  };
}

// The page as the template engine alone makes it.
std::string Direct(const File& file, std::size_t i, const MenuItem& menu) {
  // EXPECT is used here and in the next helpers because ASSERT returns without a value, which a
  // function with a result cannot do. A failure is recorded and the helper goes on.
  const auto t = Split(DefaultLayout());
  EXPECT_TRUE(t.has_value());
  const Version& v = file.Versions[i];
  htmlTemplateData d;
  auto html = GetHTMLContent(v);
  EXPECT_TRUE(html.has_value());
  d.HTMLContent = html.value_or("");
  // The title comes from the version being shown, not the latest one, with the file's name as
  // fallback. Reading it from the latest version would break the comparison for older pages of
  // install.md.
  d.Title = ReadPageHead(v.content(), file.GetName()).title;
  d.File = &file;
  d.Menu = &menu;
  d.Folders = file.GetFolders();
  d.Version = &v;
  auto out = RenderTemplate(*t, d);
  // The streamed message is evaluated only when the check fails, so the error is not asked for on
  // a good result.
  EXPECT_TRUE(out.has_value()) << out.error().text();
  return out.value_or("");
}

// The renderer is moved out of the result. In the tests the menu is a local variable made before
// the renderer, so it is still alive whenever a page is rendered.
PageRenderer MakeRenderer(const MenuItem& menu) {
  auto r = PageRenderer::Create(menu);
  EXPECT_TRUE(r.has_value()) << r.error().text();
  return std::move(*r);
}

// A page that cannot be rendered is recorded as a failure and replaced by an empty string. The
// failure matters for checks that a text is absent, which an empty page would otherwise pass.
std::string Page(const PageRenderer& r, const File& file, std::size_t i) {
  auto page = r.RenderPage(file, i);
  EXPECT_TRUE(page.has_value()) << page.error().text();
  return page.value_or("");
}

// The result refers into `files`, so the vector must neither go away nor grow while it is used.
// The address matters too, because EntryNumber recognizes a file by its pointer. An unknown name
// is a failure and yields the first file, so the list must not be empty.
const File& Named(const std::vector<File>& files, const std::string& name) {
  for (const auto& f : files) {
    if (f.Name == name) return f;
  }
  ADD_FAILURE() << name;
  return files.front();
}

// Searches only the direct children and skips page entries, so a page with the same name is never
// taken for the folder. Nested folders are reached step by step, as with guide and then setup. The
// name is the one in the path, "my notes", not the "My Notes" written on the button.
const MenuItem& Folder(const MenuItem& parent, const std::string& name) {
  for (const auto& c : parent.Children) {
    if (!c->Page && c->Name == name) return *c;
  }
  ADD_FAILURE() << name;
  return parent;
}

bool Contains(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

// Whether the page shows `folder` open, checking its marker and its nested list.
std::string State(const std::string& page, const MenuItem& folder) {
  // Marker and list must agree. A page with the open marker but a hidden list satisfies neither
  // condition and gives "unclear", which fails a check for either state.
  const bool open = Contains(page, "<span id=\"icon-" + folder.ID + "\" class=\"mr-2\">\u25BC</span>") &&
                    Contains(page, "<ul id=\"" + folder.ID + "\" class=\"ml-4 mt-1 space-y-1\">");
  const bool closed = Contains(page, "<span id=\"icon-" + folder.ID + "\" class=\"mr-2\">\u25B6</span>") &&
                      Contains(page, "<ul id=\"" + folder.ID + "\" class=\"ml-4 mt-1 hidden space-y-1\">");
  return open && !closed ? "open" : closed && !open ? "closed" : "unclear";
}

TEST(PageRenderer, PiecesGiveTheTemplateEnginesBytes) {
  const std::vector<File> files = Fixture();
  const MenuItem menu = GenerateMenu(files);
  const PageRenderer r = MakeRenderer(menu);
  int pages = 0;
  for (const auto& file : files) {
    // The logo is no page of the wiki, but old.md stays in: a deleted file still has pages, though
    // the menu does not list it.
    if (!file.IsMarkdown()) continue;
    for (std::size_t i = 0; i < file.Versions.size(); ++i) {
      const std::string direct = Direct(file, i, menu);
      EXPECT_EQ(Page(r, file, i), direct) << file.Name << " " << i;
      ++pages;
    }
  }
  // The count keeps the test from passing because the loop skipped files or versions.
  EXPECT_EQ(pages, 10);
}

TEST(PageRenderer, PiecesMatchForAnEmptyMenuAndAPageOnlyMenu) {
  // The deleted file leaves the menu without entries, one.md gives a menu without folders, and the
  // last case nests one page below the folder of another. Each file has a single version, hence
  // the index 0 below.
  const std::vector<std::vector<File>> cases = {
      {MakeFile("gone.md", {MakeVersion("x", "g1")}, true)},
      {MakeFile("one.md", {MakeVersion("x", "o1")})},
      {MakeFile("a/b/c/d.md", {MakeVersion("x", "d1")}), MakeFile("a/b/e.md", {MakeVersion("x", "e1")})},
  };
  for (const auto& files : cases) {
    const MenuItem menu = GenerateMenu(files);
    const PageRenderer r = MakeRenderer(menu);
    for (const auto& file : files) EXPECT_EQ(Page(r, file, 0), Direct(file, 0, menu)) << file.Name;
  }
}

TEST(PageRenderer, PiecesMatchForAMenuAsDeepAsTheEngineTakes) {
  std::string path;
  // Builds one folder fewer than the limit, since the menu's root takes a level as well. The names
  // run f1, f2, f0, f1 and so on, so they repeat at different depths, and side.md sits in f1/f2,
  // the start of the same path.
  for (int i = 1; i < kMaxTemplateDepth; ++i) path += "f" + std::to_string(i % 3) + "/";
  const std::vector<File> files = {MakeFile(path + "deep.md", {MakeVersion("x", "d1")}),
                                   MakeFile("f1/f2/side.md", {MakeVersion("y", "s1")}),
                                   MakeFile("top.md", {MakeVersion("z", "t1")})};
  const MenuItem menu = GenerateMenu(files);
  const PageRenderer r = MakeRenderer(menu);
  for (const auto& file : files) EXPECT_EQ(Page(r, file, 0), Direct(file, 0, menu)) << file.Name;
}

TEST(PageRenderer, OpensTheFoldersOnThePagesPath) {
  const std::vector<File> files = Fixture();
  const MenuItem menu = GenerateMenu(files);
  const PageRenderer r = MakeRenderer(menu);
  const MenuItem& guide = Folder(menu, "guide");
  const MenuItem& setup = Folder(guide, "setup");
  const MenuItem& other = Folder(menu, "other");
  const MenuItem& otherSetup = Folder(other, "setup");
  const MenuItem& notes = Folder(menu, "my notes");
  const MenuItem& a = Folder(menu, "a");

  const std::string top = Page(r, Named(files, "Start.md"), 0);
  // Start.md lies in no folder, so nothing may be open. The two folders named setup are looked up
  // through their parents because their names alone do not tell them apart.
  for (const MenuItem* f : {&guide, &setup, &other, &otherSetup, &notes, &a}) {
    EXPECT_EQ(State(top, *f), "closed") << f->Name;
  }

  const std::string install = Page(r, Named(files, "guide/setup/install.md"), 0);
  EXPECT_EQ(State(install, guide), "open");
  EXPECT_EQ(State(install, setup), "open");
  EXPECT_EQ(State(install, other), "closed");
  EXPECT_EQ(State(install, otherSetup), "open");  // same name at the same depth, inside a closed parent
  EXPECT_EQ(State(install, notes), "closed");
  EXPECT_EQ(State(install, a), "closed");

  const std::string intro = Page(r, Named(files, "guide/intro.md"), 0);
  // The path of intro.md ends at guide, so the folder below it stays closed although its parent is
  // open.
  EXPECT_EQ(State(intro, guide), "open");
  EXPECT_EQ(State(intro, setup), "closed");

  // The folder button toggles its own list by id.
  EXPECT_TRUE(Contains(install, "onclick=\"toggleSubtree('" + guide.ID + "')\""));
}

TEST(PageRenderer, EscapesTitlesNamesAndLinks) {
  const std::vector<File> files = Fixture();
  const MenuItem menu = GenerateMenu(files);
  const PageRenderer r = MakeRenderer(menu);
  const std::string page = Page(r, Named(files, "amp.md"), 0);
  // The title is "& < +". The plus sign is escaped as well, as &#43;, because the pages have to
  // match the template engine byte for byte.
  EXPECT_TRUE(Contains(page, "<h1 class=\"text-4xl font-bold mb-6 float-left\">&amp; &lt; &#43;</h1>"));
  EXPECT_TRUE(Contains(page,
                       "<a href=\"/amp.html\" class=\"block px-2 py-1 rounded hover:bg-gray-300\" "
                       "aria-current=\"page\">&amp; &lt; &#43;</a>"));
  // In an address the blanks become %20, while the entry's visible text is only escaped for HTML.
  EXPECT_TRUE(Contains(page, "<a href=\"/my%20notes/a%20b.html\" "));
  EXPECT_TRUE(Contains(page, "from O&#39;Brien &#34;Ob&#34; at "));
  EXPECT_TRUE(Contains(page,
                       "<li><a href=\"./amp_a1.html\" aria-current=\"page\"><b>fix &#39;quotes&#39;</b> "
                       "from O&#39;Brien &#34;Ob&#34; at "));
  // The button shows the folder's name with capitals, although the folder in the path is "my
  // notes".
  EXPECT_TRUE(Contains(page, ">My Notes</button>"));
}

TEST(PageRenderer, HistoryListsAllVersionsOldestFirst) {
  const std::vector<File> files = Fixture();
  const MenuItem menu = GenerateMenu(files);
  const PageRenderer r = MakeRenderer(menu);
  const File& install = Named(files, "guide/setup/install.md");
  // Each entry links its version's page; the entry of the version shown is marked.
  const std::string first =
      "<b>add &lt;install&gt; &amp; more</b> from Bob at 2024-03-09 08:15:30 &#43;0100 &#43;0100</a></li>";
  // The commit time 1710054930 is 07:15:30 UTC on 10 March 2024. With the version's offset of
  // -18000 seconds, five hours, it reads 02:15:30 -0500. The offset is written twice in every date
  // of a page.
  const std::string second = "<b>rename &#43; expand</b> from Carol at 2024-03-10 02:15:30 -0500 -0500</a></li>";
  // The mark brings the closing bracket of the link's tag with it, so it stands exactly where an
  // unmarked entry has only "\">".
  const std::string mark = " aria-current=\"page\">";
  // Both entries are searched for as one string. This checks their order, that nothing stands
  // between them, and that the other entry carries no mark.
  EXPECT_TRUE(Contains(Page(r, install, 0), "<li><a href=\"./install_i1.html\"" + mark + first +
                                                "<li><a href=\"./install_i2.html\">" + second));
  EXPECT_TRUE(Contains(Page(r, install, 1), "<li><a href=\"./install_i1.html\">" + first +
                                                "<li><a href=\"./install_i2.html\"" + mark + second));
  // The heading line shows the version the page shows.
  EXPECT_TRUE(Contains(Page(r, install, 0),
                       "<h5 class=\"float-right\">from Bob at 2024-03-09 08:15:30 &#43;0100 &#43;0100</h5>"));
  EXPECT_TRUE(
      Contains(Page(r, install, 1), "<h5 class=\"float-right\">from Carol at 2024-03-10 02:15:30 -0500 -0500</h5>"));
}

// The part of a page between `from` and the next `to`.
std::string Between(const std::string& page, const std::string& from, const std::string& to) {
  // The result starts with `from` itself and stops before `to`. It is empty when `from` is missing
  // and runs to the end of the page when only `to` is missing, so callers that need the part to
  // exist check for an empty result.
  const auto begin = page.find(from);
  if (begin == std::string::npos) return {};
  const auto end = page.find(to, begin);
  return page.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search goes on behind each match, so matches do not overlap. `what` must not be empty,
  // because the position would then never advance.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(PageRenderer, AnOlderVersionShowsTheNoticeWithItsDateAndTheLatestLink) {
  const std::vector<File> files = Fixture();
  const MenuItem menu = GenerateMenu(files);
  const PageRenderer r = MakeRenderer(menu);
  const File& install = Named(files, "guide/setup/install.md");
  const std::string older = Page(r, install, 0);
  EXPECT_TRUE(Contains(older, "<div class=\"clear-both\"></div><p id=\"version-notice\" "));
  EXPECT_TRUE(Contains(older,
                       ">Diese Seite zeigt eine \u00e4ltere Version vom 2024-03-09 08:15:30 &#43;0100 &#43;0100. "
                       "<a href=\"./install.html\" class=\"underline\">Zur aktuellen Version</a></p>"));
  // The notice stands above the tabs, so it shows with either panel.
  EXPECT_LT(older.find("version-notice"), older.find("<nav id=\"tabs\""));
  // The second version is the latest one of install.md, and the only version of Start.md is its
  // own latest, so neither page has a notice.
  EXPECT_FALSE(Contains(Page(r, install, 1), "version-notice"));
  EXPECT_FALSE(Contains(Page(r, Named(files, "Start.md"), 0), "version-notice"));
}

TEST(PageRenderer, VersionLinksNameTheFileWhateverItsName) {
  // The names hold characters with a meaning in addresses or in HTML. Those that would end or
  // change the address are percent-encoded: "?" becomes %3f, "#" %23 and "%" %25. "&" and "+" stay
  // in the address and are then escaped for the attribute, as &amp; and &#43;.
  const struct {
    const char* name;
    const char* entry;   // the history entry of the first version
    const char* latest;  // the notice's link
  } rows[] = {
      {"my notes/a b.md", "./a%20b_h1.html", "./a%20b.html"},
      {"50% a?b#c.md", "./50%25%20a%3fb%23c_h1.html", "./50%25%20a%3fb%23c.html"},
      {"q\"'<&+.md", "./q%22%27%3c&amp;&#43;_h1.html", "./q%22%27%3c&amp;&#43;.html"},
      {"x:y.md", "./x:y_h1.html", "./x:y.html"},  // "./" keeps the colon from reading as a scheme
  };
  for (const auto& row : rows) {
    // Two versions are needed: page 0 is then an older one, and only such a page has the notice
    // whose link is checked.
    const std::vector<File> files = {MakeFile(row.name, {MakeVersion("one", "h1"), MakeVersion("two", "h2")})};
    const MenuItem menu = GenerateMenu(files);
    const PageRenderer r = MakeRenderer(menu);
    const std::string page = Page(r, files[0], 0);
    EXPECT_TRUE(Contains(page, "<li><a href=\"" + std::string(row.entry) + "\" aria-current")) << row.name;
    // The search is limited to the notice, because the same address may stand elsewhere in the
    // page.
    EXPECT_TRUE(Contains(Between(page, "version-notice", "</p>"), "<a href=\"" + std::string(row.latest) + "\""))
        << row.name;
  }
}

// Every page marks its own menu entry and no other, also where pages share a
// folder's cached menu; a page the menu does not show (a deleted file) marks none.
TEST(PageRenderer, MarksThePagesOwnMenuEntryOnly) {
  const std::vector<File> files = Fixture();
  const MenuItem menu = GenerateMenu(files);
  const PageRenderer r = MakeRenderer(menu);
  const std::string mark = " aria-current=\"page\"";
  for (const auto& file : files) {
    if (!file.IsMarkdown()) continue;
    for (std::size_t i = 0; i < file.Versions.size(); ++i) {
      // Only the sidebar is counted, since the history list marks the version shown with the same
      // attribute.
      const std::string sidebar = Between(Page(r, file, i), "<aside", "</aside>");
      ASSERT_FALSE(sidebar.empty());
      const std::size_t expected = file.Deleted ? 0 : 1;
      EXPECT_EQ(Occurrences(sidebar, mark), expected) << file.Name << " " << i;
      if (file.Deleted) continue;
      EXPECT_TRUE(Contains(sidebar, "<a href=\"" + EscapeURL(MenuLink(file)) +
                                        "\" class=\"block px-2 py-1 rounded hover:bg-gray-300\"" + mark + ">"))
          << file.Name;
    }
  }
}

TEST(PageRenderer, HeadingFollowsTheVersionShown) {
  const std::vector<File> files = Fixture();
  const MenuItem menu = GenerateMenu(files);
  const PageRenderer r = MakeRenderer(menu);
  const std::string h1 = "<h1 class=\"text-4xl font-bold mb-6 float-left\">";
  const File& install = Named(files, "guide/setup/install.md");
  EXPECT_TRUE(Contains(Page(r, install, 0), h1 + "Install</h1>"));
  EXPECT_TRUE(Contains(Page(r, install, 1), h1 + "Setup guide</h1>"));
  EXPECT_TRUE(Contains(Page(r, install, 0), ">Setup guide</a>"));  // the menu follows the latest version
  // A title header that is present but empty gives an empty heading. The file name steps in only
  // when there is no title at all, as the next check shows with x.md.
  EXPECT_TRUE(Contains(Page(r, Named(files, "empty-title.md"), 0), h1 + "</h1>"));
  EXPECT_TRUE(Contains(Page(r, Named(files, "other/setup/x.md"), 0), h1 + "x</h1>"));
}

TEST(PageRenderer, NoPageHoldsAnHtmlComment) {
  const std::vector<File> files = Fixture();
  const MenuItem menu = GenerateMenu(files);
  const PageRenderer r = MakeRenderer(menu);
  for (const auto& file : files) {
    if (!file.IsMarkdown()) continue;
    for (std::size_t i = 0; i < file.Versions.size(); ++i) {
      const std::string page = Page(r, file, i);
      EXPECT_FALSE(Contains(page, "<!--")) << file.Name;
      EXPECT_FALSE(Contains(page, "<footer")) << file.Name;
    }
  }
}

// A page reads its version's bytes once: title and body from the same read.
TEST(PageRenderer, ReadsAVersionOncePerPage) {
  // The file is put together by hand so that its version holds the counting blob. Copying the
  // version and the file shares that blob, so one counter sees the reads made through any copy.
  auto blob = std::make_shared<site_test::CountingBlob>("title: Counted\n---\n# Body\n");
  File file;
  file.Name = "docs/c.md";
  Version v;
  v.Hash = "H";
  v.blob = blob;
  file.Versions.push_back(v);
  const std::vector<File> files = {file};
  const MenuItem menu = GenerateMenu(files);
  const int afterMenu = blob->reads.load();
  // Making the menu needs one read, for the title. It is taken off below so that only the reads of
  // the page are counted.
  EXPECT_EQ(afterMenu, 1);
  const PageRenderer r = MakeRenderer(menu);
  const std::string page = Page(r, files[0], 0);
  EXPECT_EQ(blob->reads.load() - afterMenu, 1);
  EXPECT_NE(page.find("Counted"), std::string::npos);
  // The heading is still in the body because the title came from the header. Both parts are thus
  // seen to come from that one read.
  EXPECT_NE(page.find("<h1 id=\"body\">Body</h1>"), std::string::npos);
}

TEST(PageRenderer, RendersTheSameFromManyThreads) {
  const std::vector<File> files = Fixture();
  const MenuItem menu = GenerateMenu(files);
  const PageRenderer r = MakeRenderer(menu);
  std::vector<std::pair<const File*, std::size_t>> jobs;
  std::vector<std::string> expected;
  for (const auto& file : files) {
    if (!file.IsMarkdown()) continue;
    for (std::size_t i = 0; i < file.Versions.size(); ++i) {
      // The pointers stay valid because `files` is not changed while the threads run. The expected
      // pages are made beforehand on this thread, at the same index as their job.
      jobs.emplace_back(&file, i);
      expected.push_back(Direct(file, i, menu));
    }
  }
  // Each thread appends only to its own list, and the outer vector has its full size before the
  // first thread starts, so no lock is needed.
  std::vector<std::vector<std::string>> got(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < got.size(); ++t) {
    // The thread's number is captured by value, because the loop changes `t` while the threads are
    // running.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (std::size_t j = 0; j < jobs.size(); ++j) {
          // Each thread begins at another job, so different pages are rendered at the same time
          // rather than the same one in step.
          const auto& [file, i] = jobs[(j + t) % jobs.size()];
          auto page = r.RenderPage(*file, i);
          // A failed page is stored as a text that equals no expected page, which leaves every
          // check to the main thread after the join.
          got[t].push_back(page ? *page : "error");
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (std::size_t t = 0; t < got.size(); ++t) {
    // With 10 jobs each thread must have stored 200 pages. The assertion comes first because the
    // loop below depends on the size.
    ASSERT_EQ(got[t].size(), 20 * jobs.size());
    for (std::size_t k = 0; k < got[t].size(); ++k) {
      // Undoes the shifted start. For thread 3 and k = 28 with 10 jobs, the round's position is 8,
      // and (8 + 3) % 10 gives job 1.
      EXPECT_EQ(got[t][k], expected[((k % jobs.size()) + t) % jobs.size()]);
    }
  }
}

TEST(PageRenderer, RefusesAVersionOutOfRange) {
  const std::vector<File> files = {MakeFile("a.md", {MakeVersion("x", "a1")})};
  const MenuItem menu = GenerateMenu(files);
  const PageRenderer r = MakeRenderer(menu);
  // The index counts from zero, so a file with one version has only index 0. The message repeats
  // the index as it was passed.
  const auto page = r.RenderPage(files[0], 1);
  ASSERT_FALSE(page.has_value());
  EXPECT_EQ(page.error().text(), "page: a.md has no version 1");
}

TEST(PageRenderer, RendersDeepMenusWithoutRecursion) {
  std::string path;
  // The names run from d0 to d6 and start over, so every name occurs at many depths. A folder must
  // therefore be told by its place as well as its name.
  for (int i = 0; i < 1500; ++i) path += "d" + std::to_string(i % 7) + "/";
  const std::vector<File> files = {MakeFile(path + "x.md", {MakeVersion("deep", "x1")}),
                                   MakeFile("top.md", {MakeVersion("top", "t1")})};
  const MenuItem menu = GenerateMenu(files);
  const PageRenderer r = MakeRenderer(menu);
  const std::string deep = Page(r, files[0], 0);
  const std::string top = Page(r, files[1], 0);
  std::size_t lists = 0;
  // Each folder has one nested list with an id, so 1500 folders give 1500 matches. The list of the
  // history starts with a class instead and is not counted.
  for (auto at = deep.find("<ul id=\""); at != std::string::npos; at = deep.find("<ul id=\"", at + 1)) ++lists;
  EXPECT_EQ(lists, 1500u);
  EXPECT_TRUE(Contains(deep, "<a href=\"/" + path + "x.html\""));
  EXPECT_FALSE(Contains(deep, " hidden space-y-1"));             // every folder on the path is open
  EXPECT_FALSE(Contains(top, "class=\"ml-4 mt-1 space-y-1\""));  // and closed from the top
}

// The number of the page entry of `file` in menu order; empty when the menu
// shows none.
std::string EntryNumber(const MenuItem& root, const File& file) {
  std::size_t n = 0;
  // The walk keeps its own stack instead of calling itself. Children are pushed in reverse, so the
  // first one is taken next and the entries come in the order in which the menu shows them.
  std::vector<const MenuItem*> pending{&root};
  while (!pending.empty()) {
    const MenuItem* item = pending.back();
    pending.pop_back();
    // The file is recognized by its address, so it must be the object the menu was made from, not
    // a copy. Folders do not count: in a menu with z/c.md, a.md and b.md in that order the numbers
    // are 0, 1 and 2.
    if (item->Page && item->File == &file) return std::to_string(n);
    if (item->Page) ++n;
    for (auto it = item->Children.rbegin(); it != item->Children.rend(); ++it) pending.push_back(it->get());
  }
  return "";
}

TEST(PageRenderer, CompactPagesGiveTheTemplateEnginesBytes) {
  const std::vector<File> files = Fixture();
  const MenuItem menu = GenerateMenu(files);
  const CompactNames names = CompactNames::For(files);
  // Passing the names selects the compact form; without them the renderer makes the default one.
  auto r = PageRenderer::Create(menu, &names);
  ASSERT_TRUE(r.has_value());
  const auto pieces = CutLayout(*Split(DefaultLayout()));
  ASSERT_TRUE(pieces.has_value());
  // Compiled separately from the renderer, only to ask which folder keys are open for a page. The
  // template engine gets that list as ready text.
  const MenuProgram program = MenuProgram::Compile(menu, *pieces);
  const auto t = Split(DefaultLayout());
  int pages = 0;
  for (const auto& file : files) {
    if (!file.IsMarkdown()) continue;
    for (std::size_t i = 0; i < file.Versions.size(); ++i) {
      const Version& v = file.Versions[i];
      htmlTemplateData d;
      d.HTMLContent = GetHTMLContent(v).value_or("");
      // This is enough here because no page of the fixture opens with a heading. For one that
      // does, the title would have to come from ReadPageHead, as in Direct.
      d.Title = v.GetHeader("title", file.GetName());
      d.File = &file;
      d.Menu = &menu;
      d.Folders = file.GetFolders();
      d.Version = &v;
      d.Compact = true;
      d.MenuScript = "/menu.js";
      d.MenuPage = "/menu.html";
      d.PageScript = "/page.js";
      d.MenuOpen = "[";
      for (const std::size_t key : program.OpenKeys(d.Folders)) {
        // The comma is left out while the text is still only the opening bracket. Keys 2 and 5
        // give "[2,5]", and a page without open folders gives "[]".
        d.MenuOpen += (d.MenuOpen.size() > 1 ? "," : "") + std::to_string(key);
      }
      d.MenuOpen += "]";
      // Stays empty for old.md, which the menu does not list. An empty text keeps that apart from
      // entry 0, the first page of the menu.
      d.MenuEntry = EntryNumber(menu, file);
      d.HistoryPage = EscapeURL(HistoryLink(std::string(file.GetName()) + "_history.html"));
      d.HistoryCurrent = std::to_string(i);
      const std::string page = Page(*r, file, i);
      EXPECT_EQ(page, RenderTemplate(*t, d).value_or("")) << file.Name << " " << i;
      // Neither the menu nor the history list stands in the page.
      EXPECT_FALSE(Contains(page, "toggleSubtree('")) << file.Name;
      EXPECT_FALSE(Contains(page, "<li><a href=\"./")) << file.Name;
      ++pages;
    }
  }
  EXPECT_EQ(pages, 10);
  EXPECT_EQ(EntryNumber(menu, Named(files, "old.md")), "") << "a deleted file has no entry";
}

TEST(MenuProgram, FolderKeysOpenWhatTheDefaultFormOpens) {
  const std::vector<File> files = Fixture();
  const MenuItem menu = GenerateMenu(files);
  const auto pieces = CutLayout(*Split(DefaultLayout()));
  ASSERT_TRUE(pieces.has_value());
  const MenuProgram program = MenuProgram::Compile(menu, *pieces);
  std::size_t opened = 0;
  for (const auto& file : files) {
    const auto folders = file.GetFolders();
    const auto keys = program.OpenKeys(folders);
    for (const auto& op : program.ops()) {
      // Only the marker steps are compared, one for each folder. In such a step `size` holds the
      // folder's key, which is why it is looked up among the open keys.
      if (op.kind != MenuProgram::Op::kMarker) continue;
      const bool byKey = std::find(keys.begin(), keys.end(), op.size) != keys.end();
      EXPECT_EQ(byKey, IsOpen(*op.folder, folders)) << file.Name << ": " << op.folder->Name;
      // Counted because two sides that both say "closed" everywhere would agree as well. The
      // minimum below shows that folders were really opened.
      opened += byKey;
    }
  }
  EXPECT_GE(opened, 5u);  // guide twice, guide and setup, other/setup by its name, other, my notes
}

TEST(PageRenderer, CompactFilesHoldTheMenuAndTheHistory) {
  const std::vector<File> files = Fixture();
  const MenuItem menu = GenerateMenu(files);
  const CompactNames names = CompactNames::For(files);
  auto r = PageRenderer::Create(menu, &names);
  ASSERT_TRUE(r.has_value());
  // A renderer of the default form for the same menu. Its pages show what the separate files of
  // the compact form have to contain.
  const PageRenderer plain = MakeRenderer(menu);
  // The plain menu page: the menu with every folder open, no entry marked.
  const std::string menuPage = r->MenuPage();
  EXPECT_TRUE(Contains(menuPage, "<a href=\"/guide/setup/install.html\""));
  EXPECT_FALSE(Contains(menuPage, " hidden space-y-1"));
  EXPECT_FALSE(Contains(menuPage, "aria-current"));
  // Like every page, the plain pages name themselves in their title and link
  // the newest changes and their feed.
  EXPECT_TRUE(Contains(menuPage, "<title>Wiki-Men\u00FC \u2013 Mein Wiki</title>"));
  for (const std::string& link : {std::string("href=\"/letzte-aenderungen.xml\">"),
                                  std::string("<a href=\"/letzte-aenderungen.html\" class=\"underline\">")}) {
    EXPECT_TRUE(Contains(menuPage, link)) << link;
    EXPECT_TRUE(Contains(r->HistoryPage(Named(files, "Start.md")), link)) << link;
  }
  // The script holds every static text of the menu.
  const std::string script = r->MenuScript();
  EXPECT_TRUE(script.starts_with("// The compact form's script"));
  EXPECT_TRUE(
      Contains(script, "<a href=\"/my%20notes/a%20b.html\" class=\"block px-2 py-1 rounded hover:bg-gray-300\""));
  // The menu's HTML stands in the script inside single quotes, so the quotes around the folder's
  // id are escaped with a backslash.
  EXPECT_TRUE(Contains(script, "toggleSubtree(\\'" + Folder(menu, "guide").ID + "\\')"));
  EXPECT_TRUE(script.ends_with(", ' aria-current=\"page\"');\n"));
  // The page's scripts: the code of the scripts a default page holds after
  // its content, in their order, as one file.
  const File& start = Named(files, "Start.md");
  const std::string defaultPage = Page(plain, start, 0);
  std::string code;
  // Collects the inline scripts behind the content. The opening tag has 8 characters, which are
  // skipped at the start and taken off the length. The search goes on at the closing tag, which
  // cannot match the opening one because of its slash.
  for (auto at = defaultPage.find("<script>", defaultPage.find("</main>")); at != std::string::npos;
       at = defaultPage.find("<script>", at)) {
    const auto end = defaultPage.find("</script>", at);
    code += defaultPage.substr(at + 8, end - at - 8);
    at = end;
  }
  // Checked first because an empty `code` would make the comparison below pass without showing
  // anything.
  ASSERT_TRUE(Contains(code, "function showTab(") && Contains(code, "script.src = '/search.js'")) << code;
  const std::string pageScript = r->PageScript();
  EXPECT_TRUE(pageScript.starts_with("// The scripts of the compact form's pages"));
  // Blanks and line breaks at the end are cut and one line break is put back, so only the space
  // after the last script may differ.
  EXPECT_TRUE(Contains(pageScript, code.substr(0, code.find_last_not_of(" \n") + 1) + "\n")) << pageScript;
  EXPECT_FALSE(Contains(Page(*r, start, 0).substr(Page(*r, start, 0).find("</main>")), "<script>"));
  // The plain history page: every version, oldest first, none marked; its
  // entries are those of the default page's history list.
  const File& install = Named(files, "guide/setup/install.md");
  const std::string history = r->HistoryPage(install);
  const std::string page = Page(plain, install, 1);
  // Gives what stands between the opening tag `open` and the next closing tag of a list, or an
  // empty text when the tag is missing. The two forms open their history list with different tags,
  // so only the entries can be compared.
  const auto list = [](const std::string& html, const std::string& open) {
    const auto at = html.find(open);
    return at == std::string::npos ? std::string()
                                   : html.substr(at + open.size(), html.find("</ul>", at) - at - open.size());
  };
  const std::string entries = list(history, "<ul id=\"history-list\" class=\"list-disc list-inside text-gray-800\">");
  std::string unmarked = list(page, "<ul class=\"list-disc list-inside text-gray-800\">");
  // The default page marks the version it shows, the history page none. The attribute with its
  // leading blank has 20 characters, and without it both lists must be equal.
  unmarked.erase(unmarked.find(" aria-current=\"page\""), 20);
  EXPECT_EQ(entries, unmarked);
  EXPECT_TRUE(Contains(entries, "./install_i1.html"));
  EXPECT_LT(entries.find("./install_i1.html"), entries.find("./install_i2.html"));
  EXPECT_TRUE(Contains(history, "<a href=\"./install.html\" class=\"underline\">Zur aktuellen Version</a>"));
  EXPECT_TRUE(Contains(history, "<title>Versionshistorie: guide/setup/install.md \u2013 Mein Wiki</title>"));
}

// The key of a file's pages: the same for the same inputs, another one when
// anything a page shows changes, none without the program's key.
TEST(PageRenderer, FileKeysChangeWithEveryInputOfThePages) {
  const Digest program{1, 2};
  const std::string name = "guide/setup/install.md";
  // Builds the menu, the names and the renderer anew for each call, so two equal keys show that
  // the key follows from the contents and not from addresses or an earlier run.
  auto keyOf = [&](const std::vector<File>& files, bool compact, const Digest& prog) {
    const MenuItem menu = GenerateMenu(files);
    const CompactNames names = CompactNames::For(files);
    auto r = PageRenderer::Create(menu, compact ? &names : nullptr, prog);
    EXPECT_TRUE(r.has_value());
    return r ? r->FileKey(Named(files, name)) : Digest{};
  };
  const Digest base = keyOf(Fixture(), false, program);
  EXPECT_NE(base, Digest{});
  EXPECT_EQ(keyOf(Fixture(), false, program), base);
  EXPECT_EQ(keyOf(Fixture(), false, Digest{}), Digest{});

  // Finds the file by name and returns a reference, so that the change is made in the list itself.
  auto version = [&](std::vector<File>& files, std::size_t v) -> Version& {
    for (File& f : files) {
      if (f.Name == name) return f.Versions[v];
    }
    return files[0].Versions[0];
  };
  // Puts a new blob in place of the old one instead of changing its bytes, so another holder of
  // the old blob is not affected.
  auto setContent = [](File& f, std::size_t v, std::string text) {
    f.Versions[v].blob = std::make_shared<MemoryBlob>(std::move(text));
  };
  struct Change {
    const char* what;
    std::function<void(std::vector<File>&)> apply;
  };
  // The indices follow the fixture: 0 is Start.md, 1 is install.md and 2 is guide/intro.md. Title
  // and order of the other files count because every page shows the menu, or links to a neighbour
  // in it. The date differs by a single second, 1709968530 to 1709968531.
  const std::vector<Change> changes = {
      {"the bytes of an older version", [&](auto& fs) { setContent(fs[1], 0, "title: Install\n---\nstep 1"); }},
      {"a version's commit", [&](auto& fs) { version(fs, 0).Hash = "i9"; }},
      {"a version's author", [&](auto& fs) { version(fs, 0).Author.Name = "Dora"; }},
      {"a version's date", [&](auto& fs) { version(fs, 0).Date = TimeAt(1709968531); }},
      {"a version's message", [&](auto& fs) { version(fs, 1).Message = "rename"; }},
      {"a version more", [&](auto& fs) { fs[1].Versions.push_back(MakeVersion("step three", "i3")); }},
      {"the file deleted", [&](auto& fs) { fs[1].Deleted = true; }},
      {"the title of another file", [&](auto& fs) { setContent(fs[0], 0, "title: Begin\n---\nHello"); }},
      {"the order of another file", [&](auto& fs) { setContent(fs[2], 0, "order: 2000\n---\nfirst page"); }},
      {"a folder gains its page", [&](auto& fs) { fs.push_back(MakeFile("other/README.md", {MakeVersion("r")})); }},
  };
  for (const Change& c : changes) {
    // Each change starts from a fresh fixture, so a difference can only come from that one change.
    std::vector<File> files = Fixture();
    c.apply(files);
    EXPECT_NE(keyOf(files, false, program), base) << c.what;
  }
  std::vector<File> deleted = Fixture();
  deleted[1].Deleted = true;
  // The date is compared with the key of a file deleted without a date. Against `base` the check
  // would prove nothing, since the deletion alone already changes the key.
  const Digest whenUnknown = keyOf(deleted, false, program);
  deleted[1].DeletedAt = TimeAt(1710054999);
  EXPECT_NE(keyOf(deleted, false, program), whenUnknown) << "when the file was deleted";
  EXPECT_NE(keyOf(Fixture(), true, program), base) << "the compact form";
  EXPECT_NE(keyOf(Fixture(), false, Digest{3, 4}), base) << "another program";

  EXPECT_EQ(PageRenderer::PageKey(Digest{}, 0), Digest{});
  // The key of a page depends on the version's index, so two versions of one file never pass for
  // each other here.
  EXPECT_NE(PageRenderer::PageKey(base, 0), PageRenderer::PageKey(base, 1));
  EXPECT_EQ(ProgramDigest(), ProgramDigest());
  EXPECT_NE(ProgramDigest(), Digest{});
}

}  // namespace
}  // namespace quillbook::site

namespace quillbook::site {
namespace {

// Headings named like the layout's own parts or its tab addresses take other
// ids, so every id of a page stays unique and "#historie" stays the tab's.
TEST(PageRenderer, HeadingIdsNeverRepeatAnIdOfThePage) {
  // The text before the first heading keeps "Inhalt" from becoming the title. It would otherwise
  // be cut from the body, and its id would not be tested.
  const std::vector<File> files = {MakeFile(
      "p.md", {MakeVersion("Intro.\n\n# Inhalt\n## Sidebar\n## Historie\n### Main\n## Search-Input\n", "h1")})};
  const MenuItem menu = GenerateMenu(files);
  const std::string page = Page(MakeRenderer(menu), files[0], 0);
  for (const char* id : {"inhalt-1", "sidebar-1", "historie-1", "main-1", "search-input-1"}) {
    EXPECT_TRUE(Contains(page, "id=\"" + std::string(id) + "\"")) << id;
  }
  std::vector<std::string> ids;
  // The blank before the attribute keeps names that merely end in "id" from matching. The search
  // text has 5 characters, so the value begins 5 behind the match and runs to the next quote.
  for (std::size_t at = page.find(" id=\""); at != std::string::npos; at = page.find(" id=\"", at + 1)) {
    const std::size_t start = at + 5;
    ids.push_back(page.substr(start, page.find('"', start) - start));
  }
  std::sort(ids.begin(), ids.end());
  // After sorting, equal ids are neighbours, so looking at adjacent pairs finds every repetition.
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "a repeated id";
  // The headings give only five ids. More than ten shows that those of the layout were collected
  // too.
  EXPECT_GT(ids.size(), 10u);
}

}  // namespace
}  // namespace quillbook::site

namespace quillbook::site {
namespace {

// "Zurück" and "Weiter" follow the menu's order of pages; every version names
// the file's latest page as canonical, and older versions ask not to be indexed.
TEST(PageRenderer, PagerCanonicalAndRobotsLine) {
  const std::vector<File> files = {
      MakeFile("b.md", {MakeVersion("title: Second\n---\nb", "b1"), MakeVersion("title: Second\n---\nb2", "b2")}),
      MakeFile("a.md", {MakeVersion("title: First\n---\na", "a1")}),
      MakeFile("z/c.md", {MakeVersion("title: Third & <last>\n---\nc", "c1")}),
      MakeFile("gone.md", {MakeVersion("x", "g1")}, /*deleted=*/true),
  };
  const MenuItem menu = GenerateMenu(files);  // the folder z first, then a.md, b.md
  const PageRenderer r = MakeRenderer(menu);
  // The first page in the menu is files[2] and the last is files[0], so the links cannot simply
  // follow the input. files[0] is asked for its latest version here and for the older one below.
  const std::string first = Page(r, files[2], 0), middle = Page(r, files[1], 0), last = Page(r, files[0], 1);
  const std::string older = Page(r, files[0], 0), gone = Page(r, files[3], 0);
  EXPECT_FALSE(Contains(first, "rel=\"prev\""));
  EXPECT_TRUE(Contains(first, "<a href=\"/a.html\" rel=\"next\""));
  // The literal is split after \xBC because the "c" that follows is a hexadecimal digit and would
  // be read as part of the escape.
  EXPECT_TRUE(Contains(middle,
                       "<a href=\"/z/c.html\" rel=\"prev\" class=\"hover:underline\">Zur\xC3\xBC"
                       "ck <span class=\"block font-semibold\">Third &amp; &lt;last&gt;</span></a>"));
  EXPECT_TRUE(Contains(middle, "<a href=\"/b.html\" rel=\"next\""));
  EXPECT_TRUE(Contains(middle, ">Weiter <span class=\"block font-semibold\">Second</span></a>"));
  EXPECT_TRUE(Contains(last, "<a href=\"/a.html\" rel=\"prev\""));
  EXPECT_FALSE(Contains(last, "rel=\"next\""));
  EXPECT_TRUE(Contains(older, "<a href=\"/a.html\" rel=\"prev\""));  // an older version keeps its file's place
  EXPECT_FALSE(Contains(gone, "rel=\"prev\"") || Contains(gone, "rel=\"next\""));  // not in the menu

  // The address is relative to the page's own folder, so z/c.html names itself as "./c.html". Both
  // versions of b.md name the same page.
  EXPECT_TRUE(Contains(last, "<link rel=\"canonical\" href=\"./b.html\">"));
  EXPECT_TRUE(Contains(older, "<link rel=\"canonical\" href=\"./b.html\">"));
  EXPECT_TRUE(Contains(first, "<link rel=\"canonical\" href=\"./c.html\">"));
  EXPECT_TRUE(Contains(older, "<meta name=\"robots\" content=\"noindex\">"));
  EXPECT_FALSE(Contains(last, "noindex"));
  EXPECT_EQ(older, Direct(files[0], 0, menu));  // the engine writes the same
  EXPECT_EQ(middle, Direct(files[1], 0, menu));
}

}  // namespace
}  // namespace quillbook::site

namespace quillbook::site {
namespace {

// "Auf dieser Seite" lists the h2 and h3 sections, from two of them on.
TEST(PageRenderer, SectionListFromTwoSections) {
  using markdown::HeadingEntry;
  EXPECT_EQ(SectionEntries({}), "");
  // Only levels 2 and 3 count. Of the three headings here just "A" does, and a list of one entry
  // is left out.
  EXPECT_EQ(SectionEntries({{2, "a", "A"}, {4, "b", "B"}, {1, "c", "C"}}), "");  // one section
  // The level 4 heading is dropped, and the two others are enough for a list. The third level is
  // indented by its class. The id is percent-encoded for the address, so "ä" becomes %c3%a4, while
  // the text is only escaped for HTML.
  EXPECT_EQ(SectionEntries({{2, "a", "A & <b>"}, {3, "\xC3\xA4-1", "\xC3\xA4"}, {4, "x", "X"}}),
            "<li><a href=\"#a\" class=\"hover:underline\">A &amp; &lt;b&gt;</a></li>"
            "<li class=\"ml-4\"><a href=\"#%c3%a4-1\" class=\"hover:underline\">\xC3\xA4</a></li>");

  // The first page has three sections, two of level 2 and one of level 3. The second has one and
  // so gets no list.
  const std::vector<File> files = {MakeFile("p.md", {MakeVersion("## One\n\n## Two\n### Two b\n", "p1")}),
                                   MakeFile("q.md", {MakeVersion("## Only\n", "q1")})};
  const MenuItem menu = GenerateMenu(files);
  const PageRenderer r = MakeRenderer(menu);
  const std::string page = Page(r, files[0], 0);
  EXPECT_TRUE(Contains(page, "Auf dieser Seite</p><ul class=\"space-y-1\"><li><a href=\"#one\""));
  EXPECT_TRUE(Contains(page, "<li class=\"ml-4\"><a href=\"#two-b\""));
  EXPECT_FALSE(Contains(Page(r, files[1], 0), "Auf dieser Seite"));
}

}  // namespace
}  // namespace quillbook::site

namespace quillbook::site {
namespace {

// The latest page of a file HEAD no longer has says so, with the date of the
// deletion when it is known; its older versions and the pages of live files
// do not.
TEST(PageRenderer, DeletedFileSaysSoOnItsLatestPage) {
  std::vector<File> files = {
      MakeFile("gone.md", {MakeVersion("one", "g1"), MakeVersion("two", "g2")}, /*deleted=*/true),
      MakeFile("here.md", {MakeVersion("x", "h1")}), MakeFile("dated.md", {MakeVersion("d", "d1")}, true)};
  // 1700000000 is 22:13:20 UTC on 14 November 2023, shown below as 23:13:20 at +0100. The first
  // file keeps no date, so its notice ends right after the verb.
  files[2].DeletedAt = TimeAt(1700000000);
  const MenuItem menu = GenerateMenu(files);
  const PageRenderer r = MakeRenderer(menu);
  const std::string notice = "role=\"note\">Diese Seite wurde gel\xC3\xB6scht.</p>";
  EXPECT_TRUE(Contains(Page(r, files[0], 1), notice));
  EXPECT_FALSE(Contains(Page(r, files[0], 0), "deleted-notice"));
  EXPECT_FALSE(Contains(Page(r, files[1], 0), "deleted-notice"));
  EXPECT_TRUE(
      Contains(Page(r, files[2], 0),
               "role=\"note\">Diese Seite wurde gel\xC3\xB6scht am 2023-11-14 23:13:20 &#43;0100 &#43;0100.</p>"));
  EXPECT_EQ(Page(r, files[0], 1), Direct(files[0], 1, menu));
  EXPECT_EQ(Page(r, files[2], 0), Direct(files[2], 0, menu));
}

}  // namespace
}  // namespace quillbook::site

namespace quillbook::site {
namespace {

// The tab "Änderungen" stands on every page, in both forms: on a file's first
// version its panel says so, on later ones it links the version before and
// shows what changed, word by word.
TEST(PageRenderer, ChangesTabShowsWhatTheVersionChanged) {
  const std::vector<File> files = {MakeFile("f.md", {MakeVersion("Der Hund bellt.\n", "h1", "A", "one", TimeAt(0)),
                                                     MakeVersion("Der Kater <b>bellt</b>.\n", "h2")})};
  const MenuItem menu = GenerateMenu(files);
  const CompactNames names = CompactNames::For(files);
  auto compact = PageRenderer::Create(menu, &names);
  ASSERT_TRUE(compact.has_value());
  const PageRenderer plain = MakeRenderer(menu);
  const std::string tab =
      "<button id=\"tab-aenderungen\" class=\"tab px-4 py-2 text-sm font-medium border-b-2 border-transparent "
      "text-gray-600 hover:text-gray-800\" role=\"tab\" aria-selected=\"false\" aria-controls=\"aenderungen\" "
      "data-hash=\"aenderungen\" tabindex=\"-1\" onclick=\"showTab('aenderungen')\">\xC3\x84nderungen</button>";
  const std::string panel =
      "<div id=\"aenderungen\" class=\"hidden\" role=\"tabpanel\" aria-labelledby=\"tab-aenderungen\">";
  const std::string first = "<p>Dies ist die erste Version dieser Seite.</p>";
  // The cast gives both pointers the same type. Without it the list would mix a pointer to const
  // with one to non-const, and the loop could not deduce its element type.
  for (const PageRenderer* r : {&plain, static_cast<const PageRenderer*>(&*compact)}) {
    SCOPED_TRACE(r == &plain ? "default" : "compact");
    const std::string one = Page(*r, files[0], 0), two = Page(*r, files[0], 1);
    for (const std::string* page : {&one, &two}) {
      EXPECT_TRUE(Contains(*page, tab));
      EXPECT_TRUE(Contains(*page, panel));
    }
    EXPECT_TRUE(Contains(one, first));
    EXPECT_FALSE(Contains(one, "<ins>"));
    EXPECT_FALSE(Contains(two, first));
    // The literal is split again because the "b" of "ber" would be read as a hexadecimal digit.
    // The first version's time is 0, midnight UTC on 1 January 1970, which reads 01:00:00 at
    // +0100.
    EXPECT_TRUE(Contains(two,
                         "gegen\xC3\xBC"
                         "ber der <a href=\"./f_h1.html\" class=\"underline\">vorigen Version vom "
                         "1970-01-01 01:00:00 &#43;0100 &#43;0100</a> ge\xC3\xA4ndert hat"));
    // The sources are compared, not the converted pages, so the added bold tags appear as inserted
    // text and are escaped. "bellt" and the full stop are in both versions and stay unmarked. HTML
    // drops a line break directly after the opening pre tag, so it adds no empty line.
    EXPECT_TRUE(Contains(two,
                         "<pre class=\"diff\">\nDer <del>Hund </del><ins>Kater &lt;b&gt;</ins>bellt"
                         "<ins>&lt;/b&gt;</ins>.\n</pre>"));
  }
  // Only the default form is compared, since Direct does not fill in the fields of the compact
  // one.
  EXPECT_EQ(Page(plain, files[0], 1), Direct(files[0], 1, menu));
}

}  // namespace
}  // namespace quillbook::site
