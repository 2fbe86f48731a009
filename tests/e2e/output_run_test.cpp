// Whole runs against the output tree's guarantees: a content file named like
// the stylesheet or like the run's other files at the top, a folder that
// cannot be made, a small descriptor limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/git_repo.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::testing {
namespace {

namespace fs = std::filesystem;

// Its latest link output.css is made first; the stylesheet must then clash
// with it instead of being written through it into the copy.
TEST(OutputRun, AContentFileNamedLikeTheStylesheetClashes) {
  TempDir dir;
  WriteAll(dir / "content/output.css", "/* the user's own */");
  WriteAll(dir / "content/a.md", "---\na\n");
  const Outcome o = Quillbook(dir.path(), {"--no-git"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(LastLogLine(o.err), FatalLine("open ./public/output.css: file exists: the content file output.css takes "
                                          "the name of the run's own output.css"));
  EXPECT_EQ(ReadAll(dir / "public/output_abc.css"), "/* the user's own */");
  EXPECT_EQ(fs::read_symlink(dir / "public/output.css"), "./output_abc.css");
}

// The run's own index page and search files yield to the content's names at
// the top: no clash, the content's file stays, the run's is not written.
TEST(OutputRun, ContentNamedLikeTheRunsOwnTopFilesWins) {
  TempDir dir;
  WriteAll(dir / "content/index.md", "---\nthe wiki's own start\n");
  WriteAll(dir / "content/search.js", "// the user's own");
  WriteAll(dir / "content/404.md", "---\nthe wiki's own missing page\n");
  WriteAll(dir / "content/guide/a.md", "---\na\n");
  const Outcome o = Quillbook(dir.path(), {"--no-git"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(fs::read_symlink(dir / "public/index.html"), "./index_abc.html");
  EXPECT_EQ(fs::read_symlink(dir / "public/search.js"), "./search_abc.js");
  EXPECT_EQ(fs::read_symlink(dir / "public/404.html"), "./404_abc.html");
  EXPECT_FALSE(fs::exists(dir / "public/search-index"));
  EXPECT_NE(o.err.find("search.js"), std::string::npos) << o.err;  // the warning says why search is off

  // Without such names the run writes all three.
  TempDir plain;
  WriteAll(plain / "content/guide/a.md", "---\na\n");
  const Outcome p = Quillbook(plain.path(), {"--no-git"});
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_TRUE(fs::is_regular_file(plain / "public/search-index/index.json"));
  EXPECT_TRUE(fs::is_regular_file(plain / "public/search.js"));
  EXPECT_NE(ReadAll(plain / "public/index.html").find("url='./guide/a.html'"), std::string::npos);
  EXPECT_NE(ReadAll(plain / "public/404.html").find("<a href=\"/guide/a.html\""), std::string::npos);
}

// With a descriptor limit of 24, pages written ahead by many workers must not
// run out of descriptors: the result is that of one worker.
TEST(OutputRun, ASmallDescriptorLimitChangesNothing) {
  TempDir dir;
  for (int i = 0; i < 120; ++i)
    WriteAll(dir / ("content/d" + std::to_string(i % 7) + "/p" + std::to_string(i) + ".md"), "---\nbody\n");
  for (int i = 0; i < 10; ++i) WriteAll(dir / ("content/img/x" + std::to_string(i) + ".png"), "png");
  const std::string cmd = "ulimit -n 24 && exec \"$0\" --no-git --out \"$1\"";
  const Outcome one =
      RunProgram({"sh", "-c", cmd, ProgramPath(), "one"}, dir.path(), {{"NO_COLOR", "1"}, {"QUILLBOOK_JOBS", "1"}});
  ASSERT_EQ(one.status, 0) << one.err;
  for (const char* jobs : {"", "4", "16"}) {
    SCOPED_TRACE(jobs);
    const std::string out = std::string("many") + jobs;
    const Outcome many =
        RunProgram({"sh", "-c", cmd, ProgramPath(), out}, dir.path(), {{"NO_COLOR", "1"}, {"QUILLBOOK_JOBS", jobs}});
    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_EQ(Listing(dir / out), Listing(dir / "one"));
    EXPECT_EQ(Lines(many.out).size(), 120u);
  }
}

// An output folder below a folder without write permission: the cause of the
// failed mkdir is reported, not the "no such file" of the write after it.
// Root may write anywhere, so as root the run is made as user 65534.
TEST(OutputRun, AnOutputFolderThatCannotBeMadeReportsPermissionDenied) {
  TempDir dir;
  WriteAll(dir / "content/a.md", "---\na\n");
  fs::create_directories(dir / "locked");
  fs::permissions(dir.path(), fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    fs::permissions(entry.path(), entry.is_directory()
                                      ? fs::perms::all
                                      : fs::perms::owner_all | fs::perms::others_read | fs::perms::group_read);
  }
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  std::vector<std::string> argv = {ProgramPath(), "--no-git", "--out", "locked/sub/out"};
  if (::geteuid() == 0) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "cannot run the program as uid 65534 (setpriv, and a path it may enter)";
    const std::vector<std::string> nobody = AsNobody();
    argv.insert(argv.begin(), nobody.begin(), nobody.end());
  }
  const Outcome o = RunProgram(argv, dir.path(), {{"NO_COLOR", "1"}});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(LastLogLine(o.err), FatalLine("open locked/sub/out//a_abc.html: permission denied"));
  EXPECT_FALSE(fs::exists(dir / "locked/sub"));
}

}  // namespace
}  // namespace quillbook::testing
