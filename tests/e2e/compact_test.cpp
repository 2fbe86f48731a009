// Whole runs in the compact form: the menu and each file's history written
// once, names the content takes moved aside, and reruns over a site of
// either form.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/git_repo.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::testing {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const Signature kAda{"Ada", "2024-03-09T08:15:30+01:00"};

TEST(CompactRun, WritesTheMenuAndEachHistoryOnce) {
  TempDir dir;
  GitRepo repo(dir / "content");
  repo.Write("Start.md", "title: Start\n---\nfirst\n");
  repo.Write("guide/a b.md", "title: A\n---\na\n");
  repo.Write("img/x.png", "png");
  const std::string first = repo.Commit("first\n", kAda);
  repo.Write("Start.md", "title: Start\n---\nsecond\n");
  const std::string second = repo.Commit("second\n", kAda);

  const Outcome plain = Quillbook(dir.path(), {"--path", "content", "--out", "plain"});
  const Outcome o = Quillbook(dir.path(), {"--path", "content", "--out", "compact", "--compact"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Lines(o.out).size(), 3u);  // a page line per page, none for the compact form's files
  EXPECT_EQ(Lines(o.out)[0], "compact//Start_" + first + ".html");

  // The same pages, copies and links as the default form, and the compact form's files.
  auto entries = Listing(dir / "compact");
  for (const char* own : {"menu.js", "menu.html", "page.js", "Start_history.html", "guide/a b_history.html"}) {
    EXPECT_EQ(entries.erase(own), 1u) << own;
  }
  EXPECT_EQ(entries, Listing(dir / "plain"));

  const std::string older = ReadAll(dir / ("compact/Start_" + first + ".html"));
  EXPECT_TRUE(Contains(older, "<script src=\"/menu.js\" data-open=\"[]\" data-entry=\"1\"></script>")) << older;
  EXPECT_TRUE(Contains(older, "data-src=\"./Start_history.html\" data-current=\"0\""));
  EXPECT_TRUE(Contains(ReadAll(dir / ("compact/Start_" + second + ".html")), "data-current=\"1\""));
  EXPECT_FALSE(Contains(older, "toggleSubtree('")) << "no menu in the page";
  // The page's scripts after its content are loaded from the one file, at their place.
  EXPECT_TRUE(Contains(older, "</main>\n    <script src=\"/page.js\"></script>\n  </div>")) << older;
  EXPECT_FALSE(Contains(older, "function showTab("));
  EXPECT_TRUE(Contains(ReadAll(dir / "compact/page.js"), "function showTab("));
  const std::string inGuide = ReadAll(dir / ("compact/guide/a b_" + first + ".html"));
  EXPECT_TRUE(Contains(inGuide, "data-open=\"[0]\" data-entry=\"0\"")) << "guide is open, its page the first entry";
  EXPECT_TRUE(Contains(inGuide, "data-src=\"./a%20b_history.html\""));
  EXPECT_TRUE(Contains(inGuide, "<a href=\"/menu.html\" class=\"underline\">Men\u00FC als Seite</a>"));

  const std::string history = ReadAll(dir / "compact/Start_history.html");
  EXPECT_LT(history.find("./Start_" + first + ".html"), history.find("./Start_" + second + ".html"));
  EXPECT_TRUE(Contains(ReadAll(dir / "compact/menu.html"), "<a href=\"/guide/a%20b.html\""));
  EXPECT_TRUE(Contains(ReadAll(dir / "compact/menu.js"), "<a href=\"/guide/a%20b.html\""));
  EXPECT_TRUE(fs::is_regular_file(dir / "compact/search-index/index.json"));
  EXPECT_TRUE(Contains(ReadAll(dir / "compact/index.html"), "url='./guide/a%20b.html'"));
}

// The content's latest links and folders keep their names; the compact
// form's files take the next free attempt, and the pages link those.
TEST(CompactRun, NamesTheContentTakesMoveAside) {
  TempDir dir;
  WriteAll(dir / "content/menu.js", "// the user's own");
  WriteAll(dir / "content/menu-2.html/x.md", "x\n");
  WriteAll(dir / "content/page-3.js", "// the user's own");
  WriteAll(dir / "content/guide/a.md", "a\n");
  WriteAll(dir / "content/guide/a_history.html", "<p>the user's own</p>");
  WriteAll(dir / "content/guide/a_history-2.md", "a2\n");
  const Outcome o = Quillbook(dir.path(), {"--no-git", "--compact"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(fs::read_symlink(dir / "public/menu.js"), "./menu_abc.js");
  EXPECT_EQ(fs::read_symlink(dir / "public/page-3.js"), "./page-3_abc.js");
  for (const char* own : {"menu-4.js", "menu-4.html", "page-4.js"})
    EXPECT_TRUE(fs::is_regular_file(dir / ("public/" + std::string(own)))) << own;
  EXPECT_EQ(fs::read_symlink(dir / "public/guide/a_history.html"), "./a_history_abc.html");
  EXPECT_TRUE(fs::is_regular_file(dir / "public/guide/a_history-3.html"));
  EXPECT_TRUE(fs::is_regular_file(dir / "public/guide/a_history-2_history.html"));
  const std::string page = ReadAll(dir / "public/guide/a_abc.html");
  EXPECT_TRUE(Contains(page, "<script src=\"/menu-4.js\""));
  EXPECT_TRUE(Contains(page, "<script src=\"/page-4.js\"></script>"));
  EXPECT_TRUE(Contains(page, "data-src=\"./a_history-3.html\""));
}

// A rerun takes over the program's own site of either form; files that only
// look like the compact form's are not taken for its: they stay, counted.
TEST(CompactRun, RerunsOverEitherFormAndKeepsLookalikes) {
  TempDir dir;
  WriteAll(dir / "content/a.md", "a\n");
  WriteAll(dir / "content/d/b.md", "b\n");
  for (const bool compact : {true, true, false, true}) {
    std::vector<std::string> args{"--no-git"};
    if (compact) args.push_back("--compact");
    const Outcome o = Quillbook(dir.path(), args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(fs::exists(dir / "public/menu.js"), compact);
    EXPECT_EQ(fs::exists(dir / "public/d/b_history.html"), compact);
  }
  // Over the compact site just written: each planted file stays as it is.
  for (const char* planted : {"menu-2.js", "c_history.html", "d/a_history.html"}) {
    SCOPED_TRACE(planted);
    WriteAll(dir / ("public/" + std::string(planted)), "mine");
    const Outcome o = Quillbook(dir.path(), {"--no-git", "--compact"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(LastLogLine(o.err), "WRN Kept what this program did not write in the out folder entries=1");
    EXPECT_EQ(ReadAll(dir / ("public/" + std::string(planted))), "mine");
    fs::remove(dir / ("public/" + std::string(planted)));
  }
}

}  // namespace
}  // namespace quillbook::testing
