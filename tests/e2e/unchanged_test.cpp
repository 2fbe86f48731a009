// Reruns over the program's own site write only the entries whose bytes or
// link targets changed; the others keep their inode and modification time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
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
    std::set<std::string> expected{"a_" + third + ".html",      "a.html",
                                   "a_" + second + ".html",     "search-index/pages/0.json",
                                   "search-index/terms/0.json", "search-index/words/0.json",
                                   "letzte-aenderungen.html",   "letzte-aenderungen.xml"};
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

}  // namespace
}  // namespace quillbook::testing
