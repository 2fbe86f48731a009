// How the process meets its surroundings: closed or broken standard streams,
// and limits on memory and threads. Whatever happens, the run ends with an exit
// status and, when it fails, with the fatal line; never with a signal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/git_repo.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace quillbook::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kPages = 60;

// Enough pages in two commits that three workers have pages staged (and files
// open) while log lines are written.
struct Wiki {
  TempDir dir;
  GitRepo repo{dir / "content"};

  Wiki() {
    for (int i = 0; i < kPages; ++i) repo.Write("p" + std::to_string(i) + ".md", "# Page " + std::to_string(i) + "\n");
    repo.Commit("one\n");
    for (int i = 0; i < kPages; i += 2) repo.Write("p" + std::to_string(i) + ".md", "changed\n");
    repo.Commit("two\n");
  }

  Outcome Generate(const std::string& out, Stream in, Stream stdout_, Stream stderr_) const {
    RunOptions how;
    how.cwd = dir.path();
    how.env = {{"NO_COLOR", "1"}, {"QUILLBOOK_JOBS", "3"}};
    how.in = in;
    how.out = stdout_;
    how.err = stderr_;
    return RunProgram({ProgramPath(), "--path", "content", "--out", out}, how);
  }
};

std::string Name(Stream s) {
  switch (s) {
    case Stream::Captured: return "captured";
    case Stream::Closed: return "closed";
    case Stream::BrokenPipe: return "broken pipe";
  }
  return "?";
}

// Every regular file below `root` that holds a piece of a log line.
std::vector<std::string> FilesWithLogLines(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& [rel, kind] : Listing(root)) {
    if (kind != "file") continue;
    const std::string bytes = ReadAll(root + "/" + rel);
    if (bytes.find("Generate Page") != std::string::npos || bytes.find("Hello world") != std::string::npos ||
        bytes.find("Remove out folder") != std::string::npos) {
      found.push_back(rel);
    }
  }
  return found;
}

TEST(EntryTest, ClosedOrBrokenStandardStreamsLeaveTheSiteWhole) {
  const Wiki wiki;
  const Outcome reference = wiki.Generate("reference", Stream::Captured, Stream::Captured, Stream::Captured);
  ASSERT_EQ(reference.status, 0) << reference.err;
  const auto expected = Listing(wiki.dir / "reference");
  ASSERT_EQ(expected.count("output.css"), 1u);
  ASSERT_GT(expected.size(), static_cast<std::size_t>(2 * kPages));

  const struct {
    Stream in, out, err;
  } cases[] = {
      {Stream::Captured, Stream::Captured, Stream::Closed},
      {Stream::Closed, Stream::Closed, Stream::Closed},
      {Stream::Captured, Stream::Closed, Stream::Captured},
      {Stream::Closed, Stream::Captured, Stream::Captured},
      // A reader that is gone before the first page line: the run goes on to the end.
      {Stream::Captured, Stream::BrokenPipe, Stream::Captured},
      {Stream::Captured, Stream::BrokenPipe, Stream::BrokenPipe},
      {Stream::Closed, Stream::BrokenPipe, Stream::Closed},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("stdin " + Name(c.in) + ", stdout " + Name(c.out) + ", stderr " + Name(c.err));
    const std::string out = "site" + std::to_string(n++);
    const Outcome o = wiki.Generate(out, c.in, c.out, c.err);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Listing(wiki.dir / out), expected);
    EXPECT_EQ(FilesWithLogLines(wiki.dir / out), std::vector<std::string>{});
    if (c.err == Stream::Captured) {
      EXPECT_EQ(o.err.find(" FTL "), std::string::npos) << o.err;
    }
  }
}

TEST(EntryTest, HelpToAReaderThatIsGone) {
  RunOptions how;
  how.out = Stream::BrokenPipe;
  how.env = {{"NO_COLOR", "1"}};
  const Outcome o = RunProgram({ProgramPath(), "--help"}, how);
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.err.find("INF Hello world foo=bar\n"), std::string::npos) << o.err;
}

bool OnPath(const std::string& program) { return RunProgram({"sh", "-c", "command -v " + program}).status == 0; }

// The address space is too small for the content: the allocation that fails
// ends the run with the fatal line and exit status 1, not an abort.
TEST(EntryTest, OutOfMemoryEndsWithTheFatalLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  if (!OnPath("prlimit")) GTEST_SKIP() << "prlimit is not installed";
  TempDir dir;
  constexpr std::size_t kMiB = 1024 * 1024;
  {
    std::string line(99, 'w');
    line += '\n';
    std::string body;
    body.reserve(48 * kMiB);
    while (body.size() < 48 * kMiB) body += line;
    WriteAll(dir / "content/huge.md", body);
  }
  const Outcome o =
      RunProgram({"prlimit", "--as=" + std::to_string(64 * kMiB), ProgramPath(), "--no-git", "--path", "content"},
                 dir.path(), {{"NO_COLOR", "1"}, {"QUILLBOOK_JOBS", "1"}});
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(LastLogLine(o.err), "FTL Error wile generate Page error=\"out of memory\"") << o.err;
}

// No thread can be started (a process limit, as in containers with a pid
// limit): the run either goes on with the threads it has or ends with the
// fatal line; it never aborts.
TEST(EntryTest, ThreadLimitNeverAborts) {
  if (!OnPath("prlimit")) GTEST_SKIP() << "prlimit is not installed";
  // The limit is set first and then inherited: it does not bind root, so as
  // root the run is made by an unprivileged user, which setpriv starts
  // itself. The limit counts every process of that user on the machine, so
  // the user is one of its own (a uid no account has, from this process's
  // id): runs as "nobody" elsewhere, other test runs included, cannot use it up.
  std::vector<std::string> argv{"prlimit", "--nproc=1"};
  if (::geteuid() == 0) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "cannot run the program as uid 65534 (setpriv, and a path it may enter)";
    const std::vector<std::string> nobody = AsNobody(200000 + static_cast<unsigned>(::getpid()) % 100000);
    argv.insert(argv.end(), nobody.begin(), nobody.end());
  }
  argv.insert(argv.end(), {ProgramPath(), "--no-git", "--path", "content"});
  TempDir dir;
  for (int i = 0; i < 20; ++i) WriteAll(dir / ("content/p" + std::to_string(i) + ".md"), "# page\n");
  fs::permissions(dir.path(), fs::perms::all);  // writable for whoever runs the program
  EnvChanges env{{"NO_COLOR", "1"}, {"QUILLBOOK_JOBS", "3"}};
#if defined(__SANITIZE_ADDRESS__)
  // The leak check at exit needs a thread of its own, which the limit forbids.
  env["ASAN_OPTIONS"] = "detect_leaks=0";
#endif
  const Outcome o = RunProgram(argv, dir.path(), env);
  EXPECT_EQ(o.signal, 0) << o.err;
  if (o.status == 0) {
    EXPECT_TRUE(fs::exists(dir / "public/output.css")) << o.err;
    EXPECT_EQ(o.err.find(" FTL "), std::string::npos) << o.err;
  } else {
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(LastLogLine(o.err).rfind("FTL Error wile generate Page error=", 0), 0u) << o.err;
  }
}

}  // namespace
}  // namespace quillbook::testing
