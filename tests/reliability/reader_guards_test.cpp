// What both readers pass over or refuse before anything is published: entries
// named ".git" in any case (a warning names each), and a Markdown version
// larger than the bound (the run ends before any of it is read, with a line
// naming the file and its size; other files are not bound).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "reliability/harness.hpp"

namespace quillbook::reliability {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBound = std::size_t{64} << 20;

TEST(MarkdownBoundTest, ALargerVersionEndsTheRunNamingFileAndSize) {
  struct Case {
    const char* what;
    bool git;
    const char* name;
  };
  for (const Case c : {Case{"history", true, "notes/huge.md"}, Case{"folder", false, "notes/huge.md"},
                       Case{"a copy", false, "notes/huge.bin"}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string commit;
    // In the folder a sparse file of 6 GiB: reading it would take far longer
    // than the test, so a quick failure shows it was judged by its size.
    const std::size_t size = c.git ? kBound + 1 : std::size_t{6} << 30;
    if (c.git) {
      GitRepo repo(dir / "wiki");
      repo.Write("a.md", "hi\n");
      repo.Write(c.name, std::string(size, '\n'));
      commit = repo.Commit("one\n");
    } else {
      WriteAll(dir / "wiki/a.md", "hi\n");
      WriteAll(dir / ("wiki/" + std::string(c.name)), "");
      fs::resize_file(dir / ("wiki/" + std::string(c.name)),
                      std::string_view(c.name).ends_with(".md") ? size : kBound + 1);
    }
    std::vector<std::string> args{"--path", "wiki", "--out", "out"};
    if (!c.git) args.push_back("--no-git");
    const Outcome o = Quillbook(dir.path(), args);
    if (!std::string_view(c.name).ends_with(".md")) {
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(fs::file_size(dir / "out/notes/huge_abc.bin"), kBound + 1);
      continue;
    }
    EXPECT_EQ(o.status, 1);
    const std::string version = c.git ? " (version " + commit + ")" : "";
    EXPECT_EQ(LastLogLine(o.err), FatalLine("notes/huge.md" + version + " is " + std::to_string(size) +
                                            " bytes, more than the 64 MiB a Markdown version may have"));
    EXPECT_EQ(o.out, "") << "no page was written";
    EXPECT_FALSE(fs::exists(dir / "out/output.css"));
  }
}

TEST(GitEntriesTest, EntriesNamedDotGitInAnyCaseArePassedOverWithAWarning) {
  {
    SCOPED_TRACE("history");
    TempDir dir;
    GitRepo repo(dir / "content");
    const std::string planted = repo.Blob("gitdir: /somewhere/else\n");
    const std::string inner = repo.Tree({{"100644", "HEAD", repo.Blob("ref: refs/heads/main\n")}});
    const std::string ok = repo.Blob("---\nfine\n");
    const std::string root =
        repo.Tree({{"100644", ".git", planted},
                   {"40000", ".GIT", inner},
                   {"100644", "fine.md", ok},
                   {"40000", "sub", repo.Tree({{"100644", ".Git", planted}, {"100644", "x.md", ok}})}});
    const std::string commit = repo.MakeCommit(root, {}, "planted\n");
    repo.SetMain(commit);
    const Outcome o = Quillbook(dir.path(), {"--path", "content", "--out", "out"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<std::string> log = LogLines(o.err);
    for (const char* path : {".git", ".GIT", "sub/.Git"}) {
      EXPECT_EQ(std::count(log.begin(), log.end(), "WRN Skip entry named .git file=" + std::string(path)), 1) << path;
    }
    for (const auto& [path, kind] : Listing(dir / "out")) {
      EXPECT_EQ(path.find(".git"), std::string::npos) << path;
      EXPECT_EQ(path.find(".GIT"), std::string::npos) << path;
      EXPECT_EQ(path.find(".Git"), std::string::npos) << path;
    }
    EXPECT_TRUE(fs::is_symlink(dir / "out/sub/x.html"));
  }
  {
    SCOPED_TRACE("folder");
    TempDir dir;
    WriteAll(dir / "content/.git/HEAD", "ref: refs/heads/main\n");  // the folder's own repository: no warning
    WriteAll(dir / "content/a.md", "a\n");
    WriteAll(dir / "content/sub/.GIT/config", "[core]\n");
    WriteAll(dir / "content/sub/.gIt", "gitdir: /somewhere/else\n");
    const Outcome o = Quillbook(dir.path(), {"--no-git", "--path", "content", "--out", "out"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<std::string> log = LogLines(o.err);
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("WRN Skip entry"); }), 2);
    EXPECT_NE(std::find(log.begin(), log.end(), "WRN Skip entry named .git file=sub/.GIT"), log.end()) << o.err;
    EXPECT_NE(std::find(log.begin(), log.end(), "WRN Skip entry named .git file=sub/.gIt"), log.end()) << o.err;
    EXPECT_FALSE(fs::exists(dir / "out/sub"));
  }
}

// An object of another type where the history needs a tree: the error names
// the object, its type and what was expected.
TEST(GitEntriesTest, ABlobWhereATreeIsExpectedIsNamed) {
  TempDir dir;
  GitRepo repo(dir / "content");
  const std::string blob = repo.Blob("not a tree\n");
  for (const bool root : {true, false}) {
    SCOPED_TRACE(root ? "the commit's tree" : "a folder entry");
    const std::string tree = root ? blob : repo.Tree({{"40000", "sub", blob}});
    repo.SetMain(repo.MakeCommit(tree, {}, "odd\n"));
    const Outcome o = Quillbook(dir.path(), {"--path", "content", "--out", "out"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(LastLogLine(o.err), FatalLine("object " + blob + " is a blob where a tree was expected"));
  }
}

}  // namespace
}  // namespace quillbook::reliability
