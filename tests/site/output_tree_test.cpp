// The output tree: entries made relative to the open output folder, never
// through a link, clashes as "file exists", the first cause of a folder that
// cannot be made kept, pages written ahead and named later; entries replaced
// in place and recorded, only recorded entries replaced or removed.
#include "site/output_tree.hpp"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "site_fixture.hpp"
#include "support/failing_file_system.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::site {
namespace {

namespace fs = std::filesystem;
using site_test::OpenTree;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// The place of `name` in `folder` below the output folder `out`, as the names unit joins it.
OutputPath At(const std::string& out, const std::string& folder, const std::string& name) {
  return {folder, name, out + "/" + folder + "/" + name};
}

// The entries of `dir`, the record and the temporary name not counted.
std::size_t Entries(const std::string& dir) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    n += name != kRecordFile && name != kTempName;
  }
  return n;
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

TEST(OutputTree, MakesFoldersAndWritesNewFilesWithTheirModes) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directory(out);
  OutputTree tree = OpenTree(out);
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

// Whatever stands at a name that no record lists, file, folder or link (even
// one to a missing file), is left as it is and the call says so.
TEST(OutputTree, AnyClashIsFileExistsAndChangesNothing) {
  TempDir dir;
  const std::string out = dir / "out";
  WriteAll(out + "/taken.html", "old");
  fs::create_directories(out + "/dir.html");
  fs::create_symlink("missing", out + "/dangling.html");
  OutputTree tree = OpenTree(out);
  for (const char* name : {"taken.html", "dir.html", "dangling.html"}) {
    SCOPED_TRACE(name);
    const OutputPath p = At(out, "", name);
    auto written = tree.WriteFile(p, "new", 0644);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "open " + p.text + ": file exists, which this program did not write");
    auto linked = tree.Symlink("./x", p);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().text(), "symlink ./x " + p.text + ": file exists, which this program did not write");
  }
  EXPECT_EQ(ReadAll(out + "/taken.html"), "old");
  EXPECT_FALSE(fs::exists(dir / "out/missing"));
  // A name this run has taken already, and the record's own name.
  for (const OutputPath& p : {At(out, "", "new.html"), At(out, "", std::string(kRecordFile))}) {
    SCOPED_TRACE(p.text);
    if (p.name == "new.html") {
      ASSERT_TRUE(tree.WriteFile(p, "first", 0644));
    }
    auto again = tree.WriteFile(p, "second", 0644);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text(), "open " + p.text + ": file exists");
    auto linked = tree.Symlink("./x", p);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().text(), "symlink ./x " + p.text + ": file exists");
  }
  EXPECT_EQ(ReadAll(out + "/new.html"), "first");
  EXPECT_FALSE(fs::exists(out + "/" + std::string(kTempName)));
  // Nor can a folder take those names.
  for (const std::string_view own : {kTempName, kRecordFile}) {
    const OutputPath p = At(out, std::string(own), "a.html");
    auto below = tree.WriteFile(p, "x", 0644);
    ASSERT_FALSE(below);
    EXPECT_EQ(below.error().text(), "open " + p.text + ": file exists");
  }
  EXPECT_TRUE(tree.WriteFile(At(out, "", "after.html"), "x", 0644)) << "the temporary name stays free";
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
  OutputTree tree = OpenTree(out);
  auto css = tree.WriteFile(At(out, "", "output.css"), "body {}", 0644);
  ASSERT_FALSE(css);
  EXPECT_EQ(css.error().text(), "open " + out + "//output.css: file exists, which this program did not write");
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
}

TEST(OutputTree, AFolderThatCannotBeMadeReportsTheFirstCause) {
  TempDir dir;
  const std::string out = dir / "out";
  WriteAll(out + "/blocked", "a file where a folder should be");
  OutputTree tree = OpenTree(out);
  for (int i = 0; i < 2; ++i) {  // the cause is kept for later writes into it
    auto written = tree.WriteFile(At(out, "blocked/deeper", "a.bin"), "x", 0644);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "open " + out + "/blocked/deeper/a.bin: not a directory");
  }
  // An output folder that could not be made: every write gives the cause.
  OutputTree missing = OutputTree::Missing(EACCES);
  auto denied = missing.WriteFile(At(dir / "gone", "", "a.html"), "x", 0644);
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().text(), "open " + (dir / "gone") + "//a.html: permission denied");
  OutputTree plain = OutputTree::Missing(ENOENT);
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
    OutputTree tree = OpenTree(out);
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
  OutputTree tree = OpenTree(out);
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
  ASSERT_EQ(Entries(out), 2u);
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

// A file system whose kernel refuses to link a file by its descriptor alone
// (AT_EMPTY_PATH) with `refusal`, as older kernels do without a privilege;
// it counts the calls of either kind.
struct DescriptorLinksRefused : FileSystem {
  explicit DescriptorLinksRefused(int refusal) : refusal(refusal) {}
  int LinkAt(int fromDir, const char* from, int toDir, const char* to, int flags) override {
    if ((flags & AT_EMPTY_PATH) != 0) {
      ++byDescriptor;
      errno = refusal;
      return -1;
    }
    ++byPath;
    return FileSystem::LinkAt(fromDir, from, toDir, to, flags);
  }
  int refusal;
  int byDescriptor = 0;
  int byPath = 0;
};

// Refused by descriptor, staged files are named through their entry in /proc,
// and from then on only that way; any other failure is the name's own.
TEST(OutputTree, StagedFilesAreNamedThroughProcWhenTheDescriptorIsRefused) {
  for (const int refusal : {EPERM, ENOENT, EIO}) {
    SCOPED_TRACE(refusal);
    TempDir dir;
    const std::string out = dir / "out";
    fs::create_directories(out);
    DescriptorLinksRefused refusing(refusal);
    OutputTree tree = OpenTree(out, refusing);
    StagedFile first = tree.Stage("one", 0644);
    if (!first) GTEST_SKIP() << "the temporary folder's file system has no unnamed files";
    const bool named = tree.Name(std::move(first), At(out, "", "a.html"));
    if (refusal == EIO) {
      EXPECT_FALSE(named);
      EXPECT_FALSE(fs::exists(out + "/a.html"));
      EXPECT_EQ(refusing.byPath, 0);
      continue;
    }
    ASSERT_TRUE(named);
    ASSERT_TRUE(tree.Name(tree.Stage("two", 0644), At(out, "sub", "b.html")));
    EXPECT_EQ(ReadAll(out + "/a.html"), "one");
    EXPECT_EQ(ReadAll(out + "/sub/b.html"), "two");
    EXPECT_EQ(refusing.byDescriptor, 1);
    EXPECT_EQ(refusing.byPath, 2);
  }
}

TEST(OutputTree, NamesThatAreNotOneEntryAreRefused) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directories(dir / "out/inner");
  OutputTree tree = OpenTree(out);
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

// The tree writes through the descriptor it was opened with: the output
// folder renamed and a link to another folder put in its place changes
// nothing about where the entries go.
TEST(OutputTree, WritesGoWhereTheFolderWasOpenedWhateverItsPathNowNames) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directories(out);
  fs::create_directories(dir / "elsewhere");
  OutputTree tree = OpenTree(out);
  fs::rename(out, dir / "moved");
  fs::create_directory_symlink(dir / "elsewhere", out);
  ASSERT_TRUE(tree.WriteFile(At(out, "docs", "a.html"), "page", 0644));
  ASSERT_TRUE(tree.Symlink("./a.html", At(out, "docs", "latest.html")));
  EXPECT_EQ(ReadAll(dir / "moved/docs/a.html"), "page");
  EXPECT_TRUE(fs::is_symlink(dir / "moved/docs/latest.html"));
  EXPECT_EQ(Entries(dir / "elsewhere"), 0u);
}

// A second tree over the first one's record: every entry is replaced in
// place (the old one serves until then), what the second does not write goes
// at Finish, and what the program never wrote stays and is counted.
TEST(OutputTree, ARerunReplacesInPlaceAndRemovesOnlyWhatItWrote) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directories(out);
  {
    OutputTree first = OpenTree(out);
    ASSERT_TRUE(first.WriteFile(At(out, "a", "p.html"), "v1", 0644));
    ASSERT_TRUE(first.WriteFile(At(out, "a/b", "old.html"), "old", 0644));
    ASSERT_TRUE(first.Symlink("./p.html", At(out, "a", "l.html")));
    auto kept = first.Finish();
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, 0u);
  }
  WriteAll(out + "/CNAME", "example.org");
  WriteAll(out + "/a/user.txt", "mine");
  const ino_t before = InodeOf(out + "/a/p.html");

  OutputTree second = OpenTree(out);
  const RecordEntry* earlier = second.Earlier(At(out, "a", "p.html"));
  ASSERT_NE(earlier, nullptr);
  EXPECT_EQ(earlier->kind, EntryKind::File);
  EXPECT_EQ(earlier->ino, before);
  EXPECT_EQ(earlier->digest, DigestOf("v1"));
  EXPECT_EQ(second.Earlier(At(out, "", "CNAME")), nullptr);
  ASSERT_TRUE(second.WriteFile(At(out, "a", "p.html"), "v2", 0644));
  ASSERT_TRUE(second.Symlink("./q.html", At(out, "a", "l.html")));
  EXPECT_EQ(ReadAll(out + "/a/p.html"), "v2");
  EXPECT_NE(InodeOf(out + "/a/p.html"), before);
  EXPECT_EQ(fs::read_symlink(out + "/a/l.html"), "./q.html");
  EXPECT_EQ(ReadAll(out + "/a/b/old.html"), "old") << "the earlier site serves until the run is complete";
  auto kept = second.Finish();
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, 2u);
  EXPECT_FALSE(fs::exists(out + "/a/b")) << "the emptied folder of the earlier site goes too";
  EXPECT_EQ(ReadAll(out + "/CNAME"), "example.org");
  EXPECT_EQ(ReadAll(out + "/a/user.txt"), "mine");
  EXPECT_FALSE(fs::exists(out + "/" + std::string(kTempName)));

  OutputTree third = OpenTree(out);
  ASSERT_NE(third.Earlier(At(out, "a", "p.html")), nullptr);
  EXPECT_EQ(third.Earlier(At(out, "a", "p.html"))->digest, DigestOf("v2"));
  ASSERT_NE(third.Earlier(At(out, "a", "l.html")), nullptr);
  EXPECT_EQ(third.Earlier(At(out, "a", "l.html"))->digest, DigestOf("./q.html"));
  EXPECT_EQ(third.Earlier(At(out, "a/b", "old.html")), nullptr);
}

// An entry of the record that someone replaced is no longer the program's:
// it is neither overwritten nor removed. A recorded folder where a file goes
// now, and a recorded file where a folder goes now, give way.
TEST(OutputTree, WhatWasReplacedBySomeoneElseStaysAndKindsMayChange) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directories(out);
  {
    OutputTree first = OpenTree(out);
    ASSERT_TRUE(first.WriteFile(At(out, "", "x.html"), "ours", 0644));
    ASSERT_TRUE(first.WriteFile(At(out, "", "y.html"), "ours", 0644));
    ASSERT_TRUE(first.WriteFile(At(out, "k", "inner.html"), "in k", 0644));
    ASSERT_TRUE(first.WriteFile(At(out, "", "f"), "a file", 0644));
    ASSERT_TRUE(first.Finish());
  }
  fs::remove(out + "/x.html");
  WriteAll(out + "/x.html", "theirs");
  fs::remove(out + "/y.html");
  WriteAll(out + "/y.html", "theirs too");

  OutputTree second = OpenTree(out);
  auto written = second.WriteFile(At(out, "", "x.html"), "new", 0644);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().text(), "open " + out + "//x.html: file exists, which this program did not write");
  ASSERT_TRUE(second.WriteFile(At(out, "", "k"), "k is a file now", 0644));
  ASSERT_TRUE(second.WriteFile(At(out, "f", "z.html"), "f is a folder now", 0644));
  auto kept = second.Finish();
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, 2u);
  EXPECT_EQ(ReadAll(out + "/x.html"), "theirs");
  EXPECT_EQ(ReadAll(out + "/y.html"), "theirs too");
  EXPECT_EQ(ReadAll(out + "/k"), "k is a file now");
  EXPECT_EQ(ReadAll(out + "/f/z.html"), "f is a folder now");
}

// A write that fails half-way leaves the earlier entry whole and no
// temporary name; the next tree takes the folder over as if nothing happened.
// The same for a run killed between recording an entry and putting it in
// place: the record's unconfirmed entries are settled by what is there.
TEST(OutputTree, AFailedOrKilledRunLeavesWholeEntriesThatTheNextTakesOver) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directories(out);
  {
    OutputTree first = OpenTree(out);
    for (const char* name : {"a.html", "b.html", "c.html"}) ASSERT_TRUE(first.WriteFile(At(out, "", name), "v1", 0644));
    ASSERT_TRUE(first.Finish());
  }
  struct Case {
    const char* what;
    testing::FailingFileSystem::Rule rule;
    std::string error;
  };
  // Opening the tree writes and renames the record once; a.html is the next, b.html the one after.
  const Case cases[] = {
      {"a write",
       {testing::FailingFileSystem::Call::Write, [](const std::string& n) { return n == kTempName; }, 3, ENOSPC},
       "write " + out + "//b.html: no space left on device"},
      {"a rename",
       {testing::FailingFileSystem::Call::Rename, nullptr, 3, EIO},
       "rename " + out + "//b.html: input/output error"},
      {"the record",
       {testing::FailingFileSystem::Call::Write, [](const std::string& n) { return n == kRecordFile; }, 2, ENOSPC},
       "write " + out + "/" + std::string(kRecordFile) + ": no space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      testing::FailingFileSystem failing(c.rule);
      OutputTree tree = OpenTree(out, failing);
      ASSERT_TRUE(tree.WriteFile(At(out, "", "a.html"), "v2", 0644));
      auto written = tree.WriteFile(At(out, "", "b.html"), "v2", 0644);
      ASSERT_FALSE(written);
      EXPECT_EQ(written.error().text(), c.error);
    }
    EXPECT_EQ(ReadAll(out + "/a.html"), "v2");
    EXPECT_EQ(ReadAll(out + "/b.html"), "v1");
    EXPECT_EQ(ReadAll(out + "/c.html"), "v1");
    EXPECT_FALSE(fs::exists(out + "/" + std::string(kTempName)));
    OutputTree next = OpenTree(out);
    for (const char* name : {"a.html", "b.html", "c.html"}) ASSERT_TRUE(next.WriteFile(At(out, "", name), "v1", 0644));
    ASSERT_TRUE(next.Finish());
  }

  // Killed: a temporary file left, and an entry recorded but never put in place.
  WriteAll(out + "/" + std::string(kTempName), "half a page");
  {
    const RecordEntry never{EntryKind::File, InodeOf(out + "/" + std::string(kTempName)), 0, DigestOf("half a page")};
    std::ofstream record(out + "/" + std::string(kRecordFile), std::ios::app);
    record << EntryLine("b.html", never);
  }
  OutputTree next = OpenTree(out);
  EXPECT_FALSE(fs::exists(out + "/" + std::string(kTempName)));
  ASSERT_NE(next.Earlier(At(out, "", "b.html")), nullptr);
  EXPECT_EQ(next.Earlier(At(out, "", "b.html"))->ino, InodeOf(out + "/b.html"));
  ASSERT_TRUE(next.WriteFile(At(out, "", "b.html"), "v3", 0644));
  EXPECT_EQ(ReadAll(out + "/b.html"), "v3");
}

// A file's key of inputs goes into the record with it. A file kept for its
// key or for its bytes keeps its inode; one kept for its bytes learns the
// new key. What someone else put at the name is never kept.
TEST(OutputTree, KeysOfInputsKeepFilesWithoutTheirBytes) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directories(out);
  const Digest k1{1, 1}, k2{2, 2};
  const OutputPath p = At(out, "a", "p.html"), q = At(out, "", "q.html"), r = At(out, "", "r.html");
  {
    OutputTree first = OpenTree(out);
    ASSERT_TRUE(first.WriteFile(p, "page", 0644, k1));
    ASSERT_TRUE(first.WriteFile(q, "other", 0644, k1));
    ASSERT_TRUE(first.WriteFile(r, "plain", 0644));
    ASSERT_TRUE(first.Finish());
  }
  const ino_t inode = InodeOf(out + "/a/p.html");
  {
    OutputTree second = OpenTree(out);
    ASSERT_NE(second.Earlier(p), nullptr);
    EXPECT_EQ(second.Earlier(p)->key, k1);
    EXPECT_EQ(second.Earlier(r)->key, Digest{});
    EXPECT_TRUE(second.SameInputs(p, k1));
    EXPECT_FALSE(second.SameInputs(p, k2));
    EXPECT_FALSE(second.SameInputs(r, Digest{}));
    EXPECT_FALSE(second.KeepUnchanged(r, Digest{}));
    EXPECT_FALSE(second.KeepUnchanged(q, k2));
    EXPECT_TRUE(second.KeepUnchanged(p, k1));
    ASSERT_TRUE(second.WriteFile(q, "other", 0644, k2));
    ASSERT_TRUE(second.WriteFile(r, "plain", 0644));
    EXPECT_EQ(second.kept(), 3u);
    EXPECT_EQ(second.placed(), 0u);
    ASSERT_TRUE(second.Finish());
  }
  EXPECT_EQ(InodeOf(out + "/a/p.html"), inode);
  EXPECT_EQ(ReadAll(out + "/a/p.html"), "page");
  fs::remove(out + "/a/p.html");
  WriteAll(out + "/a/p.html", "theirs");
  OutputTree third = OpenTree(out);
  ASSERT_NE(third.Earlier(q), nullptr);
  EXPECT_EQ(third.Earlier(q)->key, k2);
  EXPECT_TRUE(third.SameInputs(p, k1)) << "what the record says, before the writer looks";
  EXPECT_FALSE(third.KeepUnchanged(p, k1));
  EXPECT_EQ(ReadAll(out + "/a/p.html"), "theirs");
}

// A folder's files kept whole: only when every file the record lists there
// has the key, the last one is among them and none was replaced.
TEST(OutputTree, AFolderIsKeptWholeOrNotAtAll) {
  TempDir dir;
  const std::string out = dir / "out";
  fs::create_directories(out);
  const Digest k{5, 5};
  const OutputPath head = At(out, "s", "head.json"), part = At(out, "s/parts", "0.json");
  {
    OutputTree first = OpenTree(out);
    ASSERT_TRUE(first.WriteFile(part, "part", 0644, k));
    ASSERT_TRUE(first.WriteFile(head, "head", 0644, k));
    ASSERT_TRUE(first.WriteFile(At(out, "", "s.html"), "beside", 0644));
    ASSERT_TRUE(first.Finish());
  }
  {
    OutputTree second = OpenTree(out);
    EXPECT_FALSE(second.CanKeepAll("s", head, Digest{6, 6}));
    EXPECT_FALSE(second.CanKeepAll("s", At(out, "s", "other.json"), k));
    ASSERT_TRUE(second.CanKeepAll("s", head, k));
    ASSERT_TRUE(second.KeepAll("s", k));
    EXPECT_EQ(second.kept(), 2u);
    auto foreign = second.Finish();
    ASSERT_TRUE(foreign);
    EXPECT_EQ(*foreign, 0u);
  }
  EXPECT_EQ(ReadAll(out + "/s/parts/0.json"), "part");
  EXPECT_FALSE(fs::exists(out + "/s.html")) << "not written by the second run";
  fs::remove(out + "/s/parts/0.json");
  WriteAll(out + "/s/parts/0.json", "theirs");
  OutputTree third = OpenTree(out);
  EXPECT_FALSE(third.CanKeepAll("s", head, k));
}

// A file's line may carry its key after its hash; an older record has none.
TEST(OutputRecord, KeysAreReadWhereAFilesHashIs) {
  const std::string d(32, 'a'), k = std::string(31, '0') + "7";
  const std::string head = "quillbook record 1\n";
  const auto parsed = ParseRecord(head + "f 5 0 " + d + ":" + k + " a.html\nf 6 0 " + d + " b.html\nok\n");
  ASSERT_TRUE(parsed) << parsed.error().text();
  EXPECT_EQ(parsed->entries.at("a.html").key, (Digest{0, 7}));
  EXPECT_EQ(parsed->entries.at("a.html").digest, (Digest{0xaaaaaaaaaaaaaaaa, 0xaaaaaaaaaaaaaaaa}));
  EXPECT_EQ(parsed->entries.at("b.html").key, Digest{});
  for (const std::string& line :
       {"l 5 0 " + d + ":" + k + " a", "f 5 0 " + d + ": a", "f 5 0 " + d + ":" + std::string(32, '0') + " a",
        "f 5 0 " + d + ":" + k.substr(1) + "x a", "f 5 0 " + d + k + " a"}) {
    const auto damaged = ParseRecord(head + line + "\n");
    ASSERT_FALSE(damaged) << line;
    EXPECT_EQ(damaged.error().text(), "damaged at line 2") << line;
  }
  const RecordEntry keyed{EntryKind::File, 5, 0, Digest{1, 2}, Digest{3, 4}};
  const auto again = ParseRecord(head + EntryLine("x y.html", keyed) + "ok\n");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->entries.at("x y.html").key, (Digest{3, 4}));
  EXPECT_EQ(again->entries.at("x y.html").digest, (Digest{1, 2}));
}

}  // namespace
}  // namespace quillbook::site
