// Whole runs on Git repositories: the output tree, the page lines, the log lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "support/git_repo.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::testing {
namespace {

namespace fs = std::filesystem;

const Signature kAda{"Ada", "2024-03-09T08:15:30+01:00"};
const Signature kBob{"Bob", "2024-04-01T12:00:00-01:30"};
const Signature kCy{"Cy", "2024-05-20T23:59:59+00:00"};

// A repository with a page changed three times, a top-level page, an image,
// files without a "." in their base names, README.MD, and a deleted page and
// file.
struct History {
  TempDir dir;
  GitRepo repo{dir / "content"};
  std::string c1, c2, c3;
  // The length is given because the literal holds a zero byte: built from the pointer alone, the
  // string would stop after 8 of its 11 bytes.
  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\x01\xff", 11);

  // Only docs/a.md changes in all three commits, so it has three versions while each other file
  // has one. The ids c1 to c3 become part of the expected output names.
  History() {
    repo.Write("Start.md", "title: Start\n---\n# Hello\n");
    repo.Write("docs/a.md", "title: A one\n---\none\n");
    repo.Write("img/logo.png", png);
    repo.Write("LICENSE", "MIT\n");
    repo.Write("README.MD", "# readme\n");
    repo.Write("old.md", "old\n");
    repo.Write("old.txt", "old text\n");
    c1 = repo.Commit("first\n", kAda);
    repo.Write("docs/a.md", "title: A two\n---\ntwo\n");
    repo.Write("release-1.2/notes", "notes\n");
    c2 = repo.Commit("second\n", kBob);
    // This version has no title block, unlike the two before it.
    repo.Write("docs/a.md", "three\n");
    repo.Remove("old.md");
    repo.Remove("old.txt");
    c3 = repo.Commit("third\n", kCy);
  }
};

TEST(RunTest, WritesPagesCopiesLinksAndStylesheet) {
  History h;
  const Outcome o = Quillbook(h.dir.path(), {});
  ASSERT_EQ(o.status, 0) << o.err;

  std::map<std::string, std::string> expected{
      {"Start_" + h.c1 + ".html", "file"},
      {"Start.html", "-> ./Start_" + h.c1 + ".html"},
      {"docs", "dir"},
      {"docs/a_" + h.c1 + ".html", "file"},
      {"docs/a_" + h.c2 + ".html", "file"},
      {"docs/a_" + h.c3 + ".html", "file"},
      {"docs/a.html", "-> ./a_" + h.c3 + ".html"},
      {"img", "dir"},
      {"img/logo_" + h.c1 + ".png", "file"},
      {"img/logo.png", "-> ./logo_" + h.c1 + ".png"},
      {"LICENSE_" + h.c1, "file"},
      {"LICENSE", "-> ./LICENSE_" + h.c1},
      {"README_" + h.c1 + ".MD", "file"},
      {"README.MD", "-> ./README_" + h.c1 + ".MD"},
      {"old_" + h.c1 + ".html", "file"},
      {"old.html", "-> ./old_" + h.c1 + ".html"},
      {"old_" + h.c1 + ".txt", "file"},
      {"old.txt", "-> ./old_" + h.c1 + ".txt"},
      {"release-1.2", "dir"},
      {"release-1.2/notes_" + h.c2, "file"},
      {"release-1.2/notes", "-> ./notes_" + h.c2},
      {"output.css", "file"},
      {"index.html", "file"},
      {"404.html", "file"},
      {"search.js", "file"},
      {"letzte-aenderungen.html", "file"},
      {"letzte-aenderungen.xml", "file"},
  };
  expected.merge(SearchListing(2));  // Start.md and docs/a.md
  EXPECT_EQ(SearchNamesMasked(Listing(h.dir / "public")), expected);

  // The newest changes, newest first, each with a link to the version it made
  // (the records are freed while the pages are written: taken before that).
  const std::string recent = ReadAll(h.dir / "public/letzte-aenderungen.html");
  const std::size_t third = recent.find("href=\"./docs/a_" + h.c3 + ".html\"");
  const std::size_t second = recent.find("href=\"./docs/a_" + h.c2 + ".html\"");
  const std::size_t first = recent.find("href=\"./docs/a_" + h.c1 + ".html\"");
  EXPECT_NE(first, std::string::npos) << recent;
  EXPECT_TRUE(third < second && second < first) << recent;
  EXPECT_NE(recent.find("href=\"./Start_" + h.c1 + ".html\""), std::string::npos);
  const std::string feed = ReadAll(h.dir / "public/letzte-aenderungen.xml");
  std::size_t entries = 0;
  for (auto at = feed.find("<entry>"); at != std::string::npos; at = feed.find("<entry>", at + 1)) ++entries;
  EXPECT_EQ(entries, 3u) << feed;

  // Copies are the versions' bytes; every link resolves to a file.
  EXPECT_EQ(ReadAll(h.dir / "public/img/logo.png"), h.png);
  EXPECT_EQ(ReadAll(h.dir / "public/LICENSE"), "MIT\n");
  EXPECT_EQ(ReadAll(h.dir / "public/release-1.2/notes"), "notes\n");
  EXPECT_EQ(ReadAll(h.dir / "public/README.MD"), "# readme\n");
  const std::string css = ReadAll(h.dir / "public/output.css");
  EXPECT_GT(css.size(), 1000u);
  // The stylesheet is the committed one, byte for byte.
  const char* src = std::getenv("QUILLBOOK_SOURCE_DIR");
  const fs::path root = src ? fs::path(src) : fs::path(__FILE__).parent_path().parent_path().parent_path();
  EXPECT_EQ(css, ReadAll((root / "layout/src/output.css").string()));

  // One line per page, joined as plain text; a file's pages oldest first.
  std::vector<std::string> out = Lines(o.out);
  const std::vector<std::string> docs{"./public/docs/a_" + h.c1 + ".html", "./public/docs/a_" + h.c2 + ".html",
                                      "./public/docs/a_" + h.c3 + ".html"};
  std::vector<std::string> docLines;
  std::copy_if(out.begin(), out.end(), std::back_inserter(docLines),
               [](const std::string& l) { return l.starts_with("./public/docs/"); });
  EXPECT_EQ(docLines, docs);
  std::vector<std::string> expectedOut = docs;
  expectedOut.push_back("./public//Start_" + h.c1 + ".html");
  expectedOut.push_back("./public//old_" + h.c1 + ".html");
  std::sort(out.begin(), out.end());
  std::sort(expectedOut.begin(), expectedOut.end());
  EXPECT_EQ(out, expectedOut);

  // The start-up line, no warn line (there was no output folder), one debug
  // line per file, the count of entries written, and nothing else.
  std::vector<std::string> log = LogLines(o.err);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "INF Hello world foo=bar");
  log.erase(log.begin());
  std::sort(log.begin(), log.end());
  const std::vector<std::string> debug{
      "DBG Generate Page file=LICENSE",
      "DBG Generate Page file=README.MD",
      "DBG Generate Page file=Start.md",
      "DBG Generate Page file=docs/a.md",
      "DBG Generate Page file=img/logo.png",
      "DBG Generate Page file=old.md",
      "DBG Generate Page file=old.txt",
      "DBG Generate Page file=release-1.2/notes",
      "INF Wrote the out folder unchanged=0 written=33",
  };
  EXPECT_EQ(log, debug);
}

// A second run replaces the first one's entries in place and leaves what it
// did not write where it is, with one warn line that counts it. (It runs in
// the other page form, so that every page's bytes change.)
TEST(RunTest, SecondRunReplacesTheEarlierSiteInPlace) {
  History h;
  ASSERT_EQ(Quillbook(h.dir.path(), {"--out", "site"}).status, 0);
  WriteAll(h.dir / ("site/stale/left_" + h.c1 + ".txt"), "not from a run, although named like it");
  WriteAll(h.dir / "site/CNAME", "example.org\n");
  const std::string page = h.dir / ("site/docs/a_" + h.c1 + ".html");
  const auto inode = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_ino;
  };
  const ino_t before = inode(page);
  const Outcome o = Quillbook(h.dir.path(), {"--out", "site", "--compact"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> log = LogLines(o.err);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1], "WRN Remove out folder");
  EXPECT_EQ(std::count(log.begin(), log.end(), "WRN Remove out folder"), 1);
  EXPECT_EQ(log.back(), "WRN Kept what this program did not write in the out folder entries=2");
  EXPECT_EQ(ReadAll(h.dir / ("site/stale/left_" + h.c1 + ".txt")), "not from a run, although named like it");
  EXPECT_EQ(ReadAll(h.dir / "site/CNAME"), "example.org\n");
  EXPECT_NE(inode(page), before) << "the page is a new file under the old name";
  EXPECT_TRUE(fs::is_symlink(h.dir / "site/docs/a.html"));
  EXPECT_EQ(Lines(o.out).front().rfind("site/", 0), 0u) << o.out;
}

// Builds a history with two branches: side changes the page while main gains other.md, so the
// merge joins commits that are not ancestors of each other.
TEST(RunTest, MergedHistoryAndPathsWithSpaces) {
  TempDir dir;
  GitRepo repo(dir / "wiki");
  repo.Write("my notes/x y.md", "one\n");
  const std::string root = repo.Commit("root\n", kAda);
  repo.Git({"checkout", "-q", "-b", "side"});
  repo.Write("my notes/x y.md", "two\n");
  const std::string side = repo.Commit("side\n", kBob);
  repo.Git({"checkout", "-q", "main"});
  repo.Write("other.md", "other\n");
  const std::string a = repo.Commit("a\n", kAda);
  repo.Git({"merge", "-q", "--no-ff", "-m", "merge\n", "side"}, "", kCy);
  const std::string merge = repo.Git({"rev-parse", "HEAD"});
  const Outcome o = Quillbook(dir.path(), {"--path", "wiki", "--out", "out/"});
  ASSERT_EQ(o.status, 0) << o.err;
  // "out/" doubles the slash. The history is visited side, root, a, merge:
  // the file gets side's content, root's, and side's again from the merge.
  std::vector<std::string> pages;
  for (const std::string& l : Lines(o.out))
    if (l.find("x y") != std::string::npos) pages.push_back(l);
  EXPECT_EQ(pages,
            (std::vector<std::string>{"out//my notes/x y_" + side + ".html", "out//my notes/x y_" + root + ".html",
                                      "out//my notes/x y_" + merge + ".html"}));
  // The link follows the version visited last, here the merge.
  EXPECT_EQ(fs::read_symlink(dir / "out/my notes/x y.html"), "./x y_" + merge + ".html");
  EXPECT_TRUE(fs::exists(dir / ("out/other_" + a + ".html")));
  // The menu link is percent-encoded; the history follows the visiting order.
  const std::string html = ReadAll(dir / ("out/my notes/x y_" + root + ".html"));
  EXPECT_NE(html.find("href=\"/my%20notes/x%20y.html\""), std::string::npos);
  const auto history = html.find("id=\"history\"");
  // Each search starts at the history section, so a match earlier in the page cannot count. The
  // commit messages keep their final newline inside the bold text.
  const auto sideAt = html.find("<b>side\n</b>", history), rootAt = html.find("<b>root\n</b>", history),
             mergeAt = html.find("<b>merge\n</b>", history);
  ASSERT_NE(history, std::string::npos);
  EXPECT_LT(sideAt, rootAt);
  EXPECT_LT(rootAt, mergeAt);
  // npos is the largest value, so the comparisons above would also pass with the merge entry
  // absent. Once this one is known to be found, they prove the other two were found as well.
  EXPECT_NE(mergeAt, std::string::npos);
  const std::vector<std::string> log = LogLines(o.err);
  // The file name is quoted in the log because it contains a space; the names in the first test
  // have none and appear bare.
  EXPECT_NE(std::find(log.begin(), log.end(), "DBG Generate Page file=\"my notes/x y.md\""), log.end()) << o.err;
}

TEST(RunTest, FolderModeGivesOneVersionPerFile) {
  TempDir dir;
  WriteAll(dir / "wiki/a.md", "title: A\n---\nbody\n");
  WriteAll(dir / "wiki/img/x.png", "png");
  WriteAll(dir / "wiki/LICENSE", "MIT");
  const Outcome o = Quillbook(dir.path(), {"--path", "wiki/", "--no-git"});
  ASSERT_EQ(o.status, 0) << o.err;
  std::map<std::string, std::string> expected{
      {"LICENSE_abc", "file"},
      {"LICENSE", "-> ./LICENSE_abc"},
      {"a_abc.html", "file"},
      {"a.html", "-> ./a_abc.html"},
      {"img", "dir"},
      {"img/x_abc.png", "file"},
      {"img/x.png", "-> ./x_abc.png"},
      {"output.css", "file"},
      {"index.html", "file"},
      {"404.html", "file"},
      {"search.js", "file"},
      {"letzte-aenderungen.html", "file"},
      {"letzte-aenderungen.xml", "file"},
  };
  expected.merge(SearchListing(1));
  EXPECT_EQ(SearchNamesMasked(Listing(dir / "public")), expected);
  EXPECT_EQ(Lines(o.out), std::vector<std::string>{"./public//a_abc.html"});
  // The folder reader's date carries the clock reading of the run.
  const std::string html = ReadAll(dir / "public/a_abc.html");
  const auto from = html.find("<h5 class=\"float-right\">from HDD at ");
  ASSERT_NE(from, std::string::npos);
  EXPECT_NE(html.find(" m=&#43;0.", from), std::string::npos);
  EXPECT_NE(html.find("<b>test</b> from HDD at "), std::string::npos);
}

// A leading "~" of --path is expanded once, by the run, for both sources: the
// folder reader reads the same folder as the history reader, and the guard
// knows it. An unknown user fails where the source would have read; "~" not
// followed by "/" is a plain name.
TEST(RunTest, HomeInThePathServesBothSources) {
  TempDir dir;
  GitRepo repo(dir / "home/wiki");
  repo.Write("a.md", "title: A\n---\nbody\n");
  repo.Commit("one\n", kAda);
  const EnvChanges home{{"HOME", dir / "home"}, {"NO_COLOR", "1"}};
  for (const bool git : {true, false}) {
    SCOPED_TRACE(git ? "history" : "folder");
    std::vector<std::string> argv{ProgramPath(), "--path", "~/wiki"};
    if (!git) argv.push_back("--no-git");
    const Outcome o = RunProgram(argv, dir.path(), home);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Lines(o.out).size(), 1u) << o.out;
    EXPECT_TRUE(fs::is_symlink(dir / "public/a.html"));
    EXPECT_FALSE(fs::exists(dir / "~")) << "no folder named ~ is made";
    argv.insert(argv.end(), {"--out", dir / "home/wiki"});
    const Outcome refused = RunProgram(argv, dir.path(), home);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(LastLogLine(refused.err),
              FatalLine("refusing to remove " + (dir / "home/wiki") + ": it is the content folder ~/wiki"))
        << refused.err;
  }
  const std::string user = "~qb-no-such-user-4711/wiki";
  for (const bool git : {true, false}) {
    SCOPED_TRACE(git ? "history, unknown user" : "folder, unknown user");
    std::vector<std::string> argv{ProgramPath(), "--path", user};
    if (!git) argv.push_back("--no-git");
    const Outcome o = RunProgram(argv, dir.path(), home);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(LastLogLine(o.err),
              FatalLine(std::string(git ? "Cant read git repro: " : "") + "user: unknown user qb-no-such-user-4711"))
        << o.err;
    EXPECT_FALSE(fs::exists(dir / "~qb-no-such-user-4711")) << "no folder is made for an unknown user";
  }
  const Outcome plain = RunProgram({ProgramPath(), "--path", "~"}, dir.path(), home);
  EXPECT_EQ(LastLogLine(plain.err), FatalLine("Cant read git repro: repository does not exist")) << plain.err;
  EXPECT_TRUE(fs::is_directory(dir / "~")) << "\"~\" alone is a folder of that name, made as any missing one";
}

}  // namespace
}  // namespace quillbook::testing
