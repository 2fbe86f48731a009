// The output tree: entries made relative to the open output folder, never
// through a link, clashes as "file exists", the first cause of a folder that
// cannot be made kept, pages written ahead and named later.
#include "site/output_tree.hpp"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "site_fixture.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::site {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// The place of `name` in `folder` below the output folder `out`, as the names unit joins it.
OutputPath At(const std::string& out, const std::string& folder, const std::string& name) {
  return {folder, name, out + "/" + folder + "/" + name};
}

std::size_t Entries(const std::string& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(OutputTree, MakesFoldersAndWritesNewFilesWithTheirModes) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directory(out);
  OutputTree tree = OutputTree::Open(out);
  const std::string bytes = std::string("a\0b", 3) + std::string(200000, 'x');
  ASSERT_TRUE(tree.WriteFile(At(out, "a/b/c", "p.html"), bytes, 0666));
  ASSERT_TRUE(tree.WriteFile(At(out, "a", "q.bin"), "", 0644));
  ASSERT_TRUE(tree.Symlink("./p.html", At(out, "a/b/c", "latest.html")));
  EXPECT_EQ(ReadAll(out + "/a/b/c/p.html"), bytes);
  EXPECT_EQ(fs::file_size(out + "/a/q.bin"), 0u);
  EXPECT_EQ(fs::read_symlink(out + "/a/b/c/latest.html"), "./p.html");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat((out + "/a/b/c/p.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
  ASSERT_EQ(::stat((out + "/a/q.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644 & ~mask);
  ASSERT_EQ(::stat((out + "/a/b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755 & ~mask);
}

// Whatever already stands at a name, file, folder or link (even one to a
// missing file), is left as it is and the call reports "file exists".
TEST(OutputTree, AnyClashIsFileExistsAndChangesNothing) {
  TempDir dir;
  const std::string out = dir / "out";
  WriteAll(out + "/taken.html", "old");
  fs::create_directories(out + "/dir.html");
  fs::create_symlink("missing", out + "/dangling.html");
  OutputTree tree = OutputTree::Open(out);
  for (const char* name : {"taken.html", "dir.html", "dangling.html"}) {
    SCOPED_TRACE(name);
    const OutputPath p = At(out, "", name);
    auto written = tree.WriteFile(p, "new", 0644);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "open " + p.text + ": file exists");
    auto linked = tree.Symlink("./x", p);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().text(), "symlink ./x " + p.text + ": file exists");
  }
  EXPECT_EQ(ReadAll(out + "/taken.html"), "old");
  EXPECT_FALSE(fs::exists(dir / "out/missing"));
}

// Links planted in the output folder, to a file and to a folder outside it,
// are never written through; what they point at stays as it was.
TEST(OutputTree, PlantedLinksAreNeverFollowed) {
  TempDir dir;
  const std::string out = dir / "out";
  WriteAll(dir / "victim", "precious");
  fs::create_directories(dir / "elsewhere");
  fs::create_directories(out);
  fs::create_symlink(dir / "victim", out + "/output.css");
  fs::create_symlink(dir / "elsewhere", out + "/docs");
  OutputTree tree = OutputTree::Open(out);
  auto css = tree.WriteFile(At(out, "", "output.css"), "body {}", 0644);
  ASSERT_FALSE(css);
  EXPECT_EQ(css.error().text(), "open " + out + "//output.css: file exists");
  auto page = tree.WriteFile(At(out, "docs", "a_H.html"), "<p>", 0666);
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().text(), "open " + out + "/docs/a_H.html: not a directory");
  EXPECT_FALSE(tree.Symlink("./a_H.html", At(out, "docs/sub", "a.html")));
  StagedFile staged = tree.Stage("<p>", 0666);
  if (staged) {
    EXPECT_FALSE(tree.Name(std::move(staged), At(out, "docs", "b_H.html")));
  }
  EXPECT_EQ(ReadAll(dir / "victim"), "precious");
  EXPECT_EQ(Entries(dir / "elsewhere"), 0u);

  // The output folder itself must not be a link either.
  fs::create_symlink(dir / "elsewhere", dir / "linked");
  OutputTree linked = OutputTree::Open(dir / "linked");
  auto through = linked.WriteFile(At(dir / "linked", "", "x.html"), "x", 0644);
  ASSERT_FALSE(through);
  EXPECT_EQ(through.error().text(), "open " + (dir / "linked") + "//x.html: not a directory");
  EXPECT_EQ(Entries(dir / "elsewhere"), 0u);
}

TEST(OutputTree, AFolderThatCannotBeMadeReportsTheFirstCause) {
  TempDir dir;
  const std::string out = dir / "out";
  WriteAll(out + "/blocked", "a file where a folder should be");
  OutputTree tree = OutputTree::Open(out);
  for (int i = 0; i < 2; ++i) {  // the cause is kept for later writes into it
    auto written = tree.WriteFile(At(out, "blocked/deeper", "a.bin"), "x", 0644);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "open " + out + "/blocked/deeper/a.bin: not a directory");
  }
  // An output folder that cannot be opened: the making's cause comes first.
  OutputTree missing = OutputTree::Open(dir / "gone", EACCES);
  auto denied = missing.WriteFile(At(dir / "gone", "", "a.html"), "x", 0644);
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().text(), "open " + (dir / "gone") + "//a.html: permission denied");
  OutputTree plain = OutputTree::Open(dir / "gone");
  auto absent = plain.WriteFile(At(dir / "gone", "", "output.css"), "x", 0644);
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().text(), "open " + (dir / "gone") + "//output.css: no such file or directory");
  EXPECT_FALSE(plain.Stage("x", 0644));
}

// A folder below one without write permission fails with "permission
// denied", not with the "no such file" of the next step. Root may write
// anywhere, so as root the check runs in a child as an unprivileged user.
TEST(OutputTree, PermissionDeniedOnMkdirIsTheCauseReported) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directories(out + "/locked");
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(out, fs::perms::all);
  fs::permissions(out + "/locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  auto check = [&]() -> std::string {
    OutputTree tree = OutputTree::Open(out);
    auto written = tree.WriteFile(At(out, "locked/sub/deeper", "a.html"), "x", 0644);
    if (written) return "the write succeeded";
    return written.error().text();
  };
  const std::string want = "open " + out + "/locked/sub/deeper/a.html: permission denied";
  if (::geteuid() != 0) {
    EXPECT_EQ(check(), want);
    return;
  }
  // As root: the same check as user 65534 in a child; the answer comes back through a pipe.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const std::string got = check();
    if (::write(fds[1], got.data(), got.size()) < 0) ::_exit(3);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged child failed: " << status;
  EXPECT_EQ(got, want);
}

TEST(OutputTree, StagedFilesAreNamedOnceAndLeaveNothingOtherwise) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directories(out);
  OutputTree tree = OutputTree::Open(out);
  const std::string bytes = std::string("page \0 bytes", 12) + std::string(300000, 'x');
  StagedFile staged = tree.Stage(bytes, 0666);
  if (!staged) GTEST_SKIP() << "the temporary folder's file system has no unnamed files";
  EXPECT_EQ(Entries(out), 0u) << "nothing is named before Name";
  ASSERT_TRUE(tree.Name(std::move(staged), At(out, "sub", "p.html")));
  EXPECT_FALSE(staged);
  EXPECT_EQ(ReadAll(out + "/sub/p.html"), bytes);
  struct stat st {};
  ASSERT_EQ(::stat((out + "/sub/p.html").c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
  EXPECT_EQ(st.st_nlink, 1u);

  // A taken name, or a file where the folder should be: nothing changes.
  WriteAll(out + "/taken.html", "old");
  for (const OutputPath& p : {At(out, "", "taken.html"), At(out, "taken.html", "p.html")}) {
    SCOPED_TRACE(p.text);
    EXPECT_FALSE(tree.Name(tree.Stage("new", 0666), p));
    EXPECT_EQ(ReadAll(out + "/taken.html"), "old");
    EXPECT_EQ(Entries(out), 2u);
  }
  {
    StagedFile dropped = tree.Stage("bytes", 0666);
    StagedFile moved = std::move(dropped);
    EXPECT_FALSE(dropped);
  }
  EXPECT_EQ(Entries(out), 2u) << "a file never named leaves nothing";
  EXPECT_FALSE(tree.Name(StagedFile(), At(out, "", "none.html")));
  EXPECT_FALSE(fs::exists(out + "/none.html"));
}

TEST(OutputTree, NamesThatAreNotOneEntryAreRefused) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directories(dir / "out/inner");
  OutputTree tree = OutputTree::Open(out);
  for (const OutputPath& p : {At(out, "..", "x.html"), At(out, "inner/..", "x.html"), At(out, "", "../x.html"),
                              At(out, ".", "x.html"), At(out, "", "..")}) {
    SCOPED_TRACE(p.text);
    auto written = tree.WriteFile(p, "x", 0644);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "open " + p.text + ": invalid argument");
  }
  EXPECT_FALSE(fs::exists(dir / "x.html"));
  EXPECT_EQ(Entries(out), 1u);
}

}  // namespace
}  // namespace quillbook::site
