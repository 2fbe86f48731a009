// The history reader against the literal reference reader on generated
// repositories: every record must be identical, field by field and byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "git_fixture.hpp"
#include "literal_reader.hpp"
#include "source/git_reader.hpp"

namespace quillbook {
namespace {

using testing::Sh;
using testing::TempDir;

/// Writes a fast-import stream of a random history: adds, changes, reverts to
/// older contents, deletes, re-adds, renames, empty files, nested folders, and
/// merges whose parents are any earlier commits (criss-cross ones included).
class HistoryGenerator {
 public:
  // A fixed seed repeats the same history on each run, so a failing seed named in the trace can be
  // replayed alone.
  explicit HistoryGenerator(unsigned seed) : rng_(seed) {}

  /// The stream; `headMark` receives the mark HEAD should name.
  std::string Stream(int commits, int& headMark) {
    std::string out;
    for (int i = 1; i <= commits; ++i) {
      // The tree starts from the first parent's; merges add 1-2 more parents.
      Tree tree;
      std::vector<int> parents;
      if (i > 1) {
        // Mostly the previous commit, else any earlier one: for i = 5, Pick(4) + 1 gives 1 to 4.
        // Marks start at 1 and double as the keys of trees_.
        parents.push_back(Chance(70) ? i - 1 : Pick(i - 1) + 1);
        tree = trees_[parents[0]];
        if (Chance(25) && i > 2) {
          const int extra = Chance(80) ? 1 : 2;
          for (int k = 0; k < extra; ++k) {
            const int p = Pick(i - 1) + 1;
            // A parent drawn twice is dropped, so a planned merge can end up with fewer parents or
            // stay an ordinary commit.
            if (std::find(parents.begin(), parents.end(), p) == parents.end()) parents.push_back(p);
          }
        }
      }
      std::string ops;
      // About 8 in 100 commits change nothing and keep the first parent's tree, merges included.
      const int n = Chance(8) ? 0 : 1 + Pick(4);
      for (int k = 0; k < n; ++k) Change(tree, ops);
      trees_[i] = tree;
      out += "commit refs/heads/b" + std::to_string(Pick(3)) + "\nmark :" + std::to_string(i) + "\n";
      // Commits are one hour apart in mark order, so a parent is always older than its child; the
      // first is at 1600003600.
      const long when = 1600000000L + i * 3600;
      out += "author " + Author() + " " + std::to_string(when) + " " + Offset() + "\n";
      out += "committer C <c@x> " + std::to_string(when) + " +0000\n";
      const std::string message = Message(i);
      // The size counts the message's bytes, so a message without a final line break stays that
      // way; the "\n" after it belongs to the stream.
      out += "data " + std::to_string(message.size()) + "\n" + message + "\n";
      // fast-import expects "from" before "merge", and both before the file changes.
      if (!parents.empty()) out += "from :" + std::to_string(parents[0]) + "\n";
      for (std::size_t k = 1; k < parents.size(); ++k) out += "merge :" + std::to_string(parents[k]) + "\n";
      if (i == 1) out += "deleteall\n";
      out += ops + "\n";
    }
    // Half the time HEAD is an earlier or the last commit at random, so later commits may be out
    // of its reach.
    headMark = Chance(50) ? commits : Pick(commits) + 1;
    return out;
  }

 private:
  using Tree = std::map<std::string, std::string>;  // path -> content

  // Gives 0 to n - 1; n must be above 0, which is why parents are drawn only when i > 1.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }

  std::string Path() {
    // Repeated entries add weight: the root and "d1/" each come up in 2 of 8 draws. Few paths mean
    // frequent overwrites and re-adds.
    static const std::vector<std::string> folders = {"", "", "d1/", "d1/", "d1/d2/", "d3/", "d1/d2/d4/", "Ü b/"};
    static const std::vector<std::string> names = {"a.md", "b.md", "c.txt", "img.png", "x.md", "y"};
    return folders[Pick(static_cast<int>(folders.size()))] + names[Pick(static_cast<int>(names.size()))];
  }

  std::string Content() {
    // A small pool makes equal contents recur across paths and commits. The explicit length 7
    // keeps the bytes after the NUL.
    static const std::vector<std::string> pool = {"", "one", "two", "three\n", "one\r\n", std::string("bin\0ary", 7),
                                                  "---\ntitle: T\n---\nbody\n"};
    return pool[Pick(static_cast<int>(pool.size()))];
  }

  static std::string Inline(const std::string& path, const std::string& content) {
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
    const int kind = Pick(10);
    // An empty tree has nothing to delete, rename or change, so it always gets an add. Otherwise
    // kinds 0-3 add, 4-5 delete, 6-7 rename and 8-9 change.
    if (tree.empty() || kind < 4) {  // add or overwrite, often with an old content
      const std::string path = Path();
      const std::string content = Content();
      tree[path] = content;
      ops += Inline(path, content);
      return;
    }
    auto it = tree.begin();
    std::advance(it, Pick(static_cast<int>(tree.size())));
    // Copied, since erasing the entry below would invalidate a reference into it.
    const std::string path = it->first;
    if (kind < 6) {  // delete
      tree.erase(it);
      ops += "D \"" + Escape(path) + "\"\n";
    } else if (kind < 8) {  // rename, sometimes onto a path that held other content
      const std::string to = Path();
      if (to == path) return;
      const std::string content = it->second;
      tree.erase(it);
      tree[to] = content;
      // A rename is written as a delete and an add. `tree` and `ops` must change together, or
      // later commits would start from a tree that Git does not have.
      ops += "D \"" + Escape(path) + "\"\n" + Inline(to, content);
    } else {  // change
      const std::string content = Content();
      tree[path] = content;
      ops += Inline(path, content);
    }
  }

  std::string Author() {
    static const std::vector<std::string> authors = {"Ann <ann@x>", "  Bob  Ross  <bob@x>", "Ćiro <c@x>", "<anon@x>"};
    return authors[Pick(static_cast<int>(authors.size()))];
  }
  std::string Offset() {
    static const std::vector<std::string> offsets = {"+0000", "+0200", "-0130", "+0530", "-1200"};
    return offsets[Pick(static_cast<int>(offsets.size()))];
  }
  std::string Message(int i) {
    switch (Pick(3)) {
      case 0: return "change " + std::to_string(i) + "\n";
      case 1: return "no line break " + std::to_string(i);
      default: return "subject " + std::to_string(i) + "\n\nbody\n";
    }
  }

  std::mt19937 rng_;
  std::map<int, Tree> trees_;  ///< by mark
};

std::string Describe(const File& f) { return f.Name; }

// Records are paired by position, so order counts as well. The ASSERTs on sizes and names stop
// before mismatched entries are compared; they leave only this function, not the calling test.
void ExpectSameRecords(const std::vector<File>& fast, const std::vector<File>& literal) {
  ASSERT_EQ(fast.size(), literal.size());
  for (std::size_t i = 0; i < fast.size(); ++i) {
    const File& a = fast[i];
    const File& b = literal[i];
    ASSERT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Deleted, b.Deleted) << Describe(a);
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
      ASSERT_TRUE(ca.has_value() && cb.has_value()) << Describe(a);
      // Double dereference, so the bytes themselves are compared, not the pointers to them.
      EXPECT_EQ(**ca, **cb) << Describe(a) << " #" << k;
    }
  }
}

TEST(Equivalence, GeneratedHistoriesGiveIdenticalRecords) {
  std::size_t versions = 0, deleted = 0, merges = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempDir tmp;
    const std::string repo = tmp.path() + "/repo";
    Sh(tmp.path(), "git init -q repo");
    HistoryGenerator gen(seed);
    int headMark = 0;
    // 20 to 60 commits: seed 7 gives 20 + 2 * 10 = 40.
    testing::WriteFile(tmp.path() + "/stream", gen.Stream(20 + static_cast<int>(seed % 5) * 10, headMark));
    Sh(repo, "git fast-import --quiet --export-marks=../marks < ../stream");
    // The space after the mark keeps ":1" from also matching ":12".
    const std::string head = Sh(repo, "grep '^:" + std::to_string(headMark) + " ' ../marks | cut -d' ' -f2");
    if (seed % 2 == 0) {
      // Even seeds read through a detached HEAD, odd ones through a branch.
      Sh(repo, "git update-ref --no-deref HEAD " + head);  // detached
    } else {
      Sh(repo, "git update-ref refs/heads/main " + head + " && git symbolic-ref HEAD refs/heads/main");
    }
    // Every third seed is repacked, so the readers also meet objects gathered in one pack.
    if (seed % 3 == 0) Sh(repo, "git repack -q -a -d");
    merges += std::stoul(Sh(repo, "git rev-list --merges HEAD | wc -l"));

    auto fast = ListFilesFromGitRepro(repo);
    auto literal = testing::ListFilesLiterally(repo);
    ASSERT_TRUE(fast.has_value()) << fast.error().text();
    ASSERT_TRUE(literal.has_value()) << literal.error().text();
    ExpectSameRecords(*fast, *literal);
    for (const File& f : *fast) {
      versions += f.Versions.size();
      deleted += f.Deleted;
    }
  }
  // The histories must exercise what they are meant to.
  EXPECT_GT(versions, 400u);
  EXPECT_GT(deleted, 20u);
  EXPECT_GT(merges, 40u);
}

TEST(Equivalence, SyntheticWikiAgrees) {
  // The benchmark's generator makes a realistic history: side branches,
  // merges, renames, bulk edits, binaries, names outside ASCII.
  const char* source = std::getenv("QUILLBOOK_SOURCE_DIR");
  // An empty variable counts as unset.
  if (!source || !*source) source = QUILLBOOK_TEST_SOURCE_DIR;  // the tree this test was built from
  const std::string generator = std::string(source) + "/../shared/bench/make-wiki-repo";
  if (!std::filesystem::exists(generator)) GTEST_SKIP() << "no " << generator;
  TempDir tmp;
  Sh(tmp.path(), testing::Quote(generator) + " wiki --preset small --bare >/dev/null");
  auto fast = ListFilesFromGitRepro(tmp.path() + "/wiki");
  auto literal = testing::ListFilesLiterally(tmp.path() + "/wiki");
  ASSERT_TRUE(fast.has_value()) << fast.error().text();
  ASSERT_TRUE(literal.has_value()) << literal.error().text();
  ExpectSameRecords(*fast, *literal);
  EXPECT_GT(fast->size(), 50u);
}

TEST(Equivalence, MalformedTreesAgree) {
  // Trees Git would never write: repeated names, names out of order, a file
  // and a folder of one name. The readers must still agree commit by commit.
  TempDir tmp;
  testing::ShellRepo repo(tmp.path() + "/repo");
  auto blob = [&](const std::string& text) { return repo.HashObject("blob", text); };
  auto tree = [&](const std::vector<testing::RawEntry>& entries) {
    return repo.HashObject("tree", testing::TreeBytes(entries));
  };
  // Objects are written from the leaves up, as each tree needs the hashes of its entries. x, y and
  // z differ in f.md, and z also holds x as "in".
  const std::string x = tree({{"100644", "f.md", blob("1")}});
  const std::string y = tree({{"100644", "f.md", blob("2")}});
  const std::string z = tree({{"100644", "f.md", blob("3")}, {"40000", "in", x}});
  // Each root becomes one commit, so neighbours form the differences to read. The second and third
  // swap the two "d" folders and drop e.md; the fifth lists "d" before "c"; the sixth has a file
  // and a folder "d"; the seventh repeats the same folder.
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
    // The first commit has no parent, so "-p" is left out; the others form a single chain.
    const std::string p = parent.empty() ? "" : " -p " + parent;
    parent = repo.Git("commit-tree " + roots[i] + p + " -m c" + std::to_string(i));
  }
  repo.Git("update-ref refs/heads/main " + parent);
  auto fast = ListFilesFromGitRepro(repo.dir());
  auto literal = testing::ListFilesLiterally(repo.dir());
  ASSERT_TRUE(fast.has_value()) << fast.error().text();
  ASSERT_TRUE(literal.has_value()) << literal.error().text();
  ExpectSameRecords(*fast, *literal);
  std::size_t versions = 0;
  for (const File& f : *fast) versions += f.Versions.size();
  EXPECT_GT(versions, 10u);
}

TEST(Equivalence, FailuresAgree) {
  // A missing blob in a sub-folder: both readers stop with the same text.
  TempDir tmp;
  testing::ShellRepo repo(tmp.path() + "/repo");
  repo.CommitChanges({{"a.md", "a"}, {"d/b.md", "b"}}, "1");
  repo.CommitChanges({{"a.md", "a2"}}, "2");
  // The path is resolved while the repository is whole, then only the blob's file goes. The trees
  // of both commits still name it, since the second commit left d/b.md alone.
  std::filesystem::remove(repo.LooseObjectPath(repo.Git("rev-parse HEAD:d/b.md")));
  auto fast = ListFilesFromGitRepro(repo.dir());
  auto literal = testing::ListFilesLiterally(repo.dir());
  ASSERT_FALSE(fast.has_value());
  ASSERT_FALSE(literal.has_value());
  // Equal texts alone would pass if both readers failed in the same wrong way, so the wording is
  // pinned next.
  EXPECT_EQ(fast.error().text(), literal.error().text());
  EXPECT_EQ(fast.error().text(), "object not found");
}

}  // namespace
}  // namespace quillbook
