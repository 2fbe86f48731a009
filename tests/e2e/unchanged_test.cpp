// Reruns over the program's own site write only the entries whose bytes or
// link targets changed; the others keep their inode and modification time.
// Whatever input changed, a rerun gives the bytes of a run into an empty folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/git_repo.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::testing {
namespace {

namespace fs = std::filesystem;

const Signature kAda{"Ada", "2024-03-09T08:15:30+01:00"};

// Every file and link below `root` (the record aside) by relative path, with
// its inode and modification time.
std::map<std::string, std::string> Stamps(const std::string& root) {
  std::map<std::string, std::string> stamps;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = e.path().lexically_relative(root).string();
    struct stat st {};
    if (rel == ".quillbook-record" || ::lstat(e.path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    stamps[rel] =
        std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return stamps;
}

// The paths whose stamp differs between two listings, or that only one has.
std::set<std::string> Changed(const std::map<std::string, std::string>& a,
                              const std::map<std::string, std::string>& b) {
  std::set<std::string> changed;
  for (const auto& [path, stamp] : a) {
    if (auto it = b.find(path); it == b.end() || it->second != stamp) changed.insert(path);
  }
  for (const auto& [path, stamp] : b) {
    if (!a.contains(path)) changed.insert(path);
  }
  return changed;
}

std::string Counts(const std::string& err) {
  const std::string line = LastLogLine(err);
  const auto at = line.find("unchanged=");
  return at == std::string::npos ? line : line.substr(at);
}

TEST(Rerun, WritesOnlyTheEntriesThatChanged) {
  for (const bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "compact" : "default");
    TempDir dir;
    GitRepo repo(dir / "content");
    repo.Write("a.md", "title: A\n---\none\n");
    repo.Write("guide/b.md", "title: B\n---\nb\n");
    repo.Write("img/x.png", "png");
    repo.Commit("first\n", kAda);
    repo.Write("a.md", "title: A\n---\ntwo\n");
    const std::string second = repo.Commit("second\n", kAda);
    std::vector<std::string> args{"--path", "content"};
    if (compact) args.push_back("--compact");

    const Outcome first = Quillbook(dir.path(), args);
    ASSERT_EQ(first.status, 0) << first.err;
    const auto before = Stamps(dir / "public");
    const std::string all = std::to_string(before.size());
    EXPECT_EQ(Counts(first.err), "unchanged=0 written=" + all) << first.err;

    const Outcome again = Quillbook(dir.path(), args);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Counts(again.err), "unchanged=" + all + " written=0");
    EXPECT_EQ(Changed(before, Stamps(dir / "public")), std::set<std::string>{});

    // One new version of a.md: its new page and latest link, the page that
    // is no longer the latest (it gains the notice), the search index's
    // record of a.md and the parts that hold its words, the history (in
    // every page of a.md by default, in its file with --compact), and the
    // newest changes with their feed.
    repo.Write("a.md", "title: A\n---\nthree\n");
    const std::string third = repo.Commit("third\n", kAda);
    const Outcome next = Quillbook(dir.path(), args);
    ASSERT_EQ(next.status, 0) << next.err;
    std::set<std::string> expected{"a_" + third + ".html",        "a.html",
                                   "a_" + second + ".html",       "search-index/pages/0.json",
                                   "search-index/words/116.json", "letzte-aenderungen.html",
                                   "letzte-aenderungen.xml"};
    // The part of postings that held "two" and now holds "three" (named after its first word).
    std::size_t parts = 0;
    for (const std::string& path : Changed(before, Stamps(dir / "public"))) {
      if (!path.starts_with("search-index/terms/")) continue;
      ++parts;
      expected.insert(path);
      EXPECT_NE(ReadAll(dir / ("public/" + path)).find("[\"three\","), std::string::npos) << path;
    }
    EXPECT_EQ(parts, 1u);
    if (compact) {
      expected.insert("a_history.html");
    } else {
      for (const auto& [path, stamp] : before) {
        if (path.starts_with("a_")) expected.insert(path);
      }
    }
    EXPECT_EQ(Changed(before, Stamps(dir / "public")), expected);
    EXPECT_EQ(Counts(next.err), "unchanged=" + std::to_string(before.size() + 1 - expected.size()) +
                                    " written=" + std::to_string(expected.size()));
  }
}

// Every file's bytes and every link's target below `root` by relative path,
// the record aside.
std::map<std::string, std::string> Contents(const std::string& root) {
  std::map<std::string, std::string> contents;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = e.path().lexically_relative(root).string();
    if (rel == ".quillbook-record") continue;
    if (e.is_symlink()) {
      contents[rel] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      contents[rel] = ReadAll(e.path());
    }
  }
  return contents;
}

// The first path whose entry differs between two listings, or that only one has.
std::string FirstDifference(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  for (const auto& [path, bytes] : a) {
    if (auto it = b.find(path); it == b.end() || it->second != bytes) return path;
  }
  for (const auto& [path, bytes] : b) {
    if (!a.contains(path)) return path;
  }
  return "";
}

// In an entry's name below, FIRST stands for the first commit's id.
const std::string kOlderA = "a_FIRST.html";

// One change of the input between a run and the rerun over its site.
struct InputChange {
  std::string name;
  std::function<void(const GitRepo&)> change;  ///< applied to the repository before the rerun
  bool otherForm = false;                      ///< the rerun is in the other page form
  /// An entry whose bytes the change must alter, in the default form and
  /// with --compact; "@name": the page that the latest link `name` points at.
  std::string alters[2];
  std::function<void(const GitRepo&)> before = nullptr;  ///< applied before the first run
};

void PrintTo(const InputChange& c, std::ostream* os) { *os << c.name; }

class RerunAfterAChange : public ::testing::TestWithParam<InputChange> {};

// A wiki of three pages that link each other and a folder, and a copy: a.md
// and b.md have two versions each, b.md a third one.
std::string MakeWiki(const GitRepo& repo) {
  repo.Write("a.md", "title: A\norder: 1\n---\nSee [the guide](guide/) and [B](b.md).\n");
  repo.Write("b.md", "title: B\norder: 2\n---\nb one\n");
  repo.Write("guide/c.md", "title: C\n---\nc\n");
  repo.Write("img/x.png", "png");
  const std::string first = repo.Commit("first\n", kAda);
  repo.Write("a.md", "title: A\norder: 1\n---\nSee [the guide](guide/) and [B](b.md), twice.\n");
  repo.Write("b.md", "title: B\norder: 2\n---\nb two\n");
  repo.Commit("second\n", kAda);
  repo.Write("b.md", "title: B\norder: 2\n---\nb three\n");
  repo.Commit("third\n", kAda);
  return first;
}

TEST_P(RerunAfterAChange, GivesTheBytesOfAFreshRun) {
  const InputChange& c = GetParam();
  for (const bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "compact" : "default");
    TempDir dir;
    GitRepo repo(dir / "content");
    const std::string firstCommit = MakeWiki(repo);
    if (c.before) c.before(repo);
    std::vector<std::string> args{"--path", "content"};
    if (compact) args.push_back("--compact");
    const Outcome first = Quillbook(dir.path(), args);
    ASSERT_EQ(first.status, 0) << first.err;
    const auto before = Contents(dir / "public");

    c.change(repo);
    if (c.otherForm) compact ? args.pop_back() : args.push_back("--compact");
    for (int run = 0; run < 2; ++run) {  // the rerun, and one more on the same input
      const Outcome again = Quillbook(dir.path(), args);
      ASSERT_EQ(again.status, 0) << again.err;
    }
    std::vector<std::string> fresh = args;
    fresh.insert(fresh.end(), {"--out", "fresh"});
    const Outcome made = Quillbook(dir.path(), fresh);
    ASSERT_EQ(made.status, 0) << made.err;

    const auto after = Contents(dir / "public");
    EXPECT_EQ(FirstDifference(after, Contents(dir / "fresh")), "");
    std::string altered = c.alters[compact];
    if (const auto at = altered.find("FIRST"); at != std::string::npos) altered.replace(at, 5, firstCommit);
    if (altered.starts_with("@") && before.contains(altered.substr(1))) {
      altered = before.at(altered.substr(1)).substr(std::string_view("-> ./").size());
    }
    if (altered.empty()) {
      EXPECT_EQ(FirstDifference(before, after), "");
    } else {
      ASSERT_TRUE(before.contains(altered)) << altered;
      ASSERT_TRUE(after.contains(altered)) << altered;
      EXPECT_NE(before.at(altered), after.at(altered)) << altered;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rerun, RerunAfterAChange,
    ::testing::Values(InputChange{"Nothing", [](const GitRepo&) {}, false, {"", ""}},
                      InputChange{"Content",
                                  [](const GitRepo& r) {
                                    r.Write("guide/c.md", "title: C\n---\nc, changed\n");
                                    r.Commit("c\n", kAda);
                                  },
                                  false,
                                  {"guide/c.html", "guide/c.html"}},
                      // Another file's title and order are in the menu and the pager of every page.
                      InputChange{"TitleOfAnotherFile",
                                  [](const GitRepo& r) {
                                    r.Write("b.md", "title: Bee\norder: 2\n---\nb three\n");
                                    r.Commit("bee\n", kAda);
                                  },
                                  false,
                                  {kOlderA, kOlderA}},
                      InputChange{"OrderOfAnotherFile",
                                  [](const GitRepo& r) {
                                    r.Write("b.md", "title: B\norder: 0\n---\nb three\n");
                                    r.Commit("first b\n", kAda);
                                  },
                                  false,
                                  {kOlderA, kOlderA}},
                      // a.md links the folder guide/, which now has a page to link to.
                      InputChange{"AFolderGainsItsPage",
                                  [](const GitRepo& r) {
                                    r.Write("guide/README.md", "title: Guide\n---\nr\n");
                                    r.Commit("readme\n", kAda);
                                  },
                                  false,
                                  {kOlderA, kOlderA}},
                      // The last commit gets another message (and id): b.md's older pages
                      // list it in their history, by default; its history page with --compact.
                      InputChange{"HistoryRewritten",
                                  [](const GitRepo& r) {
                                    r.Git({"commit", "--amend", "-q", "-m", "third, reworded"}, "", kAda);
                                  },
                                  false,
                                  {"b_FIRST.html", "b_history.html"}},
                      InputChange{"FileDeleted",
                                  [](const GitRepo& r) {
                                    r.Remove("b.md");
                                    r.Commit("no b\n", kAda);
                                  },
                                  false,
                                  {kOlderA, kOlderA}},
                      // The commit that removed b.md gets another date, which its latest page gives.
                      InputChange{"DeletionRedated",
                                  [](const GitRepo& r) {
                                    r.Git({"commit", "--amend", "-q", "--no-edit", "--reset-author"}, "",
                                          Signature{"Ada", "2024-05-01T10:00:00+02:00"});
                                  },
                                  false,
                                  {"@b.html", "@b.html"},
                                  [](const GitRepo& r) {
                                    r.Remove("b.md");
                                    r.Commit("no b\n", kAda);
                                  }},
                      InputChange{"CopyChanged",
                                  [](const GitRepo& r) {
                                    r.Write("img/x.png", "png 2");
                                    r.Commit("x\n", kAda);
                                  },
                                  false,
                                  {"img/x.png", "img/x.png"}},
                      InputChange{"TheOtherForm", [](const GitRepo&) {}, true, {kOlderA, kOlderA}}),
    [](const ::testing::TestParamInfo<InputChange>& info) { return info.param.name; });

// A record written before pages had keys lists none: the rerun makes every
// page, keeps those with the same bytes, and records their keys.
TEST(Rerun, ARecordWithoutKeysMakesEveryPageAndKeepsTheSameBytes) {
  TempDir dir;
  GitRepo repo(dir / "content");
  MakeWiki(repo);
  const Outcome first = Quillbook(dir.path(), {"--path", "content"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string recordPath = dir / "public/.quillbook-record";
  const std::string record = ReadAll(recordPath);
  const std::regex key(":[0-9a-f]{32} ");
  ASSERT_TRUE(std::regex_search(record, key));
  WriteAll(recordPath, std::regex_replace(record, key, " "));
  const auto before = Stamps(dir / "public");

  const Outcome again = Quillbook(dir.path(), {"--path", "content"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Counts(again.err), "unchanged=" + std::to_string(before.size()) + " written=0");
  EXPECT_EQ(Changed(before, Stamps(dir / "public")), std::set<std::string>{});
  EXPECT_TRUE(std::regex_search(ReadAll(recordPath), key));
}

// The search index is kept whole only while all of it is there as written:
// with one of its files gone, the rerun makes it again.
TEST(Rerun, ASearchFileGoneMakesTheIndexAgain) {
  TempDir dir;
  GitRepo repo(dir / "content");
  MakeWiki(repo);
  ASSERT_EQ(Quillbook(dir.path(), {"--path", "content"}).status, 0);
  std::vector<fs::path> parts;
  for (const auto& e : fs::recursive_directory_iterator(dir / "public/search-index")) {
    if (e.is_regular_file()) parts.push_back(e.path());
  }
  ASSERT_GE(parts.size(), 2u);
  for (const fs::path& gone : {parts.front(), parts.back()}) {
    SCOPED_TRACE(gone.string());
    fs::remove(gone);
    const Outcome again = Quillbook(dir.path(), {"--path", "content"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Counts(again.err), "unchanged=" + std::to_string(Stamps(dir / "public").size() - 1) + " written=1");
  }
  ASSERT_EQ(Quillbook(dir.path(), {"--path", "content", "--out", "fresh"}).status, 0);
  EXPECT_EQ(FirstDifference(Contents(dir / "public"), Contents(dir / "fresh")), "");
}

}  // namespace
}  // namespace quillbook::testing
