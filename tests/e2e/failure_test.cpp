// Runs that end early: what the run leaves behind and how it reports the failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/git_repo.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::testing {
namespace {

namespace fs = std::filesystem;

// "." is written into beside what it holds: a rerun replaces its own entries
// and keeps the rest; entries no record lists are never overwritten.
TEST(FailureTest, OutputFolderDotReplacesOnlyWhatItsRecordLists) {
  TempDir dir;
  GitRepo repo(dir / "content");
  repo.Write("Start.md", "hi\n");
  const std::string h = repo.Commit("one\n");
  fs::create_directories(dir / "site");
  WriteAll(dir / "site/keep.txt", "mine");
  const Outcome first =
      RunProgram({ProgramPath(), "--path", "../content", "--out", "."}, dir / "site", {{"NO_COLOR", "1"}});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(Lines(first.out), std::vector<std::string>{".//Start_" + h + ".html"});
  const Outcome second =
      RunProgram({ProgramPath(), "--path", "../content", "--out", "."}, dir / "site", {{"NO_COLOR", "1"}});
  ASSERT_EQ(second.status, 0) << second.err;
  const std::vector<std::string> log = LogLines(second.err);
  EXPECT_NE(std::find(log.begin(), log.end(), "WRN Remove out folder"), log.end()) << second.err;
  EXPECT_EQ(LastLogLine(second.err), "WRN Kept what this program did not write in the out folder entries=1");
  EXPECT_EQ(ReadAll(dir / "site/keep.txt"), "mine");

  // Without the record the same entries are nobody's: the run stops at the
  // first one it needs, names it, and changes nothing.
  fs::remove(dir / "site/.quillbook-record");
  const std::string before = ReadAll(dir / ("site/Start_" + h + ".html"));
  const Outcome third =
      RunProgram({ProgramPath(), "--path", "../content", "--out", "."}, dir / "site", {{"NO_COLOR", "1"}});
  EXPECT_EQ(third.status, 1);
  EXPECT_EQ(LastLogLine(third.err),
            FatalLine("open .//Start_" + h + ".html: file exists, which this program did not write"));
  EXPECT_EQ(ReadAll(dir / ("site/Start_" + h + ".html")), before);
  EXPECT_EQ(ReadAll(dir / "site/keep.txt"), "mine");
}

TEST(FailureTest, MissingContentFolder) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      // Without Git the empty folder yields no files, nothing makes ./public,
      // and the stylesheet cannot be written.
      {{"--path", "missing/deeper", "--no-git"}, "open ./public/output.css: no such file or directory"},
      {{"--path", "missing/deeper"}, "Cant read git repro: repository does not exist"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const Outcome o = Quillbook(dir.path(), c.args);
    EXPECT_EQ(o.status, 1) << c.error;
    EXPECT_EQ(LastLogLine(o.err), FatalLine(c.error));
    EXPECT_TRUE(fs::is_directory(dir / "missing/deeper")) << "the content folder is created";
    EXPECT_FALSE(fs::exists(dir / "public"));
    EXPECT_EQ(o.out, "");
  }
}

TEST(FailureTest, HalfWayFailureKeepsEarlierFilesAndSkipsTheRest) {
  // The plain file "b" is copied to b_abc, where the folder of the next file
  // would have to be; the folder reader's order is a.txt, b, b_abc/..., z.md.
  struct Case {
    std::string blocked;           // the file that cannot be written
    std::string error;             // the run's error
    std::vector<std::string> out;  // page lines
  };
  const Case cases[] = {
      {"b_abc/c.md",
       "open ./public/b_abc/c_abc.html: not a directory: b_abc is a file in commit abc (b) and a folder in commit abc "
       "(b_abc/c.md)",
       {"./public/b_abc/c_abc.html"}},
      {"b_abc/c.txt",
       "cant create file page and copy content: open ./public/b_abc/c_abc.txt: not a directory: b_abc is a file in "
       "commit abc (b) and a folder in commit abc (b_abc/c.txt)",
       {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteAll(dir / "content/a.txt", "a");
    WriteAll(dir / "content/b", "b");
    WriteAll(dir / ("content/" + c.blocked), "c");
    WriteAll(dir / "content/z.md", "z");
    const Outcome o = Quillbook(dir.path(), {"--no-git"});
    EXPECT_EQ(o.status, 1) << c.blocked;
    EXPECT_EQ(LastLogLine(o.err), FatalLine(c.error));
    EXPECT_EQ(Lines(o.out), c.out);
    const std::map<std::string, std::string> left{
        {"a_abc.txt", "file"}, {"a.txt", "-> ./a_abc.txt"}, {"b_abc", "file"}, {"b", "-> ./b_abc"}};
    EXPECT_EQ(Listing(dir / "public"), left) << c.blocked;
    const std::vector<std::string> log = LogLines(o.err);
    EXPECT_EQ(std::count(log.begin(), log.end(), "DBG Generate Page file=" + c.blocked), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "DBG Generate Page file=z.md"), 0);
  }
}

TEST(FailureTest, PageAndCopyClaimingTheSameLink) {
  // a.html comes first: copied to a_abc.html and linked as a.html; then the
  // page of a.md finds its name a_abc.html taken and the run ends there.
  TempDir dir;
  WriteAll(dir / "content/a.html", "<p>plain</p>");
  WriteAll(dir / "content/a.md", "title: T\n---\nbody\n");
  const Outcome o = Quillbook(dir.path(), {"--no-git"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(LastLogLine(o.err),
            FatalLine("open ./public//a_abc.html: file exists: a.html and a.md both make a_abc.html"));
  EXPECT_EQ(Lines(o.out), std::vector<std::string>{"./public//a_abc.html"});
  EXPECT_EQ(fs::read_symlink(dir / "public/a.html"), "./a_abc.html");
  EXPECT_EQ(ReadAll(dir / "public/a_abc.html"), "<p>plain</p>") << "the copy is never overwritten";
  EXPECT_FALSE(fs::exists(dir / "public/output.css"));
}

TEST(FailureTest, ContentWithGitFailsLikeTheSourceSays) {
  TempDir dir;
  GitRepo repo(dir / "content");  // no commit yet
  const Outcome o = Quillbook(dir.path(), {});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(LastLogLine(o.err), FatalLine("Cant read git repro: reference not found"));
}

}  // namespace
}  // namespace quillbook::testing
