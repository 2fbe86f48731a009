// The folder reader on real folders: order, names, placeholder fields, links,
// special files, and the texts of its failures.
#include "source/folder_reader.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/temp_dir.hpp"

namespace quillbook {
namespace {

using testing::TempDir;
using testing::WriteAll;
namespace fs = std::filesystem;

// Keeps the order of the list, so comparing the result with a vector checks the reader's order as
// well as its names.
std::vector<std::string> Names(const std::vector<File>& files) {
  std::vector<std::string> out;
  for (const File& f : files) out.push_back(f.Name);
  return out;
}

// Records a failure without stopping the test and then returns an empty list, because a fatal
// assertion cannot be used in a function that returns a value. Callers assert on the names before
// they index into the result.
std::vector<File> ReadOk(const std::string& path, std::vector<Note>* warnings = nullptr) {
  auto files = ListFilesFromHDD(path, [&](const Note& n) {
    // Without a `warnings` vector the notes are dropped, so tests that pass none make no claim
    // about warnings.
    if (warnings) warnings->push_back(n);
  });
  EXPECT_TRUE(files.has_value()) << (files ? "" : files.error().text());
  return files ? std::move(*files) : std::vector<File>();
}

// Compares the whole text, path included, and checks that a folder failure is not marked as a
// repository failure. The fatal assertion leaves this helper, not the calling test, so a loop over
// cases goes on.
void ExpectFailure(const std::string& path, const std::string& text) {
  auto files = ListFilesFromHDD(path);
  ASSERT_FALSE(files.has_value()) << path;
  EXPECT_EQ(files.error().text(), text);
  EXPECT_FALSE(files.error().Is(ErrCantReadGitRepro));
}

// The content folder is a child of the temporary folder, which leaves room beside it for files
// that lie outside the content but still go away with the test.
class FolderReaderTest : public ::testing::Test {
 protected:
  std::string Content() const { return tmp_.path() + "/content"; }
  // Names such as "b/a/z" are passed without making their folders first, so this relies on
  // WriteAll to create them.
  void Write(const std::string& name, const std::string& bytes = "x") const { WriteAll(Content() + "/" + name, bytes); }
  // The target is stored as given: a relative one is resolved from the folder that holds the link,
  // not from the working directory.
  void Link(const std::string& target, const std::string& name) const {
    fs::create_symlink(target, Content() + "/" + name);
  }
  // The folder has to exist even for tests that write nothing into it.
  void SetUp() override { fs::create_directories(Content()); }
  TempDir tmp_;
};

TEST_F(FolderReaderTest, WalksDepthFirstInByteOrder) {
  // Written out of order, so creation order cannot pass for sorting. Entries are compared folder
  // by folder: "b" sorts before "b.md", so b/a/z and b/c.md precede b.md, while whole paths would
  // compare the other way ('.' is 0x2e, '/' is 0x2f). A space (0x20) puts "a b.md" before "a.md",
  // capitals precede small letters, and the first UTF-8 byte of "é" lies above ASCII.
  for (const char* name : {"b.md", "a.md", "b/c.md", "B", "b/a/z", "a b.md", "é.md", "Z/y.md"}) Write(name);
  EXPECT_EQ(Names(ReadOk(Content())),
            (std::vector<std::string>{"B", "Z/y.md", "a b.md", "a.md", "b/a/z", "b/c.md", "b.md", "é.md"}));
}

TEST_F(FolderReaderTest, NamesDoNotDependOnHowTheFolderIsSpelled) {
  Write("a/b/c.md");
  Write("top.md");
  const std::vector<std::string> want = {"a/b/c.md", "top.md"};
  EXPECT_EQ(Names(ReadOk(Content())), want);
  EXPECT_EQ(Names(ReadOk(Content() + "/")), want);
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end for the tests that run later.
  const std::string cwd = fs::current_path();
  fs::current_path(tmp_.path());
  EXPECT_EQ(Names(ReadOk("content")), want);
  EXPECT_EQ(Names(ReadOk("./content")), want);
  EXPECT_EQ(Names(ReadOk("./content/")), want);
  fs::current_path(cwd);
}

TEST_F(FolderReaderTest, EveryFileGetsOnePlaceholderVersionWithItsBytes) {
  Write("a.md", "# A\n");
  Write("empty.md", "");
  // The explicit length keeps the zero byte: built from the literal alone, the string would end
  // after "k=" with 2 bytes instead of 4.
  Write(".env", std::string("k=\0v", 4));
  const auto files = ReadOk(Content());
  ASSERT_EQ(Names(files), (std::vector<std::string>{".env", "a.md", "empty.md"}));
  const std::vector<std::string> bytes = {std::string("k=\0v", 4), "# A\n", ""};
  // Starts below zero so that a first reading of 0 passes too.
  std::int64_t lastMonotonic = -1;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const File& f = files[i];
    EXPECT_FALSE(f.Deleted);
    // Fatal, because the next line takes element 0.
    ASSERT_EQ(f.Versions.size(), 1u);
    const Version& v = f.Versions[0];
    EXPECT_EQ(v.Author.Name, "HDD");
    EXPECT_EQ(v.Message, "test");
    EXPECT_EQ(v.Hash, "abc");
    EXPECT_EQ(v.content(), bytes[i]);
    // Load gives either an error or a handle to the bytes, hence the two dereferences below: one
    // for the result, one for the handle.
    auto loaded = v.Load();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(**loaded, bytes[i]);
    ASSERT_TRUE(v.Date.monotonic.has_value());
    EXPECT_GE(*v.Date.monotonic, lastMonotonic);  // taken file by file, in walking order
    lastMonotonic = *v.Date.monotonic;
    EXPECT_FALSE(v.Date.zone.empty());
  }
}

TEST_F(FolderReaderTest, EmptyFolderGivesNoFiles) {
  auto files = ListFilesFromHDD(Content());
  ASSERT_TRUE(files.has_value());
  EXPECT_TRUE(files->empty());
}

// Covers a .git folder at the root, a .git file in a sub-folder and a .git folder further down.
// The match is on the full name, since .gitignore is still listed. The folder deep/er holds
// nothing else and so leaves no record at all.
TEST_F(FolderReaderTest, RepositoryDataIsNeverContent) {
  Write(".git/HEAD", "ref: refs/heads/main\n");
  Write(".git/objects/ab/cdef", "zlib");
  Write("sub/.git", "gitdir: ../../elsewhere\n");
  Write("sub/page.md");
  Write("deep/er/.git/config");
  Write(".gitignore");
  EXPECT_EQ(Names(ReadOk(Content())), (std::vector<std::string>{".gitignore", "sub/page.md"}));
}

TEST_F(FolderReaderTest, SpecialFilesArePassedOver) {
  Write("a.md");
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a reader
  // that opened it could hang the test. The link below checks that the target's type counts as
  // well.
  ASSERT_EQ(mkfifo((Content() + "/fifo").c_str(), 0600), 0);
  Link("fifo", "link-to-fifo");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = Content() + "/sock";
  // The address holds the path in a small fixed array, so a long temporary path must stop the test
  // before the copy. The strict comparison leaves at least one zero byte after the path, because
  // `addr` starts zeroed.
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(Names(ReadOk(Content())), (std::vector<std::string>{"a.md"}));
  close(sock);
}

TEST_F(FolderReaderTest, LinksInsideAreReadThroughTheirTargets) {
  Write("docs/target.md", "target bytes");
  Link("docs/target.md", "link.md");
  fs::create_directories(Content() + "/sub");
  // Resolved from sub, so the ".." leads back to the content folder and the target still lies
  // inside it.
  fs::create_symlink("../docs/target.md", Content() + "/sub/up.md");
  const auto files = ReadOk(Content());
  // A link is listed under its own name and place, beside its target, and carries the target's
  // bytes.
  ASSERT_EQ(Names(files), (std::vector<std::string>{"docs/target.md", "link.md", "sub/up.md"}));
  EXPECT_EQ(files[1].Versions[0].content(), "target bytes");
  EXPECT_EQ(files[2].Versions[0].content(), "target bytes");
}

// "message file=name" for each warning, in order.
std::vector<std::string> Lines(const std::vector<Note>& notes) {
  std::vector<std::string> out;
  for (const Note& n : notes) {
    std::string line = n.message;
    // Appends the fields in their stored order, so an extra or renamed field changes the line and
    // fails the comparison.
    for (const auto& [k, v] : n.fields) line += " " + k + "=" + v;
    out.push_back(line);
  }
  return out;
}

// Where the target lies is decided before what it is: outside-folder leads to a folder yet gets
// the "outside" text, while the links to folders inside get "link to folder". The warnings come in
// walking order, so pages.abs precedes pages.en.
TEST_F(FolderReaderTest, LinksOutsideAndLinksToFoldersAreSkippedWithAWarning) {
  WriteAll(tmp_.path() + "/secret", "do not publish");
  fs::create_directories(tmp_.path() + "/elsewhere");
  Write("a.md");
  Write("pages/p.md", "page");
  Link(tmp_.path() + "/secret", "abs.md");
  Link("../secret", "rel.md");
  Link("/", "root-of-everything");
  Link("pages", "pages.en");                // a folder inside
  Link(Content() + "/pages", "pages.abs");  // the same, absolute
  // Following this one would lead back into the same folder without end.
  Link(".", "self");                        // the content folder itself
  Link(tmp_.path() + "/elsewhere", "outside-folder");
  std::vector<Note> warnings;
  const auto files = ReadOk(Content(), &warnings);
  EXPECT_EQ(Names(files), (std::vector<std::string>{"a.md", "pages/p.md"}));
  EXPECT_EQ(Lines(warnings), (std::vector<std::string>{
                                 "Skip link outside content folder file=abs.md",
                                 "Skip link outside content folder file=outside-folder",
                                 "Skip link to folder file=pages.abs",
                                 "Skip link to folder file=pages.en",
                                 "Skip link outside content folder file=rel.md",
                                 "Skip link outside content folder file=root-of-everything",
                                 "Skip link to folder file=self",
                             }));
}

TEST_F(FolderReaderTest, FailuresNameTheOperationAndThePath) {
  struct Case {
    std::string title;
    std::function<void()> make;
    std::string text;  // with <C> for the content folder
  };
  const std::vector<Case> cases = {
      {"broken link", [&] { Link("missing.md", "broken.md"); }, "open <C>/broken.md: no such file or directory"},
      {"broken absolute link", [&] { Link(Content() + "/missing.md", "broken.md"); },
       "open <C>/broken.md: no such file or directory"},
      {"link loop",
       [&] {
         // The two links name each other, so neither can be opened. The error names loop1 because
         // it comes first in walking order.
         Link("loop2", "loop1");
         Link("loop1", "loop2");
       },
       "open <C>/loop1: too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    // Starts each case from an empty folder, so a link left by the case before cannot cause the
    // failure.
    fs::remove_all(Content());
    fs::create_directories(Content());
    c.make();
    std::string want = c.text;
    // The 3 is the length of "<C>". Each text in this table has the mark; without one, find would
    // return npos and replace would throw.
    want.replace(want.find("<C>"), 3, Content());
    ExpectFailure(Content(), want);
  }
}

// The paths are passed without a final slash, yet the texts show one: the reader looks at the root
// with a slash added. This makes a plain file fail as "not a directory" and lets a link to a
// folder be followed.
TEST_F(FolderReaderTest, RootFailures) {
  ExpectFailure(tmp_.path() + "/missing", "lstat " + tmp_.path() + "/missing/: no such file or directory");
  WriteAll(tmp_.path() + "/plain", "x");
  ExpectFailure(tmp_.path() + "/plain", "lstat " + tmp_.path() + "/plain/: not a directory");
}

TEST_F(FolderReaderTest, RootThatIsALinkIsFollowed) {
  Write("a.md", "a");
  fs::create_symlink(Content(), tmp_.path() + "/alias");
  EXPECT_EQ(Names(ReadOk(tmp_.path() + "/alias")), (std::vector<std::string>{"a.md"}));
  // Lies beside the content folder, not in it, so it must not show up in the list below.
  fs::create_symlink("content/a.md", tmp_.path() + "/inside-alias.md");
  // Names its target by the real path while the root is given as the alias. It counts as inside
  // only if both are compared after links are resolved, not as text.
  fs::create_symlink(tmp_.path() + "/content/a.md", Content() + "/abs-inside.md");
  EXPECT_EQ(Names(ReadOk(tmp_.path() + "/alias")), (std::vector<std::string>{"a.md", "abs-inside.md"}));
}

TEST_F(FolderReaderTest, PermissionFailures) {
  // Root can open files whatever their mode, so the expected failures would not happen.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Write("a.md");
  Write("locked/b.md");
  fs::permissions(Content() + "/locked", fs::perms::none);
  ExpectFailure(Content(), "open " + Content() + "/locked: permission denied");
  // Restored before the second check so that the failure can come from a.md, and so that the
  // folder can be emptied afterwards.
  fs::permissions(Content() + "/locked", fs::perms::owner_all);
  fs::permissions(Content() + "/a.md", fs::perms::none);
  // An unreadable file fails the listing itself, although its bytes are loaded later.
  ExpectFailure(Content(), "open " + Content() + "/a.md: permission denied");
}

// The versions read their files when asked: the file listed, with the bytes
// it had, or an error; never another file put in its place.
TEST_F(FolderReaderTest, AVersionReadsTheListedFileOrFails) {
  struct Case {
    std::string title;
    std::function<void()> change;  // between listing and reading
    std::string want;              // the bytes, or the error with <C> for the content folder
    bool fails;
  };
  const std::string secret = tmp_.path() + "/secret";
  const std::string replaced = "read <C>/sub/a.md: replaced since the content folder was listed";
  const std::string changed = "read <C>/sub/a.md: changed since the content folder was listed";
  // Builds the newcomer under another name and renames it over a.md. Both exist for a moment, so
  // they have different inode numbers; removing the old file first could let the new one reuse its
  // number and look like the listed file.
  auto replaceWith = [&](const std::function<void(const std::string&)>& make) {
    const std::string tmp = Content() + "/sub/.new";
    make(tmp);
    fs::rename(tmp, Content() + "/sub/a.md");
  };
  const std::vector<Case> cases = {
      {"unchanged", [] {}, "listed", false},
      {"removed", [&] { fs::remove(Content() + "/sub/a.md"); }, "open <C>/sub/a.md: no such file or directory", true},
      {"replaced by another file", [&] { replaceWith([](const std::string& p) { WriteAll(p, "listed"); }); }, replaced,
       true},
      {"replaced by a link outside", [&] { replaceWith([&](const std::string& p) { fs::create_symlink(secret, p); }); },
       replaced, true},
      {"replaced by a link inside",
       [&] { replaceWith([&](const std::string& p) { fs::create_symlink("../other.md", p); }); }, replaced, true},
      {"its folder replaced by a link",
       [&] {
         // The link leads to the very same file with the same bytes, yet the read is refused: a
         // folder on the way that has become a link is enough.
         fs::rename(Content() + "/sub", Content() + "/moved");
         fs::create_symlink("moved", Content() + "/sub");
       },
       replaced, true},
      {"its folder replaced by a link outside",
       [&] {
         fs::remove_all(Content() + "/sub");
         fs::create_directories(tmp_.path() + "/out");
         WriteAll(tmp_.path() + "/out/a.md", "SECRET");
         fs::create_symlink(tmp_.path() + "/out", Content() + "/sub");
       },
       replaced, true},
      {"grown", [&] { WriteAll(Content() + "/sub/a.md", "listed and more"); }, changed, true},
      {"shrunk", [&] { WriteAll(Content() + "/sub/a.md", "list"); }, changed, true},
      {"rewritten at its length",
       [&] {
         // Six letters like "listed", so the size cannot give the change away.
         WriteAll(Content() + "/sub/a.md", "LISTED");
         // Leaves the access time alone and sets the modification time to a fixed moment in 2001.
         // Without it, a rewrite soon after the listing could carry the same timestamp on a coarse
         // clock.
         const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, (Content() + "/sub/a.md").c_str(), times, 0), 0);
       },
       changed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    fs::remove_all(Content());
    // This folder lies outside the content folder, so the line above does not remove it.
    fs::remove_all(tmp_.path() + "/out");
    WriteAll(secret, "SECRET");
    Write("sub/a.md", "listed");
    Write("other.md", "listed");
    const auto files = ReadOk(Content());
    // Fixes the positions: index 1 is sub/a.md in the checks below.
    ASSERT_EQ(Names(files), (std::vector<std::string>{"other.md", "sub/a.md"}));
    c.change();
    const auto bytes = files[1].Versions[0].Load();
    std::string want = c.want;
    // The "unchanged" case expects plain bytes without the mark, hence the test for npos.
    if (const auto at = want.find("<C>"); at != std::string::npos) want.replace(at, 3, Content());
    if (c.fails) {
      ASSERT_FALSE(bytes.has_value()) << **bytes;
      EXPECT_EQ(bytes.error().text(), want);
    } else {
      ASSERT_TRUE(bytes.has_value()) << bytes.error().text();
      EXPECT_EQ(**bytes, want);
    }
    // The size is the one seen at listing, 6 for "listed", even when the file has since grown,
    // shrunk or gone.
    EXPECT_EQ(files[1].Versions[0].blob->Size(), std::optional<std::size_t>(6));
  }
}

// A link reads the file it led to when listed, whatever it points at later.
TEST_F(FolderReaderTest, ALinkReadsTheTargetItWasListedWith) {
  Write("docs/target.md", "target bytes");
  Write("docs/else.md", "else bytes");
  Link("docs/target.md", "link.md");
  const auto files = ReadOk(Content());
  ASSERT_EQ(Names(files), (std::vector<std::string>{"docs/else.md", "docs/target.md", "link.md"}));
  // The link is made anew with another target, while both targets stay as they were. Following the
  // link again would therefore read "else bytes".
  fs::remove(Content() + "/link.md");
  Link("docs/else.md", "link.md");
  EXPECT_EQ(files[2].Versions[0].content(), "target bytes");
  // The records keep the folder open: they read it after it was renamed too.
  fs::rename(Content(), tmp_.path() + "/renamed");
  EXPECT_EQ(files[0].Versions[0].content(), "else bytes");
}

TEST_F(FolderReaderTest, TwoReadsGiveTheSameRecords) {
  Write("a.md", "1");
  Write("b/c.md", "2");
  const auto first = ReadOk(Content());
  const auto second = ReadOk(Content());
  // Equal names also mean equal counts, so one index serves both lists below. The dates are left
  // out because they are taken anew at each reading.
  ASSERT_EQ(Names(first), Names(second));
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(first[i].Versions[0].content(), second[i].Versions[0].content());
}

}  // namespace
}  // namespace quillbook
