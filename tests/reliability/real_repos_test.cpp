// Repositories as people keep them: pages without a header block, folder
// links, partial clones, other object formats, worktrees and alternates
// chains, each built with the git program and published by the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "reliability/harness.hpp"

namespace quillbook::reliability {
namespace {

namespace fs = std::filesystem;

// The HTML of the content area of a page: what stands in its "prose" block.
std::string ContentArea(const std::string& page) {
  // The search text stops before the closing quote because the class attribute may go on with more
  // names. A missing block gives a readable placeholder, which then shows up in the failed
  // comparison.
  const auto at = page.find("<div class=\"prose max-w-none");
  if (at == std::string::npos) return "<no content area>";
  const auto start = page.find('>', at) + 1;
  // The content may hold "</div>" itself, so the end is recognised by two closing tags with
  // exactly this line break and indent between them. If the layout's indent changes, nothing
  // matches and the rest of the page is returned.
  const auto end = page.find("</div>\n          </div>", start);
  return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The page heading: the text of the first "text-4xl" heading.
std::string Heading(const std::string& page) {
  const auto at = page.find("text-4xl");
  if (at == std::string::npos) return "<no heading>";
  const auto start = page.find('>', at) + 1;
  // Without a "</h1>" the length becomes a huge unsigned number, which substr cuts down to the end
  // of the page.
  return page.substr(start, page.find("</h1>", start) - start);
}

// These are EXPECT checks, so a failed run is reported with its log and the calling test still
// goes on to its own checks.
void ExpectRunOk(const Outcome& o) {
  EXPECT_EQ(o.signal, 0) << o.err;
  EXPECT_EQ(o.status, 0) << o.err;
}

// Runs a helper program (git, sh) with the fixed git environment in `cwd`.
Outcome Tool(const std::vector<std::string>& argv, const std::string& cwd = ".") {
  RunOptions how;
  how.cwd = cwd;
  how.env = GitEnv();
  return RunProgram(argv, how);
}

// The first log line that starts with `prefix`; "" when there is none.
std::string LineStarting(const std::string& err, const std::string& prefix) {
  // The empty result needs no check by the caller: HoldsFields turns it down, so a missing line
  // fails the test there.
  for (const std::string& l : LogLines(err)) {
    if (l.rfind(prefix, 0) == 0) return l;
  }
  return "";
}

// True when the log line holds every one of `fields` ("name=value"), in any order.
bool HoldsFields(const std::string& line, const std::vector<std::string>& fields) {
  for (const std::string& f : fields) {
    // The spaces on both sides make a field match only as a whole: "path=big.bin" is not found in
    // "path=big.bin.old". The space added to the line lets its last field match too.
    if ((line + " ").find(" " + f + " ") == std::string::npos) return false;
  }
  // Matters when `fields` is empty: the loop then checks nothing, and an empty line must still not
  // count as a match.
  return !line.empty();
}

bool HasLine(const std::string& err, const std::string& prefix) {
  for (const std::string& l : LogLines(err)) {
    if (l.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

TEST(RealReposTest, PagesWithoutHeaderBlockShowTheirText) {
  TempDir dir;
  GitRepo repo(dir / "wiki");
  repo.Write("guide/plain.md", "# Plain page\n\nJust *Markdown*.\n");
  repo.Write("dash.md", "# Head\nSome---dash\n");  // a "---" inside the text opens no header block
  repo.Write("empty.md", "");
  repo.Write("typical.md", "title: Typical\n---\nbody\n");
  repo.Commit("pages\n");
  const Outcome o = Quillbook(dir.path(), {"--path", dir / "wiki", "--out", dir / "out"});
  ExpectRunOk(o);
  const std::string plain = ReadAll(dir / "out/guide/plain.html");
  // Without a header block the opening heading is the title, shown once.
  EXPECT_EQ(ContentArea(plain), "<p>Just <em>Markdown</em>.</p>\n");
  EXPECT_EQ(Heading(plain), "Plain page");
  EXPECT_EQ(ContentArea(ReadAll(dir / "out/dash.html")), "<p>Some---dash</p>\n");
  EXPECT_EQ(Heading(ReadAll(dir / "out/dash.html")), "Head");
  EXPECT_EQ(ContentArea(ReadAll(dir / "out/typical.html")), "<p>body</p>\n");
  EXPECT_EQ(Heading(ReadAll(dir / "out/typical.html")), "Typical");
}

// A clone made with --depth, as CI checkouts are: the commits at its edge
// have no parents; one warning says so and how to fetch the rest.
TEST(RealReposTest, ShallowCloneIsPublishedFromItsEdge) {
  TempDir dir;
  GitRepo origin(dir / "origin");
  origin.Write("a.md", "# A\n\none\n");
  origin.Commit("one\n");
  origin.Write("a.md", "# A\n\ntwo\n");
  const std::string second = origin.Commit("two\n");
  origin.Write("b.md", "# B\n");
  origin.Commit("three\n");
  Tool({"git", "clone", "-q", "--depth", "2", "file://" + dir / "origin", dir / "clone"}, dir.path());
  ASSERT_EQ(ReadAll(dir / "clone/.git/shallow"), second + "\n");
  const Outcome o = Quillbook(dir.path(), {"--path", dir / "clone", "--out", dir / "out"});
  ExpectRunOk(o);
  const std::string warning = LineStarting(o.err, "WRN The history is shallow");
  EXPECT_TRUE(HoldsFields(warning, {"commit=" + second, "fix=\"git fetch --unshallow\""})) << o.err;
  EXPECT_TRUE(fs::exists(dir / "out/a_" + second + ".html"));
  EXPECT_EQ(ContentArea(ReadAll(dir / "out/a.html")), "<p>two</p>\n");
}

TEST(RealReposTest, FullCloneGivesNoShallowWarning) {
  TempDir dir;
  GitRepo repo(dir / "wiki");
  repo.Write("a.md", "# A\n");
  repo.Commit("one\n");
  const Outcome o = Quillbook(dir.path(), {"--path", dir / "wiki", "--out", dir / "out"});
  ExpectRunOk(o);
  EXPECT_EQ(o.err.find("shallow"), std::string::npos) << o.err;
}

// A sub-folder of a work tree is no repository; the line before the fatal
// one names the repository's top folder.
TEST(RealReposTest, PathInsideAWorkTreeNamesItsTopFolder) {
  TempDir dir;
  GitRepo repo(dir / "repo");
  repo.Write("docs/a.md", "# A\n");
  repo.Commit("one\n");
  const Outcome o = Quillbook(dir.path(), {"--path", dir / "repo/docs", "--out", dir / "out"});
  EXPECT_EQ(o.status, 1) << o.err;
  const auto lines = LogLines(o.err);
  ASSERT_GE(lines.size(), 2u);
  const std::string top = fs::canonical(dir / "repo").string();
  EXPECT_EQ(lines[lines.size() - 2].rfind("ERR The folder lies inside the work tree of a repository", 0), 0u) << o.err;
  EXPECT_TRUE(HoldsFields(lines[lines.size() - 2], {"top=" + top})) << o.err;
  EXPECT_EQ(LastLogLine(o.err), FatalLine("Cant read git repro: repository does not exist")) << o.err;
  // A folder outside any work tree gets no such line.
  fs::create_directories(dir / "plain");
  const Outcome plain = Quillbook(dir.path(), {"--path", dir / "plain", "--out", dir / "out2"});
  EXPECT_EQ(plain.err.find("work tree"), std::string::npos) << plain.err;
}

// Links to folders open the folder's README page (else its index page), as
// a repository's folder shows it.
TEST(RealReposTest, FolderLinksOpenTheFolderPage) {
  TempDir dir;
  GitRepo repo(dir / "wiki");
  repo.Write("README.md",
             "# Community\n\n[c](communication/) [s](sig-docs#owners) [b](both) [n](notes/) [a](archive/)\n");
  repo.Write("communication/README.md", "# Communication\n\n[up](..) [here](./)\n");
  repo.Write("sig-docs/index.md", "# SIG Docs\n");
  repo.Write("both/index.md", "# Index\n");
  repo.Write("both/README.md", "# Readme\n");
  repo.Write("notes/other.md", "# Other\n");
  repo.Write("archive/old.md", "# Old\n");
  repo.Commit("pages\n");
  repo.Write("archive/README.md", "");  // an empty file has no page
  repo.Commit("empty readme\n");
  const Outcome o = Quillbook(dir.path(), {"--path", dir / "wiki", "--out", dir / "out"});
  ExpectRunOk(o);
  EXPECT_EQ(ContentArea(ReadAll(dir / "out/README.html")),
            "<p><a href=\"communication/README.html\">c</a> <a href=\"sig-docs/index.html#owners\">s</a> "
            "<a href=\"both/README.html\">b</a> <a href=\"notes/\">n</a> <a href=\"archive/\">a</a></p>\n");
  EXPECT_EQ(ContentArea(ReadAll(dir / "out/communication/README.html")),
            "<p><a href=\"../README.html\">up</a> <a href=\"./README.html\">here</a></p>\n");
  EXPECT_TRUE(fs::exists(dir / "out/communication/README.html"));
  EXPECT_TRUE(fs::exists(dir / "out/sig-docs/index.html"));
}

TEST(RealReposTest, FolderLinksAreSkippedWithoutGit) {
  TempDir dir;
  WriteAll(dir / "wiki/pages/p.md", "# P\n");
  // The target is relative to the link's own folder, so pages.en leads to wiki/pages. The run must
  // warn, succeed and publish p.md only under its real folder.
  fs::create_symlink("pages", dir / "wiki/pages.en");
  const Outcome o = Quillbook(dir.path(), {"--no-git", "--path", dir / "wiki", "--out", dir / "out"});
  ExpectRunOk(o);
  EXPECT_TRUE(HasLine(o.err, "WRN Skip link to folder file=pages.en")) << o.err;
  EXPECT_TRUE(fs::exists(dir / "out/pages/p.html"));
  EXPECT_FALSE(fs::exists(dir / "out/pages.en"));
}

// One old version of a large file is missing from the clone.
TEST(RealReposTest, PartialCloneNamesTheMissingObjectAndHowToFetchIt) {
  TempDir dir;
  GitRepo origin(dir / "origin");
  origin.Write("big.bin", std::string(4096, 'x'));
  origin.Write("a.md", "# A\n");
  const std::string first = origin.Commit("big\n");
  // Read before the second commit, while HEAD still names the version with 4096 bytes.
  const std::string oldBlob = origin.Git({"rev-parse", "HEAD:big.bin"});
  origin.Write("big.bin", "small now");
  origin.Commit("small\n");
  // The serving repository has to permit filters, or git sends a full clone and no object is
  // missing.
  origin.Git({"config", "uploadpack.allowFilter", "true"});
  Tool({"git", "clone", "-q", "--filter=blob:limit=1000", "file://" + dir / "origin", dir / "clone"}, dir.path());
  // The exit status of the clone is not looked at; a checked-out file stands for its success.
  ASSERT_TRUE(fs::exists(dir / "clone/a.md"));

  const Outcome o = Quillbook(dir.path(), {"--path", dir / "clone", "--out", dir / "out"});
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.status, 1) << o.err;
  const std::string cause = LineStarting(o.err, "ERR Missing object ");
  // The commit named is the first one, which holds the missing version, although the newest commit
  // is complete.
  EXPECT_TRUE(HoldsFields(cause, {"id=" + oldBlob, "path=big.bin", "commit=" + first})) << o.err;
  // The cause is the last line before the fatal one.
  const auto lines = LogLines(o.err);
  // Has to stop the test here, since size() - 2 would wrap around for a shorter log.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], cause);
  EXPECT_NE(cause.find("partial clone (promisor remote origin)"), std::string::npos) << cause;
  EXPECT_NE(cause.find("git fetch --refetch origin"), std::string::npos) << cause;
  EXPECT_EQ(LastLogLine(o.err), FatalLine("object not found")) << o.err;
}

TEST(RealReposTest, MissingObjectOfAFullCloneIsNamedWithoutHint) {
  TempDir dir;
  GitRepo repo(dir / "wiki");
  repo.Write("notes/a.md", "# A\n");
  const std::string commit = repo.Commit("one\n");
  const std::string blob = repo.Git({"rev-parse", "HEAD:notes/a.md"});
  // Deletes the blob's own object file, so the commit and its trees can still be read and the
  // failure comes at the page's content.
  fs::remove(repo.ObjectPath(blob));
  const Outcome o = Quillbook(dir.path(), {"--path", dir / "wiki", "--out", dir / "out"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_TRUE(
      HoldsFields(LineStarting(o.err, "ERR Missing object "), {"id=" + blob, "path=notes/a.md", "commit=" + commit}))
      << o.err;
  // Fetching again is advice for a clone that has a promisor remote; this repository has none, so
  // the log must not mention it.
  EXPECT_EQ(o.err.find("partial clone"), std::string::npos) << o.err;
  EXPECT_EQ(LastLogLine(o.err), FatalLine("object not found")) << o.err;
}

TEST(RealReposTest, Sha256RepositoryIsRefusedWithItsFormat) {
  TempDir dir;
  const Outcome init = Tool({"git", "init", "-q", "--object-format=sha256", dir / "wiki"});
  // Git versions without SHA-256 support fail at init, which says nothing about the program, so
  // the test is skipped.
  if (init.status != 0) GTEST_SKIP() << "git cannot make SHA-256 repositories: " << init.err;
  GitRepo repo(dir / "wiki");  // opens the existing repository
  repo.Write("a.md", "# A\n");
  repo.Commit("one\n");
  const Outcome o = Quillbook(dir.path(), {"--path", dir / "wiki", "--out", dir / "out"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(
      LastLogLine(o.err),
      FatalLine("Cant read git repro: object format sha256 is not supported: only SHA-1 repositories can be read"));
}

TEST(RealReposTest, WorktreeIsPublishedFromItsOwnBranch) {
  TempDir dir;
  GitRepo repo(dir / "wiki");
  repo.Write("a.md", "# A\n");
  repo.Commit("one\n");
  repo.Git({"worktree", "add", "-q", "-b", "draft", dir / "draft"});
  Tool({"sh", "-c", "printf '# B\\n' > b.md && git add b.md && git commit -q -m two"}, dir / "draft");
  const Outcome o = Quillbook(dir.path(), {"--path", dir / "draft", "--out", dir / "out"});
  ExpectRunOk(o);
  EXPECT_EQ(Heading(ReadAll(dir / "out/b.html")), "B");
  EXPECT_EQ(Heading(ReadAll(dir / "out/a.html")), "A");
}

TEST(RealReposTest, WorktreeWhoseDataFolderIsGoneSaysWhereItsGitFilePoints) {
  TempDir dir;
  GitRepo repo(dir / "wiki");
  repo.Write("a.md", "# A\n");
  repo.Commit("one\n");
  repo.Git({"worktree", "add", "-q", dir / "draft"});
  // A worktree's .git is a small file that names its data folder under the main repository.
  // Removing that folder leaves the file pointing at nothing, and the error must show the path it
  // holds.
  fs::remove_all(dir / "wiki/.git/worktrees");
  const Outcome o = Quillbook(dir.path(), {"--path", dir / "draft", "--out", dir / "out"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_TRUE(HasLine(o.err, "ERR .git file names no repository gitdir=" + dir / "wiki/.git/worktrees/draft")) << o.err;
  EXPECT_EQ(LastLogLine(o.err), FatalLine("Cant read git repro: repository does not exist"));
}

// A chain of `depth` alternates: the repository's objects live only in the last store.
void MakeAlternatesChain(const TempDir& dir, const GitRepo& repo, int depth) {
  const std::string objects = repo.git_dir() + "/objects";
  std::string previous = objects;
  // Each round links the previous store to a new one. With depth 2, the repository's alternates
  // file names store1, store1's names store2, and store2 has none.
  for (int level = 1; level <= depth; ++level) {
    const std::string store = dir / ("store" + std::to_string(level) + "/objects");
    fs::create_directories(store + "/info");
    WriteAll(previous + "/info/alternates", store + "\n");
    previous = store;
  }
  for (const auto& entry : fs::directory_iterator(objects)) {
    // "info" stays behind because it holds the alternates file that starts the chain; moving it
    // would cut the repository off from its objects.
    if (entry.path().filename() != "info") fs::rename(entry.path(), previous + "/" + entry.path().filename().string());
  }
}

TEST(RealReposTest, AlternatesAreFollowedAsDeepAsGitFollowsThem) {
  for (const int depth : {6, 7}) {
    SCOPED_TRACE(depth);
    TempDir dir;
    GitRepo repo(dir / "wiki");
    repo.Write("a.md", "# A\n");
    repo.Commit("one\n");
    MakeAlternatesChain(dir, repo, depth);
    // Git itself is the yardstick: cat-file -e prints no content and tells by its exit status
    // whether the page's blob can be reached.
    const Outcome git = Tool({"git", "-C", dir / "wiki", "cat-file", "-e", "HEAD:a.md"});
    const Outcome o = Quillbook(dir.path(), {"--path", dir / "wiki", "--out", dir / "out"});
    EXPECT_EQ(o.signal, 0);
    // The program reads exactly what git reads: 6 levels, not 7.
    EXPECT_EQ(git.status == 0, depth == 6) << git.err;
    // Git's failure code may be another number than 1, so only success or failure is carried over
    // to the expected status.
    EXPECT_EQ(o.status, git.status == 0 ? 0 : 1) << o.err;
    if (depth == 7) {
      // The error has the "Cant read git repro" prefix, unlike that of a missing page blob,
      // because here even the branch's commit cannot be found.
      EXPECT_EQ(LastLogLine(o.err), FatalLine("Cant read git repro: object not found")) << o.err;
    }
  }
}

TEST(RealReposTest, DataFolderFilesThatAreDevicesGiveAnOrdinaryError) {
  for (const char* name : {"HEAD", "packed-refs", "objects/info/alternates", "config", "refs/heads/main"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    GitRepo repo(dir / "wiki");
    repo.Write("a.md", "# A\n");
    repo.Commit("one\n");
    repo.Git({"pack-refs", "--all"});  // the branch is then read from packed-refs
    const std::string file = repo.git_dir() + "/" + name;
    // A link cannot be created over an existing name. Some of these files, such as the loose
    // branch after pack-refs, may not exist, and remove accepts that.
    fs::remove(file);
    // /dev/zero never ends, so a reader that does not check the file type first would read on
    // without stopping. The run therefore gets a limit of 30, and timed_out must stay false.
    fs::create_symlink("/dev/zero", file);
    const Outcome o = Quillbook(dir.path(), {"--path", dir / "wiki", "--out", dir / "out"}, 30);
    EXPECT_FALSE(o.timed_out);
    EXPECT_EQ(o.signal, 0) << o.err;
    EXPECT_EQ(o.status, 1) << o.err;
    // The message has to name the exact file that was replaced; the words before the path are left
    // open because they may differ between the five files.
    EXPECT_NE(LastLogLine(o.err).find(file + ": not a regular file"), std::string::npos) << o.err;
  }
}

}  // namespace
}  // namespace quillbook::reliability
