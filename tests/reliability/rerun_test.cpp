// A run over its own earlier site: stopped by SIGTERM at random moments it
// leaves every entry whole and the earlier site's other entries serving; read
// while it runs, the site's files are always there and always whole; a second
// run on the same folder is turned away at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "reliability/harness.hpp"

extern char** environ;

namespace quillbook::reliability {
namespace {

namespace fs = std::filesystem;

// Every file's bytes and every link's target below `root`, by relative path
// (the record left out).
std::map<std::string, std::string> Contents(const std::string& root) {
  std::map<std::string, std::string> all;
  for (const auto& [path, kind] : Listing(root)) {
    if (kind == "dir") continue;
    all[path] = kind == "file" ? ReadAll(root + "/" + path) : kind;
  }
  return all;
}

// A wiki with a history of two states: `first` with 60 pages in 6 folders,
// then every page edited and one more added, so that a rerun replaces every
// page of the first state in place and adds new ones.
struct TwoStates {
  TempDir dir;
  GitRepo repo{dir / "wiki"};
  std::string first;
  std::map<std::string, std::string> site1, site2;  ///< the complete sites of both states
  std::chrono::microseconds whole{0};               ///< how long the second site took to write

  TwoStates() {
    for (int i = 0; i < 60; ++i) {
      repo.Write("f" + std::to_string(i % 6) + "/p" + std::to_string(i) + ".md",
                 "title: Page " + std::to_string(i) + "\n---\n# One\n\n" + std::string(500, 'a') + "\n");
    }
    repo.Write("img/x.png", "png one");
    first = repo.Commit("one\n");
    site1 = Site("ref1");
    for (int i = 0; i < 60; ++i) {
      repo.Write("f" + std::to_string(i % 6) + "/p" + std::to_string(i) + ".md",
                 "title: Page " + std::to_string(i) + "\n---\n# Two\n\n" + std::string(500, 'b') + "\n");
    }
    repo.Write("new.md", "---\nnew\n");
    repo.Write("img/x.png", "png two");
    repo.Commit("two\n");
    const auto begin = std::chrono::steady_clock::now();
    site2 = Site("ref2");
    whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
  }

  // HEAD at the second state, or at the first.
  void Checkout(bool second) const { repo.Git({"checkout", "-q", second ? "main" : first}); }

  // The complete site of HEAD in `out`.
  std::map<std::string, std::string> Site(const std::string& out) const {
    const Outcome o = Quillbook(dir.path(), {"--path", "wiki", "--out", out});
    EXPECT_EQ(o.status, 0) << o.err;
    return Contents(dir / out);
  }

  // `out` made anew as the complete site of the first state.
  void FirstSiteAt(const std::string& out) const {
    fs::remove_all(dir / out);
    repo.Git({"checkout", "-q", first});
    const Outcome o = Quillbook(dir.path(), {"--path", "wiki", "--out", out});
    repo.Git({"checkout", "-q", "main"});
    ASSERT_EQ(o.status, 0) << o.err;
  }
};

// Starts the program on the second state into `out`; its standard error goes to `err`.
pid_t Start(const TwoStates& s, const std::string& out, const std::string& err) {
  const std::string program = ProgramPath();
  std::vector<std::string> args{program, "--path", "wiki", "--out", out};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, s.dir.path().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> env{"NO_COLOR=1"};
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("NO_COLOR=")) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(rc, 0);
  return rc == 0 ? pid : -1;
}

int Wait(pid_t pid) {
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  return status;
}

// Runs from one state to the other and back, each stopped at a random moment
// and then completed by the next run.
TEST(RerunTest, InterruptedAtRandomMomentsLeavesAWholeSite) {
  TwoStates s;
  s.FirstSiteAt("out");
  std::mt19937 random(19);
  std::uniform_int_distribution<long> at(0, s.whole.count());
  int stopped = 0;
  for (int trial = 0; trial < 4; ++trial) {
    SCOPED_TRACE(trial);
    const bool toSecond = trial % 2 == 0;
    const auto& from = toSecond ? s.site1 : s.site2;
    const auto& to = toSecond ? s.site2 : s.site1;
    s.Checkout(toSecond);
    const pid_t pid = Start(s, "out", s.dir / "err");
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(at(random)));
    ::kill(pid, SIGTERM);
    const int status = Wait(pid);
    const std::map<std::string, std::string> now = Contents(s.dir / "out");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      EXPECT_EQ(now, to) << "a run that was not stopped writes the whole site";
      continue;
    }
    ++stopped;
    if (WIFSIGNALED(status)) {
      // Before the writing begins, and after it has ended, a signal ends the
      // run as usual: the site is the one before or the one after.
      EXPECT_EQ(WTERMSIG(status), SIGTERM);
      EXPECT_TRUE(now == from || now == to);
    } else {
      EXPECT_EQ(LastLogLine(ReadAll(s.dir / "err")), FatalLine("interrupted by SIGTERM"));
    }
    EXPECT_FALSE(fs::exists(s.dir / "out/.quillbook-tmp"));
    for (const auto& [path, bytes] : now) {
      const auto one = from.find(path), two = to.find(path);
      const bool whole = (one != from.end() && one->second == bytes) || (two != to.end() && two->second == bytes);
      EXPECT_TRUE(whole) << path << " is neither the earlier entry nor the new one";
    }
    // Entries of the earlier site that the new one lacks are removed only once
    // every entry of the new site is in place; before that they all stay.
    const bool newSiteWhole = std::ranges::all_of(to, [&](const auto& entry) {
      const auto it = now.find(entry.first);
      return it != now.end() && it->second == entry.second;
    });
    if (!newSiteWhole) {
      for (const auto& [path, bytes] : from) EXPECT_TRUE(now.contains(path)) << path << " of the earlier site is gone";
    }
    // The next run takes the folder over and completes it.
    const Outcome next = Quillbook(s.dir.path(), {"--path", "wiki", "--out", "out"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(Contents(s.dir / "out"), to);
  }
  s.Checkout(true);
  std::cout << "[          ] " << stopped << " of 4 runs were stopped before their end\n";
}

TEST(RerunTest, ReadersAlwaysFindWholeFiles) {
  TwoStates s;
  s.FirstSiteAt("out");
  std::vector<std::string> sampled{"index.html", "output.css", "search.js", "search-index/index.json"};
  for (const auto& [path, bytes] : s.site1) {
    if (path.starts_with("f3/") && !bytes.starts_with("-> ") && sampled.size() < 12) sampled.push_back(path);
  }
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::string fault;
  std::thread poller([&] {
    while (!done.load()) {
      for (const std::string& path : sampled) {
        std::ifstream in(s.dir / ("out/" + path), std::ios::binary);
        if (!in) {
          fault = path + " was missing";
          return;
        }
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string want1 = s.site1.at(path);
        const auto two = s.site2.find(path);
        if (bytes != want1 && (two == s.site2.end() || bytes != two->second)) {
          fault = path + " was read half-written";
          return;
        }
        ++reads;
      }
    }
  });
  const int status = Wait(Start(s, "out", s.dir / "err"));
  done = true;
  poller.join();
  EXPECT_EQ(status, 0) << ReadAll(s.dir / "err");
  EXPECT_EQ(fault, "");
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(Contents(s.dir / "out"), s.site2);
}

// Another run holding the folder's lock (here the test itself) turns the run
// away before it reads anything, and nothing changes.
TEST(RerunTest, ASecondRunOnTheSameFolderIsTurnedAwayAtOnce) {
  TwoStates s;
  s.FirstSiteAt("out");
  const int fd = ::open((s.dir / "out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const Outcome second = Quillbook(s.dir.path(), {"--path", "wiki", "--out", "out"});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(LastLogLine(second.err), FatalLine("another run is writing out"));
  EXPECT_EQ(Contents(s.dir / "out"), s.site1);
  ::close(fd);
  const Outcome third = Quillbook(s.dir.path(), {"--path", "wiki", "--out", "out"});
  EXPECT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(Contents(s.dir / "out"), s.site2);
}

}  // namespace
}  // namespace quillbook::reliability
