// Hostile file names and content, from a repository and from a plain folder:
// pages escape what they show, the log quotes what it prints, nothing is
// written outside the output folder, and nothing hangs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "util/quote.hpp"
#include "reliability/harness.hpp"

namespace quillbook::reliability {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Names that a careless program would mangle, execute or follow somewhere else.
const std::vector<std::string>& HostileNames() {
  static const std::vector<std::string> names = {
      "my notes.md",
      "quote\"d.md",
      "it's.md",
      "<script>alert(1)<\\script>.md",
      "a&b=c+d.md",
      "100%25 %zz.md",
      "new\nline.md",
      "tab\there.md",
      "bad\xff\xfe utf8.md",
      "-rf.md",
      "--help.md",
      "<b>folder</b>/page.md",
      "dir with space/it's \"here\".md",
      "-n/--out.md",
      "\xc3\x28 dir/x.md",
      "img/<img src=x onerror=alert(1)>.png",
      "data/100%.csv",
      "emoji \xf0\x9f\x98\x80/\xe2\x80\xae\xe2\x80\x8b.md",
  };
  return names;
}

// The body of every hostile file; the names show only where the layout puts them.
std::string Body(const std::string&) { return "---\n# Heading\n\nText & <b>bold</b>\n"; }

// Writes the names into `folder` as files (for the folder reader).
void WriteTree(const std::string& folder, const std::vector<std::string>& names) {
  for (const std::string& n : names) WriteAll(folder + "/" + n, Body(n));
}

// Builds the tree of `names` with plumbing (git's porcelain refuses some of them).
std::string BuildTree(const GitRepo& repo, const std::vector<std::string>& names, const std::string& prefix = "") {
  std::map<std::string, std::vector<std::string>> below;  // folder -> names inside it
  std::vector<TreeEntry> entries;
  for (const std::string& n : names) {
    const auto slash = n.find('/');
    if (slash == std::string::npos) {
      entries.push_back({"100644", n, repo.Blob(Body(prefix + n))});
    } else {
      below[n.substr(0, slash)].push_back(n.substr(slash + 1));
    }
  }
  for (const auto& [folder, inside] : below) {
    entries.push_back({"40000", folder, BuildTree(repo, inside, prefix + folder + "/")});
  }
  // Git orders entries by name bytes, a folder's name as if it ended in "/".
  std::sort(entries.begin(), entries.end(), [](const TreeEntry& a, const TreeEntry& b) {
    return (a.mode == "40000" ? a.name + "/" : a.name) < (b.mode == "40000" ? b.name + "/" : b.name);
  });
  return repo.Tree(entries);
}

// Every path under `root` stays below it: no link leads out, no entry is "..".
void ExpectContained(const std::string& root) {
  const fs::path canonical_root = fs::canonical(root);
  for (const auto& [path, kind] : Listing(root)) {
    const fs::path full = fs::path(root) / path;
    for (const auto& part : fs::path(path)) EXPECT_NE(part, "..") << path;
    if (kind.starts_with("-> ")) {
      const std::string target = kind.substr(3);
      EXPECT_TRUE(target.starts_with("./") && target.find('/', 2) == std::string::npos) << path << " " << kind;
      const fs::path resolved = fs::weakly_canonical(full.parent_path() / target);
      EXPECT_EQ(resolved.string().rfind(canonical_root.string() + "/", 0), 0u) << path << " -> " << resolved;
      EXPECT_TRUE(fs::is_regular_file(resolved)) << path << " -> " << target;
    }
  }
}

// The pages show hostile names only escaped: no raw markup from a name, and
// no more script elements than the layout itself has.
void ExpectEscapedPages(const std::string& root) {
  std::size_t pages = 0;
  std::size_t layout_scripts = std::string::npos;
  for (const auto& [path, kind] : Listing(root)) {
    if (kind != "file" || !path.ends_with(".html")) continue;
    ++pages;
    const std::string page = ReadAll(root + "/" + path);
    EXPECT_EQ(page.find("<script>alert"), std::string::npos) << path;
    EXPECT_EQ(page.find("<img src=x"), std::string::npos) << path;
    EXPECT_EQ(page.find("<b>folder"), std::string::npos) << path;
    EXPECT_EQ(page.find("quote\"d"), std::string::npos) << path;
    EXPECT_EQ(page.find("it's"), std::string::npos) << path;
    EXPECT_EQ(page.find('\0'), std::string::npos) << path;
    std::size_t scripts = 0;
    for (auto at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) ++scripts;
    if (path == "index.html" || path == "letzte-aenderungen.html") {
      EXPECT_EQ(scripts, 0u);  // it only sends the reader on, or lists the changes
    } else {
      if (layout_scripts == std::string::npos) layout_scripts = scripts;
      EXPECT_EQ(scripts, layout_scripts) << path;
    }
    // Every link target in the menu is a normalised URL: no raw space, quote or markup.
    for (auto at = page.find("href=\""); at != std::string::npos; at = page.find("href=\"", at + 1)) {
      const auto end = page.find('"', at + 6);
      ASSERT_NE(end, std::string::npos);
      const std::string href = page.substr(at + 6, end - at - 6);
      EXPECT_EQ(href.find_first_of(" <>'\n\t\\"), std::string::npos) << path << ": " << href;
    }
  }
  EXPECT_GT(pages, 0u);
}

// One quoted debug line per file, each its own line.
void ExpectQuotedLog(const std::string& err, const std::vector<std::string>& names) {
  std::multiset<std::string> logged;
  for (std::size_t start = 0; start < err.size();) {
    const auto nl = err.find('\n', start);
    const std::string line = err.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    start = nl == std::string::npos ? err.size() : nl + 1;
    const auto at = line.find("DBG Generate Page file=");
    if (at != std::string::npos) logged.insert(line.substr(at + 23));
  }
  for (const std::string& n : names) {
    const std::string shown = text::QuoteValue(n);
    EXPECT_EQ(logged.count(shown), 1u) << "log value for " << text::Quote(n) << " should be " << shown;
    EXPECT_EQ(shown.find('\n'), std::string::npos);
  }
}

TEST(HostileContentTest, NamesFromARepository) {
  TempDir dir;
  GitRepo repo(dir / "content");
  const std::string commit = repo.MakeCommit(BuildTree(repo, HostileNames()), {}, "names <b>&</b>\n",
                                             "<i>Evil</i> \"Author\" <e@x> 1700000000 +0100");
  repo.SetMain(commit);
  const Outcome o = Quillbook(dir.path(), {"--path", "content", "--out", "out"});
  ASSERT_FALSE(o.timed_out);
  ASSERT_EQ(o.signal, 0) << o.err;
  ASSERT_EQ(o.status, 0) << o.err;
  ExpectContained(dir / "out");
  ExpectEscapedPages(dir / "out");
  ExpectQuotedLog(o.err, HostileNames());
  const std::string page = ReadAll(dir / ("out/my notes_" + commit + ".html"));
  EXPECT_NE(page.find("names &lt;b&gt;&amp;&lt;/b&gt;"), std::string::npos) << "the message is escaped";
  EXPECT_NE(page.find("&lt;i&gt;Evil&lt;/i&gt; &#34;Author&#34;"), std::string::npos) << "the author is escaped";
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(dir.path())) beside.push_back(e.path().filename());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"content", "out"}));
}

TEST(HostileContentTest, NamesFromAFolder) {
  TempDir dir;
  WriteTree(dir / "content", HostileNames());
  const Outcome o = Quillbook(dir.path(), {"--no-git", "--path", "content", "--out", "out"});
  ASSERT_FALSE(o.timed_out);
  ASSERT_EQ(o.signal, 0) << o.err;
  ASSERT_EQ(o.status, 0) << o.err;
  ExpectContained(dir / "out");
  ExpectEscapedPages(dir / "out");
  ExpectQuotedLog(o.err, HostileNames());
}

// A name whose page name outgrows the system's limit of 255 bytes: the write
// fails with the system's error and the run ends with it.
TEST(HostileContentTest, LongestNamesFailAtTheirWrite) {
  for (const bool git : {true, false}) {
    SCOPED_TRACE(git ? "git" : "folder");
    TempDir dir;
    const std::string name = std::string(252, 'n') + ".md";  // 255 bytes
    std::string commit;
    if (git) {
      GitRepo repo(dir / "content");
      commit = repo.MakeCommit(repo.Tree({{"100644", name, repo.Blob("---\nlong\n")}}), {}, "m\n");
      repo.SetMain(commit);
    } else {
      WriteAll(dir / ("content/" + name), "---\nlong\n");
    }
    std::vector<std::string> args{"--path", "content", "--out", "out"};
    if (!git) args.push_back("--no-git");
    const Outcome o = Quillbook(dir.path(), args);
    ASSERT_FALSE(o.timed_out);
    ASSERT_EQ(o.signal, 0) << o.err;
    EXPECT_EQ(o.status, 1) << o.err;
    const std::string last = LastLogLine(o.err);
    EXPECT_EQ(last.rfind("FTL Error wile generate Page error=\"open out//" + std::string(252, 'n') + "_", 0), 0u)
        << last;
    EXPECT_TRUE(last.ends_with(".html: file name too long\"")) << last;
  }
}

// Folders nested deep enough that output paths reach the system's path limit.
TEST(HostileContentTest, VeryDeepFolders) {
  for (const auto& [levels, name_length] : {std::pair{300, 1}, std::pair{60, 60}}) {
    SCOPED_TRACE(levels);
    TempDir dir;
    std::string rel;
    for (int i = 0; i < levels; ++i) rel += std::string(name_length, static_cast<char>('a' + i % 26)) + "/";
    WriteAll(dir / ("content/" + rel + "deep.md"), "---\ndeep\n");
    const Outcome o = Quillbook(dir.path(), {"--no-git", "--path", "content", "--out", "out"});
    ASSERT_FALSE(o.timed_out);
    ASSERT_EQ(o.signal, 0) << o.err.substr(0, 2000);
    ASSERT_EQ(o.status, 0) << o.err.substr(0, 2000);
    ExpectContained(dir / "out");
  }
  // Beyond the limit (only a repository can hold such a tree): the write fails with the system's error.
  TempDir dir;
  GitRepo repo(dir / "content");
  std::string path;  // 80 levels of 60-byte names, the innermost "a...a"
  for (int i = 79; i >= 0; --i) path += std::string(60, static_cast<char>('a' + i % 26)) + "/";
  repo.SetMain(repo.MakeCommit(repo.PathTree(path + "deep.md", "---\ndeep\n"), {}, "deep\n"));
  const Outcome o = Quillbook(dir.path(), {"--path", "content", "--out", "out"});
  ASSERT_FALSE(o.timed_out);
  ASSERT_EQ(o.signal, 0) << o.err.substr(0, 2000);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(LastLogLine(o.err).ends_with(": file name too long\"")) << LastLogLine(o.err).substr(0, 300);
}

// Markdown bodies that strain the converter: NUL bytes, invalid UTF-8, one
// line of 50 MB, and runs of markup characters that invite quadratic work.
// One run of the program per body, each a test of its own; a body is made
// only by the test that runs it.
#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers every byte costs some twenty times as much: the line is
// 4 MB there, still far beyond any buffer of the run, and 50 MB elsewhere.
constexpr std::size_t kLongLine = std::size_t{4} << 20;
#else
constexpr std::size_t kLongLine = std::size_t{50} << 20;
#endif

struct StrainingBody {
  std::string name;
  std::string (*make)();
};

void PrintTo(const StrainingBody& b, std::ostream* os) { *os << b.name; }

std::string Repeat(std::string_view piece, int times) {
  std::string s;
  s.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

const StrainingBody kStrainingBodies[] = {
    {"nul", [] { return "---\na\0b\0\0c <b\0>\n"s; }},
    {"invalid", [] { return "---\n\xff\xfe \xc3\x28 \xed\xa0\x80 \xf4\x90\x80\x80 \xc0\xaf [\xff](\xfe) `\x80`\n"s; }},
    {"long_line", [] { return "---\n" + std::string(kLongLine, 'w') + "\n"; }},
    {"brackets", [] { return "---\n" + std::string(1 << 20, '[') + "\n"; }},
    {"closing", [] { return "---\n" + std::string(1 << 20, ']') + "\n"; }},
    {"stars", [] { return "---\n" + std::string(1 << 20, '*') + " a\n"; }},
    {"alternating", [] { return "---\n" + Repeat("*a_", 1 << 18); }},
    {"backticks",
     [] {
       std::string s = "---\n";
       for (int i = 1; i < 1500; ++i) s += std::string(i, '`') + " ";
       return s;
     }},
    {"links", [] { return "---\n" + Repeat("[a](", 1 << 17); }},
    {"angles", [] { return "---\n" + std::string(1 << 20, '<') + "\n"; }},
    {"quotes", [] { return "---\n" + Repeat("> ", 20000) + "deep\n"; }},
    {"lists", [] { return "---\n" + Repeat("- ", 5000) + "deep\n"; }},
    {"entities", [] { return "---\n" + Repeat("&#x", 1 << 17); }},
    {"table",
     [] { return "---\n|" + std::string(5000, 'a') + "|\n|" + Repeat("-|", 5000) + "\n" + Repeat("|x\n", 2000); }},
    {"footnotes",
     [] {
       std::string s = "---\n";
       for (int i = 0; i < 20000; ++i) s += "[^" + std::to_string(i) + "] ";
       s += "\n\n";
       for (int i = 0; i < 20000; ++i) s += "[^" + std::to_string(i) + "]: n\n";
       return s;
     }},
    {"html", [] { return "---\n" + Repeat("<div>", 100000) + "\n"; }},
};

class StrainingMarkdown : public ::testing::TestWithParam<StrainingBody> {};

TEST_P(StrainingMarkdown, EndsWithWholePages) {
  TempDir dir;
  WriteAll(dir / ("content/" + GetParam().name + ".md"), GetParam().make());
  const Outcome o = Quillbook(dir.path(), {"--no-git", "--path", "content", "--out", "out"}, 300);
  ASSERT_FALSE(o.timed_out) << "a body made the run hang";
  ASSERT_EQ(o.signal, 0) << o.err.substr(0, 2000);
  ASSERT_EQ(o.status, 0) << o.err.substr(0, 2000);
  int pages = 0;
  for (const auto& [path, kind] : Listing(dir / "out")) {
    if (kind != "file" || !path.ends_with(".html")) continue;
    if (path != "index.html" && path != "404.html" && path != "letzte-aenderungen.html") ++pages;
    const std::string page = ReadAll(dir / ("out/" + path));
    EXPECT_EQ(page.find('\0'), std::string::npos) << path << " holds a NUL byte";
    EXPECT_NE(page.find("</html>"), std::string::npos) << path << " is cut short";
  }
  EXPECT_EQ(pages, 1) << "the body's page is written";
  std::printf("straining Markdown (%s): peak memory %ld MB\n", GetParam().name.c_str(), o.max_rss_kb / 1024);
}

INSTANTIATE_TEST_SUITE_P(HostileContentTest, StrainingMarkdown, ::testing::ValuesIn(kStrainingBodies),
                         [](const ::testing::TestParamInfo<StrainingBody>& info) { return info.param.name; });

}  // namespace
}  // namespace quillbook::reliability
