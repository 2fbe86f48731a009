// The checks made before a run writes into the output folder, and the
// folder's descriptor, lock and record that the run takes over.
#include "run/out_folder.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "site/output_tree.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::run {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Puts folders, links, files and a FIFO into a temporary folder and asks OpenOutFolder which of
// them a run may take over, comparing the refusals word for word. CheckPaths and EndsWithDot are
// tried on strings alone. The other tests use relative paths, so they declare TempDir first and
// InFolder second: the working folder must change before anything is written and be restored
// before the temporary folder's object is destroyed. A granted folder carries an open descriptor;
// where nothing exists, that stays empty until MakeOutFolder creates the folder.
const std::string kH1(40, 'a');
// Differs from kH1 at the same length of 40, so one page can have two versions side by side.
const std::string kH2 = "0123456789abcdef0123456789abcdef01234567";
const std::string kH256(64, 'f');

// Runs the test body with `dir` as the working folder, then goes back.
class InFolder {
 public:
  // The member is initialised before the body runs, so old_ holds the folder from before the
  // change.
  explicit InFolder(const std::string& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// Sets HOME for the test body, then puts the old value back.
class HomeIs {
 public:
  explicit HomeIs(const std::string& home) {
    // The value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("HOME")) old_ = old;
    ::setenv("HOME", home.c_str(), 1);
  }
  ~HomeIs() {
    // An empty optional means HOME was not set at all, which differs from set to "", so it is
    // unset again.
    if (old_) {
      ::setenv("HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

 private:
  std::optional<std::string> old_;
};

// An earlier site below `out` as a run writes it, with its record.
void EarlierSite(const std::string& out) {
  // The folder must exist first, since open with O_DIRECTORY does not create it.
  fs::create_directories(out);
  auto tree = site::OutputTree::Open(::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), out, {});
  // A failed ASSERT here leaves this helper but not the test that called it, and it compiles only
  // because the helper returns void.
  ASSERT_TRUE(tree);
  // With folder "" the full path gets a double slash, as in "earlier//output.css", which still
  // names the same file.
  auto at = [&](const std::string& folder, const std::string& name) {
    return site::OutputPath{folder, name, out + "/" + folder + "/" + name};
  };
  ASSERT_TRUE(tree->WriteFile(at("", "output.css"), "css", 0644));
  ASSERT_TRUE(tree->WriteFile(at("docs", "a_" + kH1 + ".html"), "page", 0644));
  ASSERT_TRUE(tree->Symlink("./a_" + kH1 + ".html", at("docs", "a.html")));
  // Finish follows the last write, so the record can cover the stylesheet, the page and its link.
  ASSERT_TRUE(tree->Finish());
}

// A site as runs wrote it before they kept a record: pages, copies and links by their names alone.
void SiteWithoutRecord(const std::string& out) {
  WriteAll(out + "/output.css", "css");
  WriteAll(out + "/Start_" + kH1 + ".html", "page");
  // A relative link target counts from the folder holding the link, hence "./" and not `out`.
  fs::create_symlink("./Start_" + kH1 + ".html", out + "/Start.html");
  WriteAll(out + "/docs/a_" + kH1 + ".html", "old page");
  // A second version of page a; the link below points to this one, leaving the kH1 file as the old
  // page.
  WriteAll(out + "/docs/a_" + kH2 + ".html", "page");
  fs::create_symlink("./a_" + kH2 + ".html", out + "/docs/a.html");
  WriteAll(out + "/img/logo_" + kH256 + ".png", "png");
  // No extension follows the hash. This is the name the refusal of "before" reports, and in byte
  // order it sorts ahead of everything else in that folder.
  WriteAll(out + "/LICENSE_" + kH1, "text");
  fs::create_directories(out + "/cut/short");  // a run that failed before writing there
}

TEST(OutFolderTest, EmptyOptionsAreRefused) {
  // The control case: the same values pass when neither is empty, so the refusals below come from
  // the emptiness.
  EXPECT_TRUE(CheckPaths("content", "./public"));
  auto path = CheckPaths("", "./public");
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().text(), "refusing to remove: empty --path value");
  auto out = CheckPaths("content", "");
  ASSERT_FALSE(out);
  // Just the start is compared, so the message may go on with further advice.
  EXPECT_TRUE(out.error().text().starts_with("refusing to remove: empty --out value"));
}

TEST(OutFolderTest, PathsEndingInDot) {
  // True when the last path component is exactly ".". A trailing slash makes "./" false, and "a."
  // is false because the dot belongs to a name.
  const std::pair<const char*, bool> cases[] = {
      {".", true},     {"./", false}, {"a/.", true},       {"/.", true},       {"..", false},
      {"a/..", false}, {"a.", false}, {"./public", false}, {"public/.", true}, {"public/./", false},
  };
  for (const auto& [out, dot] : cases) EXPECT_EQ(EndsWithDot(out), dot) << out;
}

TEST(OutFolderTest, RefusesWhatWouldTakeTheContentAlong) {
  TempDir dir;
  InFolder here(dir.path());
  HomeIs home(dir.path());
  WriteAll("site/wiki/page.md", "keep");
  fs::create_directories("site/wiki/.git/objects");
  WriteAll("other/notes.txt", "mine");
  fs::create_directory_symlink("site", "alias");
  fs::create_directory_symlink("site/wiki", "wikilink");
  fs::create_directory_symlink("/", "rootlink");
  // "earlier" does not exist yet; a link's target is not checked when the link is made.
  fs::create_directory_symlink("earlier", "sitelink");
  fs::create_directory_symlink("nothing-there", "dangling");
  // A working copy whose ".git" file names a data folder elsewhere, whose
  // "commondir" names yet another.
  WriteAll("wt/.git", "gitdir: ../store/wt.git\n");
  // Relative to its own folder, store/wt.git, this path leads to common/main.git. The .git file's
  // path likewise counts from wt, so wt has two git folders to protect.
  WriteAll("store/wt.git/commondir", "../../common/main.git\n");
  fs::create_directories("common/main.git/objects");
  WriteAll("./file.txt", "text");
  // Opening a FIFO for reading normally blocks until a writer appears, so a check that simply
  // opened the path would hang here.
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  EarlierSite("earlier");
  SiteWithoutRecord("before");
  WriteAll("web/index.html", "<p>a web project</p>");
  WriteAll("web/search.js", "");
  fs::create_directories("empty");
  WriteAll("damaged/.quillbook-record", "quillbook record 1\nf nonsense\n");
  fs::create_directories("recordlink");
  fs::create_symlink("../earlier/.quillbook-record", "recordlink/.quillbook-record");

  // Read after the change of folder, so the absolute rows name the same folders as the relative
  // ones. HOME points there too, which lets "~/site/wiki" match.
  const std::string cwd = fs::current_path().string();
  // Ends the refusals about what the folder is or contains. Refusals about the root, the content
  // folder or a git folder come without it.
  const std::string advice = "; remove it yourself or choose another --out";
  struct Case {
    std::string path;
    std::string out;
    std::string error;  // empty: removable
  };
  // The rows also fix which reason wins: "alias" is a link, but is refused for holding the
  // content, while "sitelink" is refused as a link. "site/wik" must pass, which a plain text
  // prefix test against "site/wiki" would get wrong. A final "." permits "site/.", yet "/." and
  // "site/wiki/." stay refused.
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
      {"site/wiki", "web", "refusing to remove web: it holds index.html, which this program did not write" + advice},
      {"site/wiki", "before",
       "refusing to remove before: it holds LICENSE_" + kH1 + ", which this program did not write" + advice},
      {"site", "site/wiki/.git/..",
       "refusing to remove site/wiki/.git/..: it lies inside the content folder site and holds .git, which this "
       "program did not write" +
           advice},
      {"site/wiki", "damaged",
       "refusing to remove damaged: its record .quillbook-record is damaged at line 2" + advice},
      {"site/wiki", "recordlink",
       "refusing to remove recordlink: its record .quillbook-record is a symbolic link" + advice},
      {"site/wiki", "earlier", ""},
      {"site/wiki", "earlier/", ""},
      {"site/wiki", "./earlier/../earlier", ""},
      {"site/wiki", "empty", ""},
      {"site/wiki", "missing", ""},
      {"site/wiki", "site/wiki/public", ""},
      {"site/wiki", "site/wik", ""},
      // Written into as it is, so a folder holding the content may be written into.
      {"site/wiki", "site/.", ""},
      {"site/wiki", "other/.", ""},
  };
  for (const Case& c : cases) {
    // The result lives for one round, so its lock is gone before the next. Three rows open
    // "earlier" under different spellings and would otherwise block each other.
    auto ok = OpenOutFolder(ContentFolder::Of(c.path), c.out);
    if (c.error.empty()) {
      // The streamed text is evaluated on failure alone, so error() is not called on a success.
      EXPECT_TRUE(ok) << c.path << " " << c.out << ": " << ok.error().text();
    } else {
      // ASSERT ends the test here because the next line reads an error that a success would not
      // have.
      ASSERT_FALSE(ok) << c.path << " " << c.out << " should fail with " << c.error;
      EXPECT_EQ(ok.error().text(), c.error);
    }
  }
  // After all the rows the content is unchanged, whichever way its folder was named.
  EXPECT_EQ(ReadAll("site/wiki/page.md"), "keep");
}

// What the run takes over: the folder open and locked, with its record.
TEST(OutFolderTest, TakesOverAFolderWithARecordOrNothingInIt) {
  TempDir dir;
  InFolder here(dir.path());
  WriteAll("content/page.md", "keep");
  EarlierSite("public");
  {
    auto folder = OpenOutFolder(ContentFolder::Of("content"), "public");
    ASSERT_TRUE(folder) << folder.error().text();
    // A descriptor is present because the folder already existed.
    EXPECT_TRUE(folder->fd);
    EXPECT_TRUE(folder->record.found);
    EXPECT_EQ(folder->record.entries.size(), 4u);  // docs, its page and link, output.css
    // One run at a time: the lock goes with the descriptor.
    auto second = OpenOutFolder(ContentFolder::Of("content"), "public");
    // Both opens happen in one process, so a lock held per process would let the second through;
    // it has to belong to the open descriptor.
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text(), "another run is writing public");
    EXPECT_EQ(ReadAll("public/output.css"), "css") << "nothing is removed before the run writes";
  }
  // The block above has ended and released the first lock. This temporary result drops its own
  // lock at the end of the statement.
  EXPECT_TRUE(OpenOutFolder(ContentFolder::Of("content"), "public"));

  // A path ending in "." is written into beside what it holds.
  WriteAll("mine/file.txt", "old");
  auto dot = OpenOutFolder(ContentFolder::Of("content"), "mine/.");
  ASSERT_TRUE(dot);
  // A foreign file without a record is accepted here because of the final "."; plain "other" is
  // refused for that in the table above.
  EXPECT_FALSE(dot->record.found);
  EXPECT_EQ(ReadAll("mine/file.txt"), "old");

  // Nothing there: made on demand, then locked like any other.
  auto missing = OpenOutFolder(ContentFolder::Of("content"), "new/site");
  ASSERT_TRUE(missing);
  // The empty descriptor is how the caller learns that the folder still has to be made.
  EXPECT_FALSE(missing->fd);
  // Not even the parent exists, so opening leaves no trace if the run stops before writing.
  EXPECT_FALSE(fs::exists("new"));
  // Creates both levels, new and new/site, and fills in the descriptor of the object passed to it.
  auto made = MakeOutFolder(*missing, "new/site");
  ASSERT_TRUE(made);
  EXPECT_EQ(*made, 0);
  EXPECT_TRUE(missing->fd);
  EXPECT_TRUE(fs::is_directory("new/site"));
  // `missing` is still in scope and holds the lock, so a folder just made is refused to a second
  // run too.
  auto locked = OpenOutFolder(ContentFolder::Of("content"), "new/site");
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().text(), "another run is writing new/site");
}

// Between the checks and the making, someone else makes the folder (in a
// shared sticky folder such as /tmp): it is refused, never written into.
TEST(OutFolderTest, AFolderSomeoneElseMadeMeanwhileIsRefused) {
  // Giving a folder to another user with chown needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
  TempDir dir;
  InFolder here(dir.path());
  // World-writable with the sticky bit, the mode /tmp usually has.
  ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
  auto folder = OpenOutFolder(ContentFolder::Of("content"), "public");
  ASSERT_TRUE(folder);
  // Nothing was there at check time, so the result records no folder; what appears from here on
  // went unchecked.
  ASSERT_FALSE(folder->fd);
  fs::create_directories("public");
  // Any owner other than the running root user would do.
  ASSERT_EQ(::chown("public", 65534, 65534), 0);
  auto made = MakeOutFolder(*folder, "public");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().text(),
            "refusing to remove public: it belongs to another user; remove it yourself or choose another --out");
  // Works because the folder is empty; fs::remove does not delete a filled one.
  fs::remove("public");
  // The link points to a folder owned by root, the user running this test, so an owner check that
  // followed it would find nothing wrong. The link itself must be noticed.
  fs::create_directory_symlink("/", "public");
  auto linked = MakeOutFolder(*folder, "public");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().text(),
            "refusing to remove public: it is a symbolic link; remove it yourself or choose another --out");
}

}  // namespace
}  // namespace quillbook::run
