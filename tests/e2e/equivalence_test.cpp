// Runs with one worker and with several give the same result: the same exit
// status, page lines, log lines and output tree (every file's bytes, every
// link's target), apart from the clock readings of the folder reader. The menu's
// folder ids follow from the folders' paths, so they are compared too.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/git_repo.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::testing {
namespace {

namespace fs = std::filesystem;

/// Whether `text` at `pos` has the shape `shape`: 'd' a decimal digit,
/// anything else itself.
bool HasShape(std::string_view text, std::size_t pos, std::string_view shape) {
  if (text.size() - pos < shape.size()) return false;
  for (std::size_t k = 0; k < shape.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[pos + k]);
    switch (shape[k]) {
      case 'd':
        if (!std::isdigit(c)) return false;
        break;
      default:
        if (c != static_cast<unsigned char>(shape[k])) return false;
    }
  }
  return true;
}

std::size_t SkipDigits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
  return pos;
}

/// `text` with every monotonic clock reading ("m=+0.004512345", "+" also as "&#43;") by "m=CLOCK" and, with
/// `dates`, every wall-clock time "2024-03-09 08:15:30.12345" (or "2024-03-09T07:15:30Z") by "DATE".
std::string Mask(std::string_view text, bool dates) {
  constexpr std::string_view kTime = "dddd-dd-dd dd:dd:dd";
  constexpr std::string_view kUtcTime = "dddd-dd-ddTdd:dd:ddZ";  // the feed's form
  std::string out;
  out.reserve(text.size());
  const char* s = text.data();
  const std::size_t n = text.size();
  std::size_t copied = 0;  // text[0, copied) is in `out`
  for (std::size_t i = 0; i < n;) {
    // A time has a '-' 4 bytes in and a clock reading starts with "m=": any
    // other position stays as it is (copied in runs, which keeps large pages
    // quick in unoptimised builds).
    if (!((dates && i + 4 < n && s[i + 4] == '-') || (s[i] == 'm' && i + 1 < n && s[i + 1] == '='))) {
      ++i;
      continue;
    }
    std::string_view replacement;
    std::size_t end = i;
    if (dates && HasShape(text, i, kTime)) {
      replacement = "DATE";
      end = i + kTime.size();
      if (end < n && s[end] == '.') end = SkipDigits(text, end + 1);
    } else if (dates && HasShape(text, i, kUtcTime)) {
      replacement = "DATE";
      end = i + kUtcTime.size();
    } else if (text.substr(i).starts_with("m=")) {
      std::size_t j = i + 2;
      for (std::string_view sign : {"+", "-", "&#43;"}) {
        if (text.substr(j).starts_with(sign)) {
          j += sign.size();
          break;
        }
      }
      const std::size_t whole = SkipDigits(text, j);
      if (whole > j && whole < n && s[whole] == '.') {
        const std::size_t digits = SkipDigits(text, whole + 1);
        if (digits > whole + 1) {
          replacement = "m=CLOCK";
          end = digits;
        }
      }
    }
    if (end == i) {
      ++i;
      continue;
    }
    out.append(s + copied, i - copied);
    out += replacement;
    i = copied = end;
  }
  out.append(s + copied, n - copied);
  return out;
}

/// The run's record with each entry's inode, birth time and hash left out
/// (pages of the folder reader hold clock readings): the same entries and
/// kinds in the same order.
std::string MaskRecord(const std::string& text) {
  std::string masked;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 2 && (line[0] == 'f' || line[0] == 'l' || line[0] == 'd') && line[1] == ' ') {
      const auto ino = line.find(' ', 2);
      const auto born = ino == std::string::npos ? ino : line.find(' ', ino + 1);
      const auto hash = born == std::string::npos ? born : line.find(' ', born + 1);
      if (hash != std::string::npos) line = line.substr(0, 2) + line.substr(hash + 1);
    }
    masked += line + "\n";
  }
  return masked;
}

/// Everything below `root` by relative path: "dir", "-> target" for a link, or
/// the file's masked bytes with its permission bits.
std::map<std::string, std::string> Snapshot(const std::string& root, bool dates) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      entries[rel] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      entries[rel] = "dir";
    } else {
      struct stat st {};
      ::lstat(it->path().c_str(), &st);
      const std::string bytes = ReadAll(it->path());
      entries[rel] = "mode " + std::to_string(st.st_mode & 07777) + "\n" +
                     (rel == ".quillbook-record" ? MaskRecord(bytes) : Mask(bytes, dates));
    }
  }
  return entries;
}

/// What one run shows to the outside.
struct RunView {
  int status = -1;
  std::string out;                          ///< page lines
  std::vector<std::string> log;             ///< log lines without their times
  std::map<std::string, std::string> tree;  ///< the output folder
};

/// Runs the program in `cwd` with `args`, QUILLBOOK_JOBS set to `jobs` (empty:
/// unset, the default count), output into a fresh `cwd`/public; with `closed`,
/// standard input and standard error are not open when the program starts.
RunView RunWithJobs(const std::string& cwd, std::vector<std::string> args, const std::string& jobs, bool dates,
                    bool closed = false) {
  fs::remove_all(cwd + "/public");  // each run starts without an output folder
  std::vector<std::string> argv{ProgramPath(), "--out", "public"};
  argv.insert(argv.end(), args.begin(), args.end());
  EnvChanges env{{"NO_COLOR", "1"}, {"QUILLBOOK_JOBS", jobs}};
  if (jobs.empty()) env["QUILLBOOK_JOBS"] = std::nullopt;
  RunOptions how;
  how.cwd = cwd;
  how.env = env;
  if (closed) how.in = how.err = Stream::Closed;
  const Outcome o = RunProgram(argv, how);
  RunView v;
  v.status = o.status;
  v.out = o.out;
  for (const std::string& line : LogLines(o.err)) v.log.push_back(Mask(line, dates));
  v.tree = Snapshot(cwd + "/public", dates);
  return v;
}

/// The first differing entry of two trees, for a readable failure message.
std::string FirstDifference(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  for (const auto& [path, what] : a) {
    auto it = b.find(path);
    if (it == b.end()) return path + " only in the one-worker run";
    if (it->second != what) return path + " differs";
  }
  for (const auto& [path, what] : b) {
    if (!a.contains(path)) return path + " only in the run with several workers";
  }
  return "";
}

/// Runs `args` in `cwd` with one worker, the default count and three workers,
/// expects the same outcome from all, and returns the one-worker run.
RunView ExpectSameForAnyJobCount(const std::string& cwd, const std::vector<std::string>& args, bool dates) {
  const RunView one = RunWithJobs(cwd, args, "1", dates);
  for (const std::string jobs : {"", "3"}) {
    const RunView many = RunWithJobs(cwd, args, jobs, dates);
    const std::string label = "QUILLBOOK_JOBS=" + (jobs.empty() ? std::string("(unset)") : jobs);
    EXPECT_EQ(many.status, one.status) << label;
    EXPECT_EQ(many.out, one.out) << label;
    EXPECT_EQ(many.log, one.log) << label;
    EXPECT_EQ(FirstDifference(one.tree, many.tree), "") << label;
  }
  // With standard input and error closed, no file the run opens may take their
  // place: the pages and the page lines stay the same.
  const RunView closed = RunWithJobs(cwd, args, "3", dates, true);
  EXPECT_EQ(closed.status, one.status) << "closed streams";
  EXPECT_EQ(closed.out, one.out) << "closed streams";
  EXPECT_EQ(FirstDifference(one.tree, closed.tree), "") << "closed streams";
  return one;
}

const Signature kAda{"Ada", "2024-03-09T08:15:30+01:00"};
const Signature kBob{"Bob", "2024-04-01T12:00:00-01:30"};

/// Writes the content of a wiki with `pages` pages spread over nested folders,
/// some binaries and names outside ASCII; `round` varies the text.
void WriteWiki(const GitRepo& repo, int pages, int round) {
  const char* folders[] = {"", "guide/", "guide/deep/", "Übersicht/", "ref/api/v1/"};
  for (int p = 0; p < pages; ++p) {
    if ((p + round) % 3 != 0 && round > 0) continue;  // later rounds change a third of the pages
    const std::string name = std::string(folders[p % 5]) + "page " + std::to_string(p) + ".md";
    std::string text = "title: Page " + std::to_string(p) + (p % 4 == 0 ? " & <more>" : "") +
                       "\norder: " + std::to_string((p * 37) % 11) + "\n---\n# Heading\n\nRound " +
                       std::to_string(round) + " of *page* " + std::to_string(p) +
                       ".\n\n| a | b |\n|---|:-:|\n| 1 | 2 |\n\n- [ ] task\n";
    for (int k = 0; k < p % 7; ++k)
      text += "\nMore text " + std::to_string(k) + " with a [link](/guide/page 1.html).\n";
    repo.Write(name, text);
  }
  repo.Write("img/pic " + std::to_string(round % 2) + ".png",
             std::string("\x89PNG\r\n\x1a\n", 8) + std::to_string(round));
  repo.Write("LICENSE", "license round " + std::to_string(round) + "\n");
}

TEST(EquivalenceTest, SmallHistory) {
  TempDir dir;
  GitRepo repo(dir / "content");
  repo.Write("Start.md", "title: Start\n---\n# Hello\n");
  repo.Write("docs/a.md", "one\n");
  repo.Write("docs/b.txt", "plain\n");
  repo.Write("img/logo.png", std::string("\x89PNG\r\n\x1a\n\0\xff", 10));
  repo.Commit("first\n", kAda);
  repo.Write("docs/a.md", "title: A\n---\ntwo\n");
  repo.Remove("docs/b.txt");
  repo.Commit("second\n", kBob);
  repo.Write("docs/a.md", "three\n");
  repo.Write("docs/sub/c.md", "order: 1\n---\nc\n");
  repo.Commit("third\n", kAda);
  for (const bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "compact" : "default");
    std::vector<std::string> args{"--path", "content"};
    if (compact) args.push_back("--compact");
    const RunView v = ExpectSameForAnyJobCount(dir.path(), args, false);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(Lines(v.out).size(), 5u) << v.out;  // Start, a three times, c
    EXPECT_EQ(v.tree.contains("menu.js"), compact);
  }
}

TEST(EquivalenceTest, GeneratedHistoryWithManyPages) {
  TempDir dir;
  GitRepo repo(dir / "content");
  for (int round = 0; round < 8; ++round) {
    WriteWiki(repo, 90, round);
    if (round == 5) repo.Remove("guide/page 1.md");
    repo.Commit("round " + std::to_string(round) + "\n", round % 2 ? kAda : kBob);
  }
  const RunView v = ExpectSameForAnyJobCount(dir.path(), {"--path", "content"}, false);
  EXPECT_EQ(v.status, 0) << (v.log.empty() ? "" : v.log.back());
  EXPECT_GT(Lines(v.out).size(), 200u);
}

TEST(EquivalenceTest, CurrentStateWithoutGit) {
  TempDir dir;
  GitRepo repo(dir / "content");
  WriteWiki(repo, 120, 0);
  const RunView v = ExpectSameForAnyJobCount(dir.path(), {"--path", "content", "--no-git"}, true);
  EXPECT_EQ(v.status, 0) << (v.log.empty() ? "" : v.log.back());
  EXPECT_EQ(Lines(v.out).size(), 120u);
}

TEST(EquivalenceTest, BenchmarkWikiSmallPreset) {
  // The repository root: QUILLBOOK_SOURCE_DIR, else two folders above this file.
  const char* source = std::getenv("QUILLBOOK_SOURCE_DIR");
  const std::string root = source ? source : fs::path(__FILE__).parent_path().parent_path().parent_path().string();
  const std::string script = root + "/../shared/bench/make-wiki-repo";
  if (!fs::exists(script)) GTEST_SKIP() << "no wiki generator at " << script;
  TempDir dir;
  const Outcome made = RunProgram({"python3", script, dir / "content", "--preset", "small"}, dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
  const RunView v = ExpectSameForAnyJobCount(dir.path(), {"--path", "content"}, false);
  EXPECT_EQ(v.status, 0) << (v.log.empty() ? "" : v.log.back());
  EXPECT_GT(Lines(v.out).size(), 100u);
}

// Runs that fail half-way through a long list: what was written before the
// failing file is the same, and nothing of the files after it exists.
struct HalfWayCase {
  std::string name;
  bool git;
  std::string block;  ///< what makes the file in the middle fail
};

void PrintTo(const HalfWayCase& c, std::ostream* os) { *os << c.name; }

class HalfWayFailures : public ::testing::TestWithParam<HalfWayCase> {};

TEST_P(HalfWayFailures, KeepWhatCameBeforeTheFailingFile) {
  const HalfWayCase& c = GetParam();
  TempDir dir;
  GitRepo repo(dir / "content");
  for (int p = 0; p < 150; ++p) {
    repo.Write("a/p" + std::to_string(1000 + p) + ".md", "title: A " + std::to_string(p) + "\n---\ntext\n");
    repo.Write("z/q" + std::to_string(1000 + p) + ".md", "title: Z " + std::to_string(p) + "\n---\ntext\n");
  }
  if (c.block == "folder") {
    repo.Write("m/b", "plain");
    repo.Write(c.git ? "m/b_" + std::string(40, '0') + "/c.md" : "m/b_abc/c.md", "c\n");
  } else if (c.block == "link") {
    repo.Write("m/a.html", "<p>plain</p>");
    repo.Write("m/a.md", "page\n");
  } else {
    repo.Write("m/lost.bin", "a copy whose blob is damaged\n");
  }
  const std::string head = repo.Commit("all\n", kAda);
  if (c.git && c.block == "folder") {
    // The copy's folder name holds the commit id, known only now: move c.md there.
    fs::rename(dir / ("content/m/b_" + std::string(40, '0')), dir / ("content/m/b_" + head));
    repo.Commit("move\n", kAda);
  }
  if (c.block == "blob") {
    const std::string object = repo.ObjectPath(repo.Git({"rev-parse", "HEAD:m/lost.bin"}));
    fs::remove(object);
    WriteAll(object, "not a zlib stream");
  }
  std::vector<std::string> args{"--path", "content"};
  if (!c.git) args.push_back("--no-git");
  const RunView v = ExpectSameForAnyJobCount(dir.path(), args, !c.git);
  EXPECT_EQ(v.status, 1);
  EXPECT_TRUE(v.tree.contains("a")) << "the files before the failing one are written";
  EXPECT_FALSE(v.tree.contains("z")) << "nothing of the files after the failing one";
  EXPECT_FALSE(v.tree.contains("output.css"));
}

INSTANTIATE_TEST_SUITE_P(EquivalenceTest, HalfWayFailures,
                         ::testing::Values(
                             // The copy of "m/b" takes the name of the folder the next page needs.
                             HalfWayCase{"FolderTakenByACopy", false, "folder"},
                             HalfWayCase{"FolderTakenByACopyFromTheHistory", true, "folder"},
                             // A page and a plain file claim the same latest link.
                             HalfWayCase{"LinkClaimedTwice", true, "link"},
                             // A blob of the history is present but cannot be inflated.
                             HalfWayCase{"DamagedObjectStore", true, "blob"}),
                         [](const ::testing::TestParamInfo<HalfWayCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quillbook::testing
