// The history reader on real repositories made by the git command line, and
// against the literal reference reader on generated repositories: every record
// must be identical, field by field and byte by byte.
#include "source/git_reader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "support/git_repo.hpp"
#include "support/temp_dir.hpp"
#include "literal_reader.hpp"

namespace quillbook {
namespace {

using testing::GitRepo;
using testing::Sh;
using testing::TempDir;
using testing::TreeEntry;
namespace fs = std::filesystem;

/// What one version is checked for: the commit that made it and its bytes.
struct Seen {
  std::string hash;
  std::string content;
  bool operator==(const Seen&) const = default;
  // Lets a failed comparison show readable values; the content goes through gtest's printer, which
  // quotes it and escapes unprintable bytes.
  friend std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << s.hash << ":" << ::testing::PrintToString(s.content);
  }
};

// The pointer leads into `files` and is valid as long as that vector is alive and unchanged. It is
// null for an unknown name, so tests that dereference it at once depend on the record being there.
const File* Find(const std::vector<File>& files, std::string_view name) {
  for (const File& f : files) {
    if (f.Name == name) return &f;
  }
  return nullptr;
}

// A version that cannot be loaded becomes its error text in angle brackets, so the comparison
// shows the cause as a mismatch and the remaining versions are still checked.
std::vector<Seen> Versions(const File& f) {
  std::vector<Seen> out;
  for (const Version& v : f.Versions) {
    auto bytes = v.Load();
    out.push_back({v.Hash, bytes ? **bytes : "<" + bytes.error().text() + ">"});
  }
  return out;
}

std::vector<std::string> Names(const std::vector<File>& files) {
  std::vector<std::string> out;
  for (const File& f : files) out.push_back(f.Name);
  return out;
}

// Returns an empty list after recording a failure. Tests that then use .at(0) get an exception
// instead of reading past the end.
std::vector<File> ReadOk(const std::string& path) {
  auto files = ListFilesFromGitRepro(path);
  EXPECT_TRUE(files.has_value()) << (files ? "" : files.error().text());
  return files ? std::move(*files) : std::vector<File>();
}

// ---- histories: each commit is a set of changes; the expectation names the
// commits (by index) whose versions each path must have.

/// One path's expected record.
struct Expect {
  std::string name;
  bool deleted;
  std::vector<std::pair<int, std::string>> versions;  ///< commit index, content
};

/// One history and what the reader must make of it.
struct HistoryCase {
  std::string title;
  // A path with a value is written, one with nullopt is deleted, and an empty map makes a commit
  // without changes.
  std::vector<std::map<std::string, std::optional<std::string>>> commits;
  std::vector<Expect> expected;  ///< every record, sorted by name
};

class HistoryTest : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryTest, GivesOneVersionPerChangeOfContent) {
  const HistoryCase& c = GetParam();
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < c.commits.size(); ++i) {
    // ids[i] belongs to commits[i], which is what lets the expectations name commits by index. The
    // times are one second apart, in the order of the commits.
    ids.push_back(repo.CommitChanges(c.commits[i], "commit " + std::to_string(i), 1700000000 + static_cast<long>(i)));
  }
  const auto files = ReadOk(repo.dir());
  std::vector<std::string> names;
  for (const Expect& e : c.expected) names.push_back(e.name);
  // An exact match, so a surplus record fails too and Find below cannot return null.
  ASSERT_EQ(Names(files), names);
  for (const Expect& e : c.expected) {
    const File* f = Find(files, e.name);
    EXPECT_EQ(f->Deleted, e.deleted) << e.name;
    std::vector<Seen> want;
    for (const auto& [index, content] : e.versions) want.push_back({ids[index], content});
    EXPECT_EQ(Versions(*f), want) << e.name;
  }
}

const std::optional<std::string> kGone;

// A return to older content counts when it differs from the parent ("revert" has three versions),
// but a file re-added with its last recorded content gets no new one ("readd_same"). A file that
// is empty from its first commit gets no version until it has content: always.md has no record and
// e.md starts at commit 1, though becoming empty again at commit 2 counts. A rename is a deletion
// plus a new file. The binary strings carry explicit lengths because they contain zero bytes.
INSTANTIATE_TEST_SUITE_P(
    Histories, HistoryTest,
    ::testing::Values(
        HistoryCase{"linear",
                    {{{"a.md", "one"}}, {{"a.md", "two"}}, {{"a.md", kGone}, {"keep", "k"}}},
                    {{"a.md", true, {{0, "one"}, {1, "two"}}}, {"keep", false, {{2, "k"}}}}},
        HistoryCase{"revert",
                    {{{"a.md", "one"}}, {{"a.md", "two"}}, {{"a.md", "one"}}},
                    {{"a.md", false, {{0, "one"}, {1, "two"}, {2, "one"}}}}},
        HistoryCase{"readd_same",
                    {{{"a.md", "one"}, {"x", "x"}}, {{"a.md", kGone}}, {{"a.md", "one"}}},
                    {{"a.md", false, {{0, "one"}}}, {"x", false, {{0, "x"}}}}},
        HistoryCase{"readd_other",
                    {{{"a.md", "one"}, {"x", "x"}}, {{"a.md", kGone}}, {{"a.md", "new"}}},
                    {{"a.md", false, {{0, "one"}, {2, "new"}}}, {"x", false, {{0, "x"}}}}},
        HistoryCase{"empty_files",
                    {{{"e.md", ""}, {"always.md", ""}}, {{"e.md", "now"}}, {{"e.md", ""}}, {{"e.md", "x"}}},
                    {{"e.md", false, {{1, "now"}, {2, ""}, {3, "x"}}}}},
        HistoryCase{"empty_after_delete",
                    {{{"e.md", "one"}}, {{"e.md", ""}}, {{"e.md", kGone}, {"x", "x"}}, {{"e.md", ""}}},
                    {{"e.md", false, {{0, "one"}, {1, ""}}}, {"x", false, {{2, "x"}}}}},
        HistoryCase{"rename",
                    {{{"a.md", "same"}}, {{"a.md", kGone}, {"b.md", "same"}}},
                    {{"a.md", true, {{0, "same"}}}, {"b.md", false, {{1, "same"}}}}},
        HistoryCase{"nothing_changes", {{{"a.md", "one"}}, {}, {{"a.md", "one"}}}, {{"a.md", false, {{0, "one"}}}}},
        HistoryCase{"nested",
                    {{{"d/e/f.md", "1"}, {"d/g.md", "1"}, {"top.md", "t"}},
                     {{"d/e/f.md", "2"}},
                     {{"d/e/f.md", kGone}, {"d/e2/f.md", "2"}}},
                    {{"d/e/f.md", true, {{0, "1"}, {1, "2"}}},
                     {"d/e2/f.md", false, {{2, "2"}}},
                     {"d/g.md", false, {{0, "1"}}},
                     {"top.md", false, {{0, "t"}}}}},
        HistoryCase{
            "binary_bytes",
            {{{"img.png", std::string("\x89PNG\0\r\n\x1a\0\xff", 10)}}, {{"img.png", std::string("\0", 1)}}},
            {{"img.png", false, {{0, std::string("\x89PNG\0\r\n\x1a\0\xff", 10)}, {1, std::string("\0", 1)}}}}}),
    [](const auto& info) { return info.param.title; });

TEST(GitReader, VersionsOfOneCommitShareItsFields) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  repo.CommitChanges({{"a.md", "a"}}, "first", 1600000000);
  // Changes one file and adds another, so the last versions of both must carry the same commit
  // fields. The message has no final line break; the one expected below is added when the commit
  // is made.
  const std::string id = repo.CommitChanges({{"a.md", "a2"}, {"b/c.md", "c"}}, "both\n\nbody line", 1700000123);
  const auto files = ReadOk(repo.dir());
  const Version a = Find(files, "a.md")->GetLastVersion();
  const Version c = Find(files, "b/c.md")->GetLastVersion();
  for (const Version* v : {&a, &c}) {
    EXPECT_EQ(v->Hash, id);
    EXPECT_EQ(v->Author.Name, "A U Thor");
    EXPECT_EQ(v->Message, "both\n\nbody line\n");
    EXPECT_EQ(v->Date.seconds, 1700000123);
    EXPECT_EQ(v->Date.offset, 0);
    // An offset read from the commit leaves the zone name empty, even for +0000.
    EXPECT_EQ(v->Date.zone, "");
  }
  EXPECT_EQ(id.size(), 40u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// A deleted file carries the date of the commit that removed it: removed
// itself, with its folder, by a rename, or (removed twice) by the later one.
TEST(GitReader, DeletedFileKnowsWhenItWasRemoved) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  repo.CommitChanges({{"a.md", "a"}, {"d/x.md", "x"}, {"d/e/y.md", "y"}, {"r.md", "r"}, {"live.md", "l"}}, "add",
                     1700000000);
  // This first removal is undone by the next commit, so a.md must end with the date of its second
  // one, 1700000400.
  repo.CommitChanges({{"a.md", kGone}}, "drop a", 1700000100);
  repo.CommitChanges({{"a.md", "again"}, {"live.md", "l2"}}, "back", 1700000200);
  // Takes the last files out of d and d/e, so both folders vanish from the tree and their files
  // have to be found through the folder's removal.
  repo.CommitChanges({{"d/x.md", kGone}, {"d/e/y.md", kGone}}, "drop d", 1700000300);
  // The bytes of r.md reappear as moved.md, but a record follows the path: r.md counts as deleted
  // here and moved.md as new.
  repo.CommitChanges({{"a.md", kGone}, {"r.md", kGone}, {"moved.md", "r"}}, "drop a, move r", 1700000400);
  const auto files = ReadOk(repo.dir());
  const std::map<std::string, std::optional<std::int64_t>> want = {
      {"a.md", 1700000400},      {"d/e/y.md", 1700000300},   {"d/x.md", 1700000300},
      {"live.md", std::nullopt}, {"moved.md", std::nullopt}, {"r.md", 1700000400}};
  ASSERT_EQ(files.size(), want.size());
  for (const File& f : files) {
    SCOPED_TRACE(f.Name);
    // An unexpected name makes at() throw. Together with the equal sizes this shows that the two
    // sets of names are the same.
    const auto expected = want.at(f.Name);
    EXPECT_EQ(f.Deleted, expected.has_value());
    ASSERT_EQ(f.DeletedAt.has_value(), expected.has_value());
    if (expected) {
      EXPECT_EQ(f.DeletedAt->seconds, *expected);
    }
  }
}

TEST(GitReader, AuthorTimeKeepsItsOffset) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  repo.Write("a.md", "a");
  // 1700000000 is 22:13:20 UTC; minus one hour and thirty minutes gives the 20:43:20 expected in
  // the text. The sign covers the minutes too, so the offset is -5400 seconds, not -3600 + 1800.
  repo.Commit("west", {"A U Thor", "1700000000 -0130"});
  const auto files = ReadOk(repo.dir());
  const Timestamp d = files.at(0).Versions.at(0).Date;
  EXPECT_EQ(d.seconds, 1700000000);
  EXPECT_EQ(d.offset, -(3600 + 1800));
  EXPECT_EQ(d.zone, "");
  EXPECT_EQ(d.Text(), "2023-11-14 20:43:20 -0130 -0130");
}

// From the merge M the walk takes first parents first, giving M, A, R, B, and the order is then
// reversed to B, R, A, M. So x.md gets "two" from B, then "one" from R, which has no parent, and
// "two" again from M, whose first parent A still has "one". M leaves y.md as A had it, so that
// file keeps one version.
TEST(GitReader, MergeOrderIsDepthFirstFirstParentReversed) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  const std::string r = repo.CommitChanges({{"x.md", "one"}}, "R");
  repo.Sh("git branch side");
  const std::string a = repo.CommitChanges({{"y.md", "y"}}, "A");
  repo.Sh("git checkout -q side");
  const std::string b = repo.CommitChanges({{"x.md", "two"}}, "B");
  repo.Sh("git checkout -q main");
  repo.Sh("git merge -q --no-ff -m M side");
  const std::string m = repo.Sh("git rev-parse HEAD");
  // Makes sure that A is the merge's first parent, on which the expected order rests.
  ASSERT_EQ(repo.Sh("git rev-parse HEAD^1"), a);
  const auto files = ReadOk(repo.dir());
  EXPECT_EQ(Versions(*Find(files, "x.md")), (std::vector<Seen>{{b, "two"}, {r, "one"}, {m, "two"}}));
  EXPECT_EQ(Versions(*Find(files, "y.md")), (std::vector<Seen>{{a, "y"}}));
}

// A commit on a side branch that changed another file gives the file no
// version, though the side branch is visited before the commit that added it.
TEST(GitReader, OnlyCommitsThatChangedAPathGiveItVersions) {
  // When S is visited no version of README.md has been recorded yet, so comparing with the last
  // recorded content alone would credit S with "a". S has to be compared with its own parent R.
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  const std::string r = repo.CommitChanges({{"README.md", "a"}, {"README-zh.md", "z0"}}, "R");
  repo.Sh("git branch side");
  // Gives main a commit of its own, so that the merge's first parent A still has the old
  // README-zh.md.
  const std::string a = repo.CommitChanges({{"README.md", "b"}}, "A");
  repo.Sh("git checkout -q side");
  const std::string s = repo.CommitChanges({{"README-zh.md", "z1"}}, "Fix typo in README-zh.md");
  repo.Sh("git checkout -q main");
  repo.Sh("git merge -q --no-ff -m M side");
  const std::string m = repo.Sh("git rev-parse HEAD");
  const auto files = ReadOk(repo.dir());
  // Visited S, R, A, M: S leaves README.md as R made it.
  EXPECT_EQ(Versions(*Find(files, "README.md")), (std::vector<Seen>{{r, "a"}, {a, "b"}}));
  // The merge changes README-zh.md against its first parent A.
  EXPECT_EQ(Versions(*Find(files, "README-zh.md")), (std::vector<Seen>{{s, "z1"}, {r, "z0"}, {m, "z1"}}));
}

// Two side branches make the same change; the one visited second changed the
// path against its own parent, so it gets a version although its content
// equals the one recorded last.
TEST(GitReader, AChangeEqualToTheLastRecordedContentIsAVersion) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  const std::string r = repo.CommitChanges({{"x.md", "one"}}, "R");
  repo.Sh("git branch t");
  repo.Sh("git branch s");
  // Leaves x.md alone; it makes main differ from both side branches before they are merged.
  repo.CommitChanges({{"y.md", "y"}}, "A");
  repo.Sh("git checkout -q t");
  const std::string t = repo.CommitChanges({{"x.md", "two"}}, "T");
  repo.Sh("git checkout -q s");
  const std::string s = repo.CommitChanges({{"x.md", "two"}}, "S");
  repo.Sh("git checkout -q main");
  repo.Sh("git merge -q --no-ff -m M1 t");
  const std::string m1 = repo.Sh("git rev-parse HEAD");
  // By now M1 has already brought "two" to main. The second merge therefore changes nothing
  // against its first parent and gets no version, which is why its id is not kept.
  repo.Sh("git merge -q --no-ff -m M2 s");
  const auto files = ReadOk(repo.dir());
  // Visited S, T, R, A, M1, M2.
  EXPECT_EQ(Versions(*Find(files, "x.md")), (std::vector<Seen>{{s, "two"}, {t, "two"}, {r, "one"}, {m1, "two"}}));
}

TEST(GitReader, SymbolicLinkGivesItsTargetAndSubmodulesAreSkipped) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  repo.Write("target.md", "t");
  // Git stores a symbolic link as a blob holding the target's path. The history reader gives that
  // text, "target.md", and not the "t" of the file it points to.
  fs::create_symlink("target.md", repo.dir() + "/link.md");
  repo.Commit("link");
  const std::string commit = repo.Sh("git rev-parse HEAD");
  // Puts a submodule entry straight into the index, with the repository's own commit as its id, so
  // no second repository is needed.
  repo.Sh("git update-index --add --cacheinfo 160000," + commit + ",sub");
  repo.Sh("git commit -q -m submodule");
  // Confirms that the entry really is in the commit, so its absence from the records means it was
  // skipped.
  ASSERT_NE(repo.Sh("git ls-tree HEAD").find("160000 commit"), std::string::npos);
  const auto files = ReadOk(repo.dir());
  EXPECT_EQ(Names(files), (std::vector<std::string>{"link.md", "target.md"}));
  EXPECT_EQ(Versions(*Find(files, "link.md")).at(0).content, "target.md");
}

TEST(GitReader, BadEntryNamesArePassedOverWithEverythingBelow) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  const std::string blob = repo.Blob("secret");
  const std::string good = repo.Blob("good");
  // The same tree stands under the bad names and under "sub". Its file showing up once, as
  // sub/f.md, proves that the entry's name decides and not what lies below it.
  const std::string inner = repo.Tree({{"100644", "f.md", blob}});
  // Covers empty names, the dot names and names containing a slash, as files and as folders. The
  // tree is written directly because git's usual commands refuse such paths.
  const std::string root = repo.Tree({{"40000", "", inner},
                                      {"100644", "", blob},
                                      {"40000", ".", inner},
                                      {"40000", "..", inner},
                                      {"100644", "..", blob},
                                      {"100644", "a/b.md", blob},
                                      {"40000", "d/e", inner},
                                      {"100644", "ok.md", good},
                                      {"40000", "sub", inner}});
  const std::string commit = repo.Sh("git commit-tree " + root + " -m crafted");
  repo.Sh("git update-ref refs/heads/main " + commit);
  const auto files = ReadOk(repo.dir());
  EXPECT_EQ(Names(files), (std::vector<std::string>{"ok.md", "sub/f.md"}));
}

TEST(GitReader, MessagesAreKeptByteForByte) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  const std::string blob = repo.Blob("x");
  const std::string tree = repo.Tree({{"100644", "a.md", blob}});
  struct Case {
    // Written exactly as given, so a case can leave out or damage header lines that git would fill
    // in.
    std::string raw;   // the commit's bytes after "tree <id>\n"
    std::string name;  // expected Author.Name
    std::string message;
    long long seconds;
    std::string zone;
  };
  // Outer spaces of the name go and inner ones stay. Without angle brackets both name and time are
  // lost and the zero time in UTC stands in; a time without an offset keeps its seconds and takes
  // UTC. The message begins after the first blank line: of the four line breaks in "Who", one ends
  // the header and one is the blank line, so two remain. Bytes in a declared encoding are not
  // converted, and a commit that ends with its headers has an empty message.
  const std::vector<Case> cases = {
      {"author  Spaced  Name  <a@b> 1700000000 +0200\ncommitter c <c> 1 +0000\n\none line\n", "Spaced  Name",
       "one line\n", 1700000000, ""},
      {"author No Brackets 1700000000 +0000\n\nmsg", "", "msg", Timestamp::kZeroSeconds, "UTC"},
      {"author Who <w@x> 1700000000\n\n\n\nleading blank lines", "Who", "\n\nleading blank lines", 1700000000, "UTC"},
      {"committer only <c> 5 +0000\n\nno author\n", "", "no author\n", Timestamp::kZeroSeconds, "UTC"},
      {"author Enc <e> 42 +0100\nencoding ISO-8859-1\n\ncaf\xe9\n", "Enc", "caf\xe9\n", 42, ""},
      {"author Bare <b> 7 +0000\n", "Bare", "", 7, ""},
  };
  for (const Case& c : cases) {
    const std::string commit = repo.RawCommit("tree " + tree + "\n" + c.raw);
    // Each crafted commit has no parent, so moving the branch to it replaces the whole history,
    // and one file with one version is left.
    repo.Sh("git update-ref refs/heads/main " + commit);
    const auto files = ReadOk(repo.dir());
    ASSERT_EQ(files.size(), 1u) << c.raw;
    const Version& v = files[0].Versions.at(0);
    EXPECT_EQ(v.Author.Name, c.name) << c.raw;
    EXPECT_EQ(v.Message, c.message) << c.raw;
    EXPECT_EQ(v.Date.seconds, c.seconds) << c.raw;
    EXPECT_EQ(v.Date.zone, c.zone) << c.raw;
    EXPECT_EQ(v.Hash, commit);
  }
}

TEST(GitReader, DetachedHeadIsReadFromItsCommit) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  const std::string first = repo.CommitChanges({{"a.md", "one"}}, "1");
  repo.CommitChanges({{"a.md", "two"}, {"b.md", "b"}}, "2");
  // The branch main still names the second commit. Neither b.md nor the content "two" may appear,
  // since the walk starts from what HEAD names.
  repo.Sh("git checkout -q --detach " + first);
  const auto files = ReadOk(repo.dir());
  EXPECT_EQ(Names(files), std::vector<std::string>{"a.md"});
  EXPECT_EQ(Versions(files.at(0)), (std::vector<Seen>{{first, "one"}}));
}

// ---- where the repository is

/// A repository with two commits; every layout below must read as it does.
class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    repo_.emplace(tmp_.path() + "/repo");
    repo_->CommitChanges({{"a.md", "one"}, {"sub/b.md", "b"}}, "1");
    repo_->CommitChanges({{"a.md", "two"}}, "2");
    const auto files = ReadOk(repo_->dir());
    ASSERT_EQ(files.size(), 2u);
    // Kept as values: the records load their bytes from a store that a test may move.
    names_ = Names(files);
    for (const File& f : files) versions_.push_back(Versions(f));
  }
  // Compares names and their order first, then commit ids and contents, with what SetUp read from
  // the plain repository.
  void ExpectSameRecords(const std::string& path) {
    const auto files = ReadOk(path);
    ASSERT_EQ(Names(files), names_) << path;
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(Versions(files[i]), versions_[i]) << path;
  }
  // Needs the .git folder to have been moved away, since the file takes its name.
  void WriteGitFile(const std::string& text) { testing::WriteAll(repo_->dir() + "/.git", text); }
  TempDir tmp_;
  // Optional because the repository can be built only once the path of the temporary folder is
  // known; SetUp fills it. Declared after `tmp_`, it is destroyed before it.
  std::optional<GitRepo> repo_;
  std::vector<std::string> names_;
  std::vector<std::vector<Seen>> versions_;
};

TEST_F(LayoutTest, BareCloneReadsTheSame) {
  Sh(tmp_.path(), "git clone -q --bare repo bare.git");
  ExpectSameRecords(tmp_.path() + "/bare.git");
}

TEST_F(LayoutTest, SharedCloneReadsObjectsThroughAlternates) {
  Sh(tmp_.path(), "git clone -q --shared repo shared");
  // A shared clone copies no objects and names the original's store in this file. The check makes
  // sure that the read below really depends on it.
  ASSERT_TRUE(fs::exists(tmp_.path() + "/shared/.git/objects/info/alternates"));
  ExpectSameRecords(tmp_.path() + "/shared");
}

TEST_F(LayoutTest, PackedReferencesAreRead) {
  repo_->Sh("git pack-refs --all --prune");
  repo_->Sh("git gc -q");
  // With the loose reference gone, the branch can be found only in the packed list.
  ASSERT_FALSE(fs::exists(repo_->dir() + "/.git/refs/heads/main"));
  ExpectSameRecords(repo_->dir());
}

TEST_F(LayoutTest, GitFileWithRelativeAndAbsoluteGitdir) {
  fs::rename(repo_->dir() + "/.git", tmp_.path() + "/data");
  // A relative path counts from the folder that holds the .git file: repo/../data is the folder
  // just moved.
  WriteGitFile("gitdir: ../data\n");
  ExpectSameRecords(repo_->dir());
  // Extra spaces around the path and any further lines are to be ignored.
  WriteGitFile("gitdir:   " + tmp_.path() + "/data  \nsecond line\n");
  ExpectSameRecords(repo_->dir());
}

TEST_F(LayoutTest, RelativePaths) {
  // The working directory is shared by the whole process and is put back after the two reads.
  const std::string cwd = fs::current_path();
  fs::current_path(tmp_.path());
  ExpectSameRecords("repo");
  ExpectSameRecords("./repo/");
  fs::current_path(cwd);
}

void WriteGitFileAt(const std::string& dir, const std::string& text) { testing::WriteAll(dir + "/.git", text); }

// ---- failures

/// A reader failure: its text and whether it wraps ErrCantReadGitRepro.
void ExpectFailure(const std::string& path, const std::string& text, bool prefixed) {
  auto files = ListFilesFromGitRepro(path);
  ASSERT_FALSE(files.has_value()) << path;
  EXPECT_EQ(files.error().text(), text) << path;
  // Checks the kind of error besides its text, because callers can ask with Is() whether the
  // repository itself could not be read.
  EXPECT_EQ(files.error().Is(ErrCantReadGitRepro), prefixed) << path;
}

TEST(GitReaderFailure, NotARepository) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  repo.CommitChanges({{"sub/a.md", "a"}}, "1");
  fs::create_directories(tmp.path() + "/empty");
  testing::WriteAll(tmp.path() + "/plain", "x");
  // A sub-folder of a working tree is refused too: the reader does not search upwards for the
  // repository as the git command does. Nor is a folder inside the repository's data accepted as
  // one.
  for (const std::string& p : {tmp.path() + "/empty", tmp.path() + "/missing", repo.dir() + "/sub",
                               tmp.path() + "/plain", repo.dir() + "/.git/objects"}) {
    ExpectFailure(p, "Cant read git repro: repository does not exist", true);
  }
}

TEST(GitReaderFailure, GitFileWithoutPrefix) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  repo.CommitChanges({{"a.md", "a"}}, "1");
  fs::rename(repo.dir() + "/.git", tmp.path() + "/data");
  // The prefix includes a space after the colon. Without it the file is refused although ../data
  // is a good repository; the two spaces in the expected text are the prefix's own and the
  // sentence's.
  WriteGitFileAt(repo.dir(), "gitdir:../data\n");
  ExpectFailure(repo.dir(), "Cant read git repro: .git file has no gitdir:  prefix", true);
  WriteGitFileAt(repo.dir(), "");
  ExpectFailure(repo.dir(), "Cant read git repro: .git file has no gitdir:  prefix", true);
  // Here the prefix is right and the folder is missing, so the failure is that of a path without a
  // repository.
  WriteGitFileAt(repo.dir(), "gitdir: ../nowhere\n");
  ExpectFailure(repo.dir(), "Cant read git repro: repository does not exist", true);
}

TEST(GitReaderForms, LinkedWorktreeReadsItsOwnHeadThroughTheCommonFolder) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  repo.CommitChanges({{"a.md", "a"}}, "1");
  repo.Sh("git worktree add -q -b side ../wt");
  // This file leads from the worktree's private folder to the shared one, where objects and
  // branches are kept. The check makes sure that the layout under test was created.
  ASSERT_TRUE(fs::exists(repo.dir() + "/.git/worktrees/wt/commondir"));
  // Commits on the branch side from within the worktree, so the two working copies now have
  // different HEADs.
  Sh(tmp.path() + "/wt", "printf b > b.md && git add b.md && git commit -q -m 2");
  repo.Sh("git pack-refs --all");  // the branch is then found only in the common packed list
  const auto wt = ReadOk(tmp.path() + "/wt");
  ASSERT_EQ(wt.size(), 2u);
  EXPECT_EQ(wt[1].Name, "b.md");
  const auto main = ReadOk(repo.dir());
  ASSERT_EQ(main.size(), 1u);  // the main working copy still reads its own HEAD
  EXPECT_EQ(main[0].Name, "a.md");
}

// A leading "~" is the run's to expand: to the reader it is a plain name.
TEST(GitReaderFailure, TildeIsAPlainName) {
  TempDir tmp;
  const std::string cwd = fs::current_path();
  fs::current_path(tmp.path());
  // Creates a folder whose name really is "~" in the working directory, so the read below succeeds
  // only if the path is taken literally.
  GitRepo repo(tmp.path() + "/~/repo");
  repo.CommitChanges({{"a.md", "a"}}, "1");
  EXPECT_EQ(ReadOk("~/repo").size(), 1u);
  // A name of this form would stand for a user's home if it were expanded. It has to fail like any
  // other missing folder, not as an unknown user.
  ExpectFailure("~qb-no-such-user-4711/repo", "Cant read git repro: repository does not exist", true);
  fs::current_path(cwd);
}

TEST(GitReaderFailure, EmptyRepository) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  // HEAD names a branch here, but the branch has no commit yet, so it is the lookup of that
  // reference that fails.
  ExpectFailure(repo.dir(), "Cant read git repro: reference not found", true);
}

TEST(GitReaderFailure, SymbolicReferenceChains) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  const std::string id = repo.CommitChanges({{"a.md", "a"}}, "1");
  // HEAD -> refs/s/1 -> ... -> refs/s/N -> id: N symbolic steps.
  auto chain = [&](int n) {
    // HEAD itself is the first symbolic step. With n = 3 the files are HEAD -> 1, 1 -> 2 and 2 ->
    // 3, and the id stands in 3.
    testing::WriteAll(repo.dir() + "/.git/HEAD", "ref: refs/s/1\n");
    for (int k = 1; k < n; ++k) {
      testing::WriteAll(repo.dir() + "/.git/refs/s/" + std::to_string(k),
                        "ref: refs/s/" + std::to_string(k + 1) + "\n");
    }
    testing::WriteAll(repo.dir() + "/.git/refs/s/" + std::to_string(n), id + "\n");
  };
  chain(1024);
  EXPECT_EQ(ReadOk(repo.dir()).size(), 1u);
  // One step beyond the limit. The file refs/s/1024, which held the id, is rewritten as one more
  // symbolic step.
  chain(1025);
  ExpectFailure(repo.dir(), "Cant read git repro: max. recursion level reached", true);
  // A reference to itself has no end, and the same limit stops it.
  testing::WriteAll(repo.dir() + "/.git/HEAD", "ref: HEAD\n");
  ExpectFailure(repo.dir(), "Cant read git repro: max. recursion level reached", true);
  testing::WriteAll(repo.dir() + "/.git/HEAD", "ref: refs/heads/nothing\n");
  ExpectFailure(repo.dir(), "Cant read git repro: reference not found", true);
  // A name that climbs out of the repository's folder gets the same answer as a reference that is
  // missing.
  testing::WriteAll(repo.dir() + "/.git/HEAD", "ref: ../../../../../../../etc/hostname\n");
  ExpectFailure(repo.dir(), "Cant read git repro: reference not found", true);
}

TEST(GitReaderFailure, MissingHeadCommit) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  repo.CommitChanges({{"a.md", "one"}}, "1");
  // Forty hex digits form a valid id, so the reference resolves and the failure comes from looking
  // up the object.
  testing::WriteAll(repo.dir() + "/.git/refs/heads/main", std::string(40, '7') + "\n");
  ExpectFailure(repo.dir(), "Cant read git repro: object not found", true);
}

TEST(GitReaderFailure, UndecodableCommitsArePrefixed) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  const std::string first = repo.CommitChanges({{"a.md", "one"}}, "1");
  // A real tree, so that each crafted commit has just the one fault it is meant to show.
  const std::string tree = repo.Sh("git rev-parse HEAD^{tree}");
  struct Case {
    std::string object;  // what refs/heads/main names
    std::string cause;   // the text after the prefix
  };
  const std::string noTree = repo.RawCommit("author A <a> 1 +0000\n\nno tree\n");
  const std::string badParent = repo.RawCommit("tree " + tree + "\nparent 12345\n\nx\n");
  // This commit is sound but its parent is not. The failure must therefore name the parent, which
  // shows that the whole history is parsed and not just its tip.
  const std::string badChild = repo.RawCommit("tree " + tree + "\nparent " + noTree + "\n\nx\n");
  const std::vector<Case> cases = {
      {noTree, "failed to parse commit " + noTree + ": missing tree"},
      {badParent, "failed to parse commit " + badParent + ": malformed parent"},
      {badChild, "failed to parse commit " + noTree + ": missing tree"},
      {tree, "object " + tree + " is not a commit"},
  };
  for (const Case& c : cases) {
    testing::WriteAll(repo.dir() + "/.git/refs/heads/main", c.object + "\n");  // git would refuse to point at them
    ExpectFailure(repo.dir(), "Cant read git repro: " + c.cause, true);
  }
  // A damaged object file: libgit2's description, still prefixed.
  testing::WriteAll(repo.dir() + "/.git/refs/heads/main", first + "\n");
  const std::string path = repo.ObjectPath(first);
  // Git makes its object files read-only, so the owner needs write permission before the file can
  // be overwritten.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
  testing::WriteAll(path, "not zlib data");
  // Checked by hand because the words after the prefix are the library's own; the test fixes only
  // the prefix, and that the text is not the one for a missing object.
  auto files = ListFilesFromGitRepro(repo.dir());
  ASSERT_FALSE(files.has_value());
  EXPECT_TRUE(files.error().Is(ErrCantReadGitRepro));
  EXPECT_TRUE(files.error().text().starts_with("Cant read git repro: ")) << files.error().text();
  EXPECT_NE(files.error().text(), "Cant read git repro: object not found");
}

TEST(GitReaderFailure, MissingObjectsInTheWalkAreNotPrefixed) {
  struct Case {
    std::string title;
    std::string object;  // which object's file to delete: "blob", "subtree", "root"
  };
  for (const Case& c : std::vector<Case>{{"blob", "blob"}, {"sub-folder tree", "subtree"}, {"root tree", "root"}}) {
    TempDir tmp;
    GitRepo repo(tmp.path() + "/repo");
    // The folder z sorts between a.md and zz.md, so the walk has good entries on both sides of the
    // missing one.
    repo.CommitChanges({{"a.md", "a"}, {"z/deep.md", "deep"}, {"zz.md", "after"}}, "1");
    const std::string id = c.object == "blob"      ? repo.Sh("git rev-parse HEAD:z/deep.md")
                           : c.object == "subtree" ? repo.Sh("git rev-parse HEAD:z")
                                                   : repo.Sh("git rev-parse HEAD^{tree}");
    // The fatal check proves that the object was stored as a file of its own and is now gone.
    ASSERT_TRUE(fs::remove(repo.ObjectPath(id))) << c.title;
    // The text carries no prefix, unlike a missing HEAD commit: by now the history itself has been
    // read and the fault lies in a tree or a blob.
    ExpectFailure(repo.dir(), "object not found", false);
  }
}

TEST(GitReaderFailure, MissingBlobOfAnUnchangedPathInALaterCommit) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  repo.CommitChanges({{"a.md", "a"}}, "1");
  repo.CommitChanges({{"b.md", "b"}}, "2");
  // The first commit stays complete; what is removed is the blob that the second one adds. The
  // listing has to notice this although it does not need the bytes yet.
  ASSERT_TRUE(fs::remove(repo.ObjectPath(repo.Sh("git rev-parse HEAD:b.md"))));
  ExpectFailure(repo.dir(), "object not found", false);
}

TEST(GitReaderFailure, MissingEmptyBlob) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  repo.CommitChanges({{"a.md", "a"}, {"empty.md", ""}}, "1");
  // This is the id Git gives the empty blob in every SHA-1 repository. A file that is empty from
  // the start gets no record, yet its object still has to exist.
  ASSERT_TRUE(fs::remove(repo.ObjectPath("e69de29bb2d1d6434b8b29ae775ad8c2e48c5391")));
  ExpectFailure(repo.dir(), "object not found", false);
}

TEST(GitReaderFailure, TreeDepthLimit) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  const std::string blob = repo.Blob("deep");
  // Builds the tree through the index alone, so no deep folders are needed on disk: with 2 folders
  // the path is d/d/f.md. The index is emptied first and each commit has no parent, so the two
  // depths do not mix.
  auto commitAtDepth = [&](int folders) {
    std::string path;
    for (int i = 0; i < folders; ++i) path += "d/";
    path += "f.md";
    repo.Sh("git read-tree --empty");
    repo.Sh("git update-index --add --cacheinfo 100644," + blob + "," + path);
    const std::string tree = repo.Sh("git write-tree");
    repo.Sh("git update-ref refs/heads/main " + repo.Sh("git commit-tree " + tree + " -m deep"));
    return path;
  };
  // 1024 folders above the file are still read, and one more is refused. The returned path lets
  // the test check that the full name survives.
  const std::string path = commitAtDepth(1024);
  const auto files = ReadOk(repo.dir());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].Name, path);
  commitAtDepth(1025);
  ExpectFailure(repo.dir(), "maximum tree depth exceeded", false);
}

TEST(GitReader, TwoRunsGiveTheSameRecords) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  repo.CommitChanges({{"a.md", "1"}, {"b/c.md", "2"}}, "1");
  repo.CommitChanges({{"a.md", "3"}}, "2");
  const auto first = ReadOk(repo.dir());
  const auto second = ReadOk(repo.dir());
  ASSERT_EQ(Names(first), Names(second));
  // Equal names give equal counts, which makes the shared index valid. The comparison covers
  // commit ids and contents.
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(Versions(first[i]), Versions(second[i]));
}

TEST(GitReader, ContentIsLoadedFromTheRepositoryWhenAskedFor) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  repo.CommitChanges({{"a.md", "lazy"}}, "1");
  const auto files = ReadOk(repo.dir());
  const std::string blob = repo.Sh("git rev-parse HEAD:a.md");
  EXPECT_EQ(files.at(0).GetLastVersion().content(), "lazy");
  // Removed after the listing and after one successful load. The next load fails, so neither step
  // kept the bytes in the records.
  ASSERT_TRUE(fs::remove(repo.ObjectPath(blob)));
  auto bytes = files.at(0).GetLastVersion().Load();
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error().text(), "object not found");
}

TEST(GitReader, ContentLoadsFromSeveralThreadsAgree) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  for (int i = 0; i < 8; ++i) {
    // Each commit gives a.md its own length and letter, so bytes taken from a wrong version cannot
    // pass as right. It also adds a new file under d.
    repo.CommitChanges({{"a.md", std::string(1000 + i, static_cast<char>('a' + i))}, {"d/b" + std::to_string(i), "b"}},
                       std::to_string(i));
  }
  repo.Sh("git gc -q");  // packed, so that reads share pack windows
  const auto files = ReadOk(repo.dir());
  std::vector<std::string> want;
  for (const File& f : files) {
    for (const Version& v : f.Versions) want.push_back(v.content());
  }
  // The threads only count; the assertion is made by the main thread once they have all been
  // joined.
  std::atomic<int> mismatches = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        // Starts again with each round, because the two loops below visit the versions in the
        // order in which `want` was filled.
        std::size_t k = 0;
        for (const File& f : files) {
          for (const Version& v : f.Versions) {
            auto bytes = v.Load();
            if (!bytes || **bytes != want[k]) ++mismatches;
            ++k;
          }
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Eight versions of a.md and one for each of the eight files under d. This guards against a test
  // that compared nothing.
  EXPECT_EQ(want.size(), 16u);
}

// The reader against the literal reference reader.

/// Writes a fast-import stream of a random history: adds, changes, reverts to
/// older contents, deletes, re-adds, renames, empty files, nested folders, and
/// merges whose parents are any earlier commits (criss-cross ones included).
class HistoryGenerator {
 public:
  // The seed settles the whole history, so a failing seed can be run again with the same result.
  explicit HistoryGenerator(unsigned seed) : rng_(seed) {}

  /// The stream; `headMark` receives the mark HEAD should name.
  std::string Stream(int commits, int& headMark) {
    std::string out;
    for (int i = 1; i <= commits; ++i) {
      // The tree starts from the first parent's; merges add 1-2 more parents.
      Tree tree;
      std::vector<int> parents;
      if (i > 1) {
        // Mostly the commit before, otherwise any earlier one: Pick(i - 1) + 1 lies between 1 and
        // i - 1. This is what makes the history branch.
        parents.push_back(Chance(70) ? i - 1 : Pick(i - 1) + 1);
        // The commit's files are those of its first parent plus its own changes. Further parents
        // add no files, so a merge may differ from them freely.
        tree = trees_[parents[0]];
        if (Chance(25) && i > 2) {
          const int extra = Chance(80) ? 1 : 2;
          for (int k = 0; k < extra; ++k) {
            const int p = Pick(i - 1) + 1;
            // A parent drawn twice is dropped, so a commit meant to be a merge may end up with a
            // single parent.
            if (std::find(parents.begin(), parents.end(), p) == parents.end()) parents.push_back(p);
          }
        }
      }
      std::string ops;
      // About one commit in twelve changes nothing, which must give no file a version.
      const int n = Chance(8) ? 0 : 1 + Pick(4);
      for (int k = 0; k < n; ++k) Change(tree, ops);
      // Later commits that choose this one as first parent start from this copy, so it has to
      // match what the stream makes of the commit.
      trees_[i] = tree;
      out += "commit refs/heads/b" + std::to_string(Pick(3)) + "\nmark :" + std::to_string(i) + "\n";
      const long when = 1600000000L + i * 3600;
      const std::string offset = Offset();  // drawn before the author, the same with every compiler
      out += "author " + Author() + " " + std::to_string(when) + " " + offset + "\n";
      out += "committer C <c@x> " + std::to_string(when) + " +0000\n";
      const std::string message = Message(i);
      // The count is in bytes and tells the importer where the message ends. A message without a
      // final line break is thus kept as it is.
      out += "data " + std::to_string(message.size()) + "\n" + message + "\n";
      if (!parents.empty()) out += "from :" + std::to_string(parents[0]) + "\n";
      for (std::size_t k = 1; k < parents.size(); ++k) out += "merge :" + std::to_string(parents[k]) + "\n";
      if (i == 1) out += "deleteall\n";
      out += ops + "\n";
    }
    // Half of the histories end at the last commit, the others at any commit, so that some commits
    // cannot be reached from HEAD and must not appear.
    headMark = Chance(50) ? commits : Pick(commits) + 1;
    return out;
  }

 private:
  using Tree = std::map<std::string, std::string>;  // path -> content

  // Takes the remainder directly, since the standard distributions may give different numbers with
  // different libraries while the generator itself does not. `n` must be above zero.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }

  std::string Path() {
    // Repeated entries raise the odds: the root and d1/ are drawn twice as often as the others. No
    // folder has the name of a file in the list below, so a path is never needed as both.
    static const std::vector<std::string> folders = {"", "", "d1/", "d1/", "d1/d2/", "d3/", "d1/d2/d4/", "Ü b/"};
    static const std::vector<std::string> names = {"a.md", "b.md", "c.txt", "img.png", "x.md", "y"};
    // One draw after the other, in this order, so that every compiler makes the same histories.
    const std::string& name = names[Pick(static_cast<int>(names.size()))];
    return folders[Pick(static_cast<int>(folders.size()))] + name;
  }

  std::string Content() {
    // The pool is small on purpose of repetition: old contents come back often, which exercises
    // reverts and re-adds. The length of 7 keeps the text after the zero byte.
    static const std::vector<std::string> pool = {
        "", "one", "two", "three\n", "one\r\n", std::string("bin\0ary", 7), "---\ntitle: T\n---\nbody\n"};
    return pool[Pick(static_cast<int>(pool.size()))];
  }

  static std::string Inline(const std::string& path, const std::string& content) {
    // The content follows its byte count, so line breaks and zero bytes in it need no escaping.
    // Only the quoted path does.
    return "M 100644 inline \"" + Escape(path) + "\"\ndata " + std::to_string(content.size()) + "\n" + content + "\n";
  }
  static std::string Escape(const std::string& path) {
    std::string out;
    for (char c : path) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out;
  }

  // One random change of `tree`, written to `ops`.
  void Change(Tree& tree, std::string& ops) {
    // Out of ten draws, 0 to 3 add or overwrite, 4 and 5 delete, 6 and 7 rename, and 8 and 9
    // change. An empty tree can only be added to. Every branch updates `tree` and `ops` together,
    // because the tree is the starting point of later commits.
    const int kind = Pick(10);
    if (tree.empty() || kind < 4) {  // add or overwrite, often with an old content
      const std::string path = Path();
      const std::string content = Content();
      tree[path] = content;
      ops += Inline(path, content);
      return;
    }
    auto it = tree.begin();
    std::advance(it, Pick(static_cast<int>(tree.size())));
    // Copied, because erasing the entry would destroy the key that `it` points to.
    const std::string path = it->first;
    if (kind < 6) {  // delete
      tree.erase(it);
      ops += "D \"" + Escape(path) + "\"\n";
    } else if (kind < 8) {  // rename, sometimes onto a path that held other content
      const std::string to = Path();
      // Nothing has been touched yet, so this change simply has no effect.
      if (to == path) return;
      const std::string content = it->second;
      tree.erase(it);
      tree[to] = content;
      // Written as a deletion and a new file, with the deletion first.
      ops += "D \"" + Escape(path) + "\"\n" + Inline(to, content);
    } else {  // change
      const std::string content = Content();
      tree[path] = content;
      ops += Inline(path, content);
    }
  }

  std::string Author() {
    // Includes doubled and outer spaces, a letter outside ASCII and an author without a name, to
    // compare how both readers cut out the name.
    static const std::vector<std::string> authors = {"Ann <ann@x>", "  Bob  Ross  <bob@x>", "Ćiro <c@x>", "<anon@x>"};
    return authors[Pick(static_cast<int>(authors.size()))];
  }
  std::string Offset() {
    static const std::vector<std::string> offsets = {"+0000", "+0200", "-0130", "+0530", "-1200"};
    return offsets[Pick(static_cast<int>(offsets.size()))];
  }
  std::string Message(int i) {
    switch (Pick(3)) {
      // The messages end with a line break, without one, or have a body after a blank line.
      case 0: return "change " + std::to_string(i) + "\n";
      case 1: return "no line break " + std::to_string(i);
      default: return "subject " + std::to_string(i) + "\n\nbody\n";
    }
  }

  std::mt19937 rng_;
  std::map<int, Tree> trees_;  ///< by mark
};

std::string Describe(const File& f) { return f.Name; }

void ExpectSameRecords(const std::vector<File>& fast, const std::vector<File>& literal) {
  // The counts are checked fatally before they serve as bounds for both lists. A fatal failure
  // leaves this function, and the caller goes on to its next step.
  ASSERT_EQ(fast.size(), literal.size());
  for (std::size_t i = 0; i < fast.size(); ++i) {
    const File& a = fast[i];
    const File& b = literal[i];
    ASSERT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Deleted, b.Deleted) << Describe(a);
    EXPECT_EQ(a.DeletedAt, b.DeletedAt) << Describe(a);
    ASSERT_EQ(a.Versions.size(), b.Versions.size()) << Describe(a);
    for (std::size_t k = 0; k < a.Versions.size(); ++k) {
      const Version& va = a.Versions[k];
      const Version& vb = b.Versions[k];
      EXPECT_EQ(va.Hash, vb.Hash) << Describe(a) << " #" << k;
      EXPECT_EQ(va.Author.Name, vb.Author.Name) << Describe(a) << " #" << k;
      EXPECT_EQ(va.Message, vb.Message) << Describe(a) << " #" << k;
      EXPECT_EQ(va.Date, vb.Date) << Describe(a) << " #" << k;
      auto ca = va.Load();
      auto cb = vb.Load();
      // Both loads must succeed before they are dereferenced below.
      ASSERT_TRUE(ca.has_value() && cb.has_value()) << Describe(a);
      EXPECT_EQ(**ca, **cb) << Describe(a) << " #" << k;
    }
  }
}

// Forty generated histories, in four tests of ten seeds each (seeds
// 1-10, 11-20, ...), so that no one test takes long.
class GeneratedHistories : public ::testing::TestWithParam<unsigned> {};

TEST_P(GeneratedHistories, GiveIdenticalRecords) {
  std::size_t versions = 0, deleted = 0, dated = 0, merges = 0;
  // The parameter is the first of ten seeds: 11 covers 11 to 20.
  for (unsigned seed = GetParam(); seed < GetParam() + 10; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir tmp;
    const std::string repo = tmp.path() + "/repo";
    Sh(tmp.path(), "git init -q repo");
    HistoryGenerator gen(seed);
    int headMark = 0;
    // Between 20 and 60 commits depending on the seed; seed 7, for example, gives 20 + 2 * 10 =
    // 40.
    testing::WriteAll(tmp.path() + "/stream", gen.Stream(20 + static_cast<int>(seed % 5) * 10, headMark));
    Sh(repo, "git fast-import --quiet --export-marks=../marks < ../stream");
    // Each line of the marks file is ":mark id". The space after the number keeps mark 5 from
    // matching 51 as well.
    const std::string head = Sh(repo, "grep '^:" + std::to_string(headMark) + " ' ../marks | cut -d' ' -f2");
    // Even seeds read a detached HEAD and odd ones go through a branch, so both ways of finding
    // the first commit are compared.
    if (seed % 2 == 0) {
      Sh(repo, "git update-ref --no-deref HEAD " + head);  // detached
    } else {
      Sh(repo, "git update-ref refs/heads/main " + head + " && git symbolic-ref HEAD refs/heads/main");
    }
    // Every third seed is repacked, so that histories with and without this step are read.
    if (seed % 3 == 0) Sh(repo, "git repack -q -a -d");
    // Counts just the merges that HEAD can reach, since the others play no part in the comparison.
    merges += std::stoul(Sh(repo, "git rev-list --merges HEAD | wc -l"));

    auto fast = ListFilesFromGitRepro(repo);
    auto literal = testing::ListFilesLiterally(repo);
    ASSERT_TRUE(fast.has_value()) << fast.error().text();
    ASSERT_TRUE(literal.has_value()) << literal.error().text();
    ExpectSameRecords(*fast, *literal);
    for (const File& f : *fast) {
      versions += f.Versions.size();
      deleted += f.Deleted;
      dated += f.DeletedAt.has_value();
    }
  }
  // The histories must exercise what they are meant to (a quarter of what
  // the forty together must reach, for each ten).
  EXPECT_GT(versions, 100u);
  EXPECT_GT(deleted, 5u);
  EXPECT_GT(dated, 5u);
  EXPECT_GT(merges, 10u);
}

INSTANTIATE_TEST_SUITE_P(Equivalence, GeneratedHistories, ::testing::Values(1u, 11u, 21u, 31u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           // Names each test after its seeds, for example Seeds11To20.
                           return "Seeds" + std::to_string(info.param) + "To" + std::to_string(info.param + 9);
                         });

TEST(Equivalence, SyntheticWikiAgrees) {
  // The benchmark's generator makes a realistic history: side branches,
  // merges, renames, bulk edits, binaries, names outside ASCII.
  const char* source = std::getenv("QUILLBOOK_SOURCE_DIR");
  // An empty variable is treated like one that is not set.
  if (!source || !*source) source = QUILLBOOK_TEST_SOURCE_DIR;  // the tree this test was built from
  const std::string generator = std::string(source) + "/../shared/bench/make-wiki-repo";
  if (!std::filesystem::exists(generator)) GTEST_SKIP() << "no " << generator;
  TempDir tmp;
  // The generator's path is quoted because it may contain spaces, and its output is dropped as the
  // test needs only the repository.
  Sh(tmp.path(), testing::Quote(generator) + " wiki --preset small --bare >/dev/null");
  auto fast = ListFilesFromGitRepro(tmp.path() + "/wiki");
  auto literal = testing::ListFilesLiterally(tmp.path() + "/wiki");
  ASSERT_TRUE(fast.has_value()) << fast.error().text();
  ASSERT_TRUE(literal.has_value()) << literal.error().text();
  ExpectSameRecords(*fast, *literal);
  // Two empty lists would agree as well, so a reasonable number of files is required.
  EXPECT_GT(fast->size(), 50u);
}

// The commits listed in the shallow file have no parents: the first one
// visited gives every file its first version, and the sink hears of it once.
TEST(GitReader, ShallowCloneIsReadFromItsEdge) {
  TempDir tmp;
  GitRepo repo(tmp.path() + "/repo");
  repo.CommitChanges({{"a.md", "one"}}, "1");
  const std::string second = repo.CommitChanges({{"a.md", "two"}, {"gone.md", "g"}}, "2");
  const std::string third = repo.CommitChanges({{"a.md", "three"}, {"gone.md", std::nullopt}}, "3");
  Sh(tmp.path(), "git clone -q --depth 2 file://" + repo.dir() + " shallow");
  std::vector<Note> notes;
  auto files = ListFilesFromGitRepro(tmp.path() + "/shallow", [&](const Note& n) { notes.push_back(n); });
  ASSERT_TRUE(files.has_value()) << files.error().text();
  EXPECT_EQ(Names(*files), (std::vector<std::string>{"a.md", "gone.md"}));
  // In the full history the second commit changes "one" to "two"; here it is the edge and has no
  // parent, so "two" counts as the file's first version.
  EXPECT_EQ(Versions(*Find(*files, "a.md")), (std::vector<Seen>{{second, "two"}, {third, "three"}}));
  EXPECT_TRUE(Find(*files, "gone.md")->Deleted);
  // One note for the whole read, not one for each file at the edge.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].fields,
            (std::vector<std::pair<std::string, std::string>>{{"commit", second}, {"fix", "git fetch --unshallow"}}));
  // The same history read literally agrees.
  auto literal = testing::ListFilesLiterally(tmp.path() + "/shallow");
  ASSERT_TRUE(literal.has_value()) << literal.error().text();
  ExpectSameRecords(*files, *literal);
}

TEST(Equivalence, MalformedTreesAgree) {
  // Trees Git would never write: repeated names, names out of order, a file
  // and a folder of one name. The readers must still agree commit by commit.
  TempDir tmp;
  testing::GitRepo repo(tmp.path() + "/repo");
  auto blob = [&](const std::string& text) { return repo.Blob(text); };
  auto tree = [&](const std::vector<testing::TreeEntry>& entries) { return repo.Tree(entries); };
  // Three trees that hold f.md with different contents, the last with a nested folder as well.
  // Reusing them below lets the same tree appear under different names and positions.
  const std::string x = tree({{"100644", "f.md", blob("1")}});
  const std::string y = tree({{"100644", "f.md", blob("2")}});
  const std::string z = tree({{"100644", "f.md", blob("3")}, {"40000", "in", x}});
  // Neighbouring entries are chosen so that each step changes something awkward: a doubled folder
  // loses one copy, two copies change places, or a file d stands beside a folder d.
  const std::vector<std::string> roots = {
      tree({{"40000", "d", x}, {"40000", "d", y}}),
      tree({{"40000", "d", x}, {"40000", "d", y}, {"100644", "e.md", blob("e")}}),
      tree({{"40000", "d", y}, {"40000", "d", x}}),
      tree({{"40000", "d", x}}),
      tree({{"40000", "d", z}, {"40000", "c", x}, {"100644", "b.md", blob("b")}}),
      tree({{"100644", "d", blob("file d")}, {"40000", "d", y}, {"40000", "c", z}}),
      tree({{"40000", "c", z}, {"100644", "d", blob("file d")}, {"40000", "d", x}, {"40000", "d", x}}),
      tree({{"40000", "c", z}, {"40000", "d", x}}),
  };
  std::string parent;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    // The first commit has no parent. Each later one follows the commit before it, so every tree
    // is compared with the one listed above it.
    const std::string p = parent.empty() ? "" : " -p " + parent;
    parent = repo.Sh("git commit-tree " + roots[i] + p + " -m c" + std::to_string(i));
  }
  repo.Sh("git update-ref refs/heads/main " + parent);
  auto fast = ListFilesFromGitRepro(repo.dir());
  auto literal = testing::ListFilesLiterally(repo.dir());
  ASSERT_TRUE(fast.has_value()) << fast.error().text();
  ASSERT_TRUE(literal.has_value()) << literal.error().text();
  ExpectSameRecords(*fast, *literal);
  std::size_t versions = 0;
  for (const File& f : *fast) versions += f.Versions.size();
  // Makes sure that the odd trees gave records at all, as two empty results would also agree.
  EXPECT_GT(versions, 10u);
}

TEST(Equivalence, FailuresAgree) {
  // A missing blob in a sub-folder: both readers stop with the same text.
  TempDir tmp;
  testing::GitRepo repo(tmp.path() + "/repo");
  repo.CommitChanges({{"a.md", "a"}, {"d/b.md", "b"}}, "1");
  // Leaves d/b.md alone, so the missing blob belongs to a file that the latest commit did not
  // change.
  repo.CommitChanges({{"a.md", "a2"}}, "2");
  std::filesystem::remove(repo.ObjectPath(repo.Sh("git rev-parse HEAD:d/b.md")));
  auto fast = ListFilesFromGitRepro(repo.dir());
  auto literal = testing::ListFilesLiterally(repo.dir());
  ASSERT_FALSE(fast.has_value());
  ASSERT_FALSE(literal.has_value());
  EXPECT_EQ(fast.error().text(), literal.error().text());
  EXPECT_EQ(fast.error().text(), "object not found");
}

}  // namespace
}  // namespace quillbook
