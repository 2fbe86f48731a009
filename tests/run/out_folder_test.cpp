// The checks made before the output folder is emptied, and the emptying itself.
#include "run/out_folder.hpp"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "support/temp_dir.hpp"

namespace quillbook::run {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// The parentheses pick the constructor that repeats a character. With braces the string would hold
// two characters instead of 40.
const std::string kH1(40, 'a');
const std::string kH2 = "0123456789abcdef0123456789abcdef01234567";
const std::string kH256(64, 'f');

// Runs the test body with `dir` as the working folder, then goes back.
class InFolder {
 public:
  // The old folder is stored by the initializer, before the body changes to the new one. A test
  // declares this after its TempDir, so the working folder is restored before the TempDir is
  // destroyed.
  explicit InFolder(const std::string& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// Sets HOME for the test body, then puts the old value back.
class HomeIs {
 public:
  explicit HomeIs(const std::string& home) {
    // The value is copied into a string first, because setenv may invalidate the pointer that
    // getenv returned.
    if (const char* old = std::getenv("HOME")) old_ = old;
    ::setenv("HOME", home.c_str(), 1);
  }
  ~HomeIs() {
    // A HOME that was not set is removed again, which differs from setting it to an empty string.
    if (old_) {
      ::setenv("HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

 private:
  std::optional<std::string> old_;
};

// An earlier site below `out`: pages, copies and links as a run names them.
void EarlierSite(const std::string& out) {
  // WriteAll comes before the links because a symbolic link can only be made in a folder that
  // exists.
  WriteAll(out + "/output.css", "css");
  WriteAll(out + "/Start_" + kH1 + ".html", "page");
  fs::create_symlink("./Start_" + kH1 + ".html", out + "/Start.html");
  // This older page has no link pointing at it, so it must be recognised by the 40 digits in its
  // name.
  WriteAll(out + "/docs/a_" + kH1 + ".html", "old page");
  WriteAll(out + "/docs/a_" + kH2 + ".html", "page");
  fs::create_symlink("./a_" + kH2 + ".html", out + "/docs/a.html");
  WriteAll(out + "/img/logo_" + kH256 + ".png", "png");
  // A copy without an extension ends in the hash itself.
  WriteAll(out + "/LICENSE_" + kH1, "text");
  fs::create_directories(out + "/cut/short");  // a run that failed before writing there
}

TEST(OutFolderTest, EmptyOptionsAreRefused) {
  EXPECT_TRUE(CheckPaths("content", "./public"));
  auto path = CheckPaths("", "./public");
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().text(), "refusing to remove: empty --path value");
  auto out = CheckPaths("content", "");
  ASSERT_FALSE(out);
  // Just the start of this message is fixed here, while the one for --path is compared in full.
  EXPECT_TRUE(out.error().text().starts_with("refusing to remove: empty --out value"));
}

TEST(OutFolderTest, PathsEndingInDot) {
  // What counts is a last path component of exactly ".". "a/." has one; "a." is an ordinary name,
  // ".." is the parent folder, and in "public/./" a slash follows the dot.
  const std::pair<const char*, bool> cases[] = {
      {".", true},     {"./", false}, {"a/.", true},       {"/.", true},       {"..", false},
      {"a/..", false}, {"a.", false}, {"./public", false}, {"public/.", true}, {"public/./", false},
  };
  for (const auto& [out, dot] : cases) EXPECT_EQ(EndsWithDot(out), dot) << out;
}

TEST(OutFolderTest, RefusesWhatWouldTakeTheContentAlong) {
  TempDir dir;
  InFolder here(dir.path());
  // HOME is the test folder, so "~/site/wiki" in the cases below means the same folder as
  // "site/wiki".
  HomeIs home(dir.path());
  WriteAll("site/wiki/page.md", "keep");
  fs::create_directories("site/wiki/.git/objects");
  WriteAll("other/notes.txt", "mine");
  // Links to a parent of the content, the content itself, the root, an earlier site and a missing
  // folder show which refusal wins when the path is a link.
  fs::create_directory_symlink("site", "alias");
  fs::create_directory_symlink("site/wiki", "wikilink");
  fs::create_directory_symlink("/", "rootlink");
  fs::create_directory_symlink("earlier", "sitelink");
  fs::create_directory_symlink("nothing-there", "dangling");
  // A working copy whose ".git" file names a data folder elsewhere, whose
  // "commondir" names yet another.
  WriteAll("wt/.git", "gitdir: ../store/wt.git\n");
  // Relative names chain: "../store/wt.git" is taken from wt, and this line from store/wt.git,
  // which ends at common/main.git. Removing either store or common would therefore damage the
  // repository of wt.
  WriteAll("store/wt.git/commondir", "../../common/main.git\n");
  fs::create_directories("common/main.git/objects");
  WriteAll("./file.txt", "text");
  // A named pipe is neither a regular file nor a folder, and opening one can block, so it has to
  // be judged by its type.
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  EarlierSite("earlier");
  // One page with a proper name stands beside a foreign file a level deeper, so the check has to
  // descend into subfolders before it can decide.
  WriteAll("mixed/a_" + kH1 + ".html", "page");
  WriteAll("mixed/docs/notes.txt", "mine");
  fs::create_directories("empty");
  // The short suffix "abc" is no 40-digit hash. Here the link a.txt pointing at a_abc.txt marks
  // the copy as written by a run; the same name in "lonely" has no such link and counts as
  // foreign.
  WriteAll("nogit/a_abc.txt", "copy");
  fs::create_symlink("./a_abc.txt", "nogit/a.txt");
  WriteAll("lonely/a_abc.txt", "my own file");
  WriteAll("planted/a_" + kH1 + ".html", "page");
  // The name looks like a page, but the entry is a link to the content folder. A matching name
  // alone must not be enough to accept it.
  fs::create_directory_symlink("../site/wiki", "planted/b_" + kH1 + ".html");

  // The absolute form of the test folder checks that paths are compared by the place they lead to,
  // not by their spelling.
  const std::string cwd = fs::current_path().string();
  const std::string advice = "; remove it yourself or choose another --out";
  struct Case {
    std::string path;
    std::string out;
    std::string error;  // empty: removable
  };
  // Several cases fix which reason is reported first. "rootlink" and "alias" are symbolic links,
  // yet the root and the content folder are named before the link is. "site/wik" shares its first
  // letters with "site/wiki" but is a different, missing folder, so comparing strings by prefix
  // would refuse it wrongly. A trailing "/." excuses a folder that holds the content ("site/."),
  // but not the content folder itself ("site/wiki/.") or the root ("/.").
  const Case cases[] = {
      {"site/wiki", "/", "refusing to remove /: it is the filesystem root"},
      {"site/wiki", "/..", "refusing to remove /..: it is the filesystem root"},
      {"site/wiki", "//", "refusing to remove //: it is the filesystem root"},
      {"site/wiki", "/.", "refusing to remove /.: it is the filesystem root"},
      {"site/wiki", "/proc/self/root", "refusing to remove /proc/self/root: it is the filesystem root"},
      {"site/wiki", "/proc/self/root/", "refusing to remove /proc/self/root/: it is the filesystem root"},
      {"site/wiki", "rootlink", "refusing to remove rootlink: it is the filesystem root"},
      {"site/wiki", "site/wiki", "refusing to remove site/wiki: it is the content folder site/wiki"},
      {"./site/wiki/", "site//wiki", "refusing to remove site//wiki: it is the content folder ./site/wiki/"},
      {"site/wiki", cwd + "/site/wiki/",
       "refusing to remove " + cwd + "/site/wiki/: it is the content folder site/wiki"},
      {"~/site/wiki", cwd + "/site/wiki",
       "refusing to remove " + cwd + "/site/wiki: it is the content folder ~/site/wiki"},
      {"site/wiki", "wikilink", "refusing to remove wikilink: it is the content folder site/wiki"},
      {"site/wiki", "wikilink/", "refusing to remove wikilink/: it is the content folder site/wiki"},
      {"site/wiki", "site/wiki/.", "refusing to remove site/wiki/.: it is the content folder site/wiki"},
      {"site/wiki", "site", "refusing to remove site: it holds the content folder site/wiki"},
      {"site/wiki", "..", "refusing to remove ..: it holds the content folder site/wiki"},
      {"site/wiki", "other/../site", "refusing to remove other/../site: it holds the content folder site/wiki"},
      {"wikilink", "site", "refusing to remove site: it holds the content folder wikilink"},
      {"site/wiki", "alias/", "refusing to remove alias/: it holds the content folder site/wiki"},
      {"other/new/wiki", "other", "refusing to remove other: it holds the content folder other/new/wiki"},
      {"site/wiki", "site/wiki/.git",
       "refusing to remove site/wiki/.git: it is the git folder site/wiki/.git of the content folder site/wiki"},
      {"site/wiki", "site/wiki/.git/objects",
       "refusing to remove site/wiki/.git/objects: it lies inside the git folder site/wiki/.git of the content folder "
       "site/wiki"},
      {"site/wiki", "site/wiki/.git/new/",
       "refusing to remove site/wiki/.git/new/: it lies inside the git folder site/wiki/.git of the content folder "
       "site/wiki"},
      {"wt", "store", "refusing to remove store: it holds the git folder wt/../store/wt.git of the content folder wt"},
      {"wt", "common",
       "refusing to remove common: it holds the git folder wt/../store/wt.git/../../common/main.git of the content "
       "folder wt"},
      {"site/wiki", "alias", "refusing to remove alias: it holds the content folder site/wiki"},
      {"site/wiki", "sitelink", "refusing to remove sitelink: it is a symbolic link" + advice},
      {"site/wiki", "dangling", "refusing to remove dangling: it is a symbolic link" + advice},
      {"site/wiki", "file.txt", "refusing to remove file.txt: it is not a folder" + advice},
      {"site/wiki", "fifo", "refusing to remove fifo: it is not a folder" + advice},
      {"site/wiki", "other", "refusing to remove other: it holds notes.txt, which this program did not write" + advice},
      {"site/wiki", "mixed",
       "refusing to remove mixed: it holds docs/notes.txt, which this program did not write" + advice},
      {"site", "site/wiki/.git/..",
       "refusing to remove site/wiki/.git/..: it lies inside the content folder site and holds page.md, which this "
       "program did not write" +
           advice},
      {"site/wiki", "lonely",
       "refusing to remove lonely: it holds a_abc.txt, which this program did not write" + advice},
      {"site/wiki", "planted",
       "refusing to remove planted: it holds b_" + kH1 + ".html, which this program did not write" + advice},
      {"site/wiki", "earlier", ""},
      {"site/wiki", "earlier/", ""},
      {"site/wiki", "./earlier/../earlier", ""},
      {"site/wiki", "empty", ""},
      {"site/wiki", "nogit", ""},
      {"site/wiki", "missing", ""},
      {"site/wiki", "site/wiki/public", ""},
      {"site/wiki", "site/wik", ""},
      // Never emptied, so a folder holding the content may be written into.
      {"site/wiki", "site/.", ""},
  };
  for (const Case& c : cases) {
    auto ok = CheckRemovable(c.path, c.out);
    if (c.error.empty()) {
      // The streamed text is evaluated just when the check fails, so error() is not called on a
      // success.
      EXPECT_TRUE(ok) << c.path << " " << c.out << ": " << ok.error().text();
    } else {
      // An ASSERT is used because the next line reads the error, which exists only on failure.
      ASSERT_FALSE(ok) << c.path << " " << c.out << " should fail with " << c.error;
      EXPECT_EQ(ok.error().text(), c.error);
    }
  }
  // CheckRemovable judges and must not delete, so the content is still there after the whole
  // table.
  EXPECT_EQ(ReadAll("site/wiki/page.md"), "keep");
}

TEST(OutFolderTest, ResetRemovesAnEarlierSiteAndNothingElse) {
  TempDir dir;
  InFolder here(dir.path());
  WriteAll("content/page.md", "keep");
  EarlierSite("public");
  ASSERT_TRUE(ResetOutFolder("content", "public"));
  // symlink_status looks at the entry itself, so a dangling link left at this path would be
  // noticed too. Named directly, the output folder goes along with its contents.
  EXPECT_FALSE(fs::exists(fs::symlink_status("public")));
  EXPECT_EQ(ReadAll("content/page.md"), "keep");

  // Through a link with a trailing slash: the target is emptied, the link and
  // the target folder stay.
  EarlierSite("elsewhere");
  fs::create_directory_symlink("elsewhere", "publink");
  // The slash makes the path lead through the link to the folder behind it. Without it the path is
  // the link itself, which the table above shows being refused.
  ASSERT_TRUE(ResetOutFolder("content", "publink/"));
  EXPECT_TRUE(fs::is_symlink("publink"));
  EXPECT_TRUE(fs::is_directory("elsewhere"));
  EXPECT_TRUE(fs::is_empty("elsewhere"));

  // "." and paths ending in "/." stay as they are.
  WriteAll("public/file.txt", "old");
  // file.txt would be foreign to a run, yet the call succeeds because a path ending in "/." is not
  // emptied at all.
  ASSERT_TRUE(ResetOutFolder("content", "public/."));
  EXPECT_EQ(ReadAll("public/file.txt"), "old");

  // Nothing there: nothing to do.
  EXPECT_TRUE(ResetOutFolder("content", "missing"));

  // Refused: nothing is removed, not even what a run wrote.
  EarlierSite("mixed");
  WriteAll("mixed/docs/mine.txt", "mine");
  // The foreign file lies deep in the tree. The checks below prove that the whole tree is judged
  // before the first removal, as a page next to that file and output.css at the top both survive.
  EXPECT_FALSE(ResetOutFolder("content", "mixed"));
  EXPECT_EQ(ReadAll("mixed/docs/mine.txt"), "mine");
  EXPECT_EQ(ReadAll("mixed/docs/a_" + kH2 + ".html"), "page");
  EXPECT_TRUE(fs::exists("mixed/output.css"));
  EXPECT_FALSE(ResetOutFolder("content", "content"));
  EXPECT_EQ(ReadAll("content/page.md"), "keep");
}

TEST(OutFolderTest, AFailedRemovalEndsTheReset) {
  // Root is needed both to give files to another user and to become that user in the child.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir dir;
  // The child runs as a different user and needs search permission on this folder to enter it.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string out = dir / "public";
  EarlierSite(out);
  // Everything belongs to the user who runs, except one folder it may not change.
  for (const auto& e : fs::recursive_directory_iterator(out)) ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::lchown(out.c_str(), 65534, 65534), 0);
  // Deleting an entry needs write permission on its folder, not on the entry. With docs owned by
  // root, the child owns the files in it and still cannot remove them.
  ASSERT_EQ(::lchown((out + "/docs").c_str(), 0, 0), 0);

  int pipefd[2];
  // The child is a separate process, so its result has to travel back as text through a pipe.
  ASSERT_EQ(::pipe(pipefd), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child leaves through _exit in all branches, so it runs no destructors, such as that of the
  // TempDir it shares with the parent, and no exit handlers.
  if (pid == 0) {
    ::close(pipefd[0]);
    // The order is needed: once setuid has given up root, setgroups and setgid would be refused.
    // Exit code 2 reports a failed setup.
    if (::chdir(dir.path().c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
        ::setuid(65534) != 0) {
      ::_exit(2);
    }
    auto ok = ResetOutFolder("content", "public");
    // An unexpected success is sent as a word of its own, so it shows up in the text comparison
    // below.
    const std::string text = ok ? "success" : ok.error().text();
    const bool sent = ::write(pipefd[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(sent ? 0 : 3);
  }
  ::close(pipefd[1]);
  std::string text;
  char buf[512];
  // The loop ends at end of file, which arrives only when no write end is open. The parent has
  // therefore closed its own copy before reading.
  for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(pipefd[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A nonzero code means that the child never got to the reset (2) or could not send its text (3),
  // so the text would prove nothing.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // a.html has to be the first entry tried in docs, ahead of the a_ pages. In byte order "." sorts
  // before "_".
  EXPECT_EQ(text, "remove public/docs/a.html: permission denied");
  // The link and the page it points at are both still there, so the failed removal stopped the
  // work in this folder.
  EXPECT_TRUE(fs::is_symlink(out + "/docs/a.html"));
  EXPECT_EQ(ReadAll(out + "/docs/a_" + kH2 + ".html"), "page");
}

}  // namespace
}  // namespace quillbook::run
