/*
 * Starts a child with posix_spawnp, polls wait4 until it ends, and turns its wait status, resource
 * usage and output files into an Outcome. Input is written to a file in a temporary folder before
 * the spawn, and outputs are read back only after the wait. Quillbook, CanRunAsNobody and the
 * shorter RunProgram all go through the RunOptions form; Lines, LogLines and LastLogLine then cut
 * captured text up for comparison.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "support/temp_dir.hpp"
#include "util/quote.hpp"

extern char** environ;

namespace quillbook::testing {
namespace {

// Inherited variables go into a map first, so a change replaces or erases an entry instead of
// adding a second one of the same name.
std::vector<std::string> Environment(const EnvChanges& changes) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const char* eq = std::strchr(*e, '=');
    // Splits at the first '=', so "A=b=c" gives A the value "b=c"; an entry without '=' is
    // dropped.
    if (eq != nullptr) vars[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      vars[name] = *value;
    } else {
      vars.erase(name);
    }
  }
  std::vector<std::string> entries;
  for (const auto& [name, value] : vars) entries.push_back(name + "=" + value);
  return entries;
}

// The pointers lead into `texts`, which must outlive them and stay unchanged; the closing null
// marks the end of the array for the spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9; }

}  // namespace

Outcome RunProgram(const std::vector<std::string>& argv, const RunOptions& how) {
  std::vector<std::string> env_text = Environment(how.env);
  std::vector<std::string> arg_text = argv;
  std::vector<char*> envp = Pointers(env_text), args = Pointers(arg_text);

  // Removed with its files on every return, so the output has to be in `result` before then.
  TempDir capture;
  const std::string in_path = capture / "stdin", out_path = capture / "stdout", err_path = capture / "stderr";
  WriteAll(in_path, how.input);

  // -1 marks an end that was never made, which the closing loop skips. O_CLOEXEC keeps the
  // original descriptors out of the child; the copies made by dup2 lack that flag and stay open.
  int broken[2] = {-1, -1};
  if ((how.out == Stream::BrokenPipe || how.err == Stream::BrokenPipe) && ::pipe2(broken, O_CLOEXEC) != 0) {
    Outcome failed;
    failed.err = "cannot make a pipe\n";
    return failed;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (how.in == Stream::Captured) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in_path.c_str(), O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  }
  const auto output = [&](int fd, Stream stream, const std::string& path) {
    if (stream == Stream::Captured) {
      posix_spawn_file_actions_addopen(&actions, fd, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else if (stream == Stream::BrokenPipe) {
      posix_spawn_file_actions_adddup2(&actions, broken[1], fd);
    } else {
      posix_spawn_file_actions_addclose(&actions, fd);
    }
  };
  output(STDOUT_FILENO, how.out, out_path);
  output(STDERR_FILENO, how.err, err_path);
  // File actions run in the order they were added, so the capture files are opened before the
  // folder changes.
  if (!how.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, how.cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so a kill after the time limit reaches its children too.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's pid its group id as well, which is why the kill below can address
  // -pid.
  posix_spawnattr_setpgroup(&attr, 0);

  Outcome result;
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
  // The reading end goes before the child can write: every write of the child meets a closed pipe.
  for (const int fd : broken) {
    if (fd >= 0) ::close(fd);
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number instead of setting errno. `status` stays -1 here.
  if (spawned != 0) {
    result.err = "cannot start " + argv[0] + ": " + std::strerror(spawned) + "\n";
    return result;
  }
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  int wstatus = 0;
  rusage usage{};
  for (useconds_t pause = 500;;) {
    // With WNOHANG a result of 0 means the child is still running. Once the group has been killed,
    // the flag is 0 and the call blocks until the child is reaped.
    const pid_t waited = ::wait4(pid, &wstatus, result.timed_out ? 0 : WNOHANG, &usage);
    if (waited == pid) break;
    if (waited < 0 && errno != EINTR) break;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!result.timed_out && Seconds(now) - Seconds(start) >= how.timeout_seconds) {
      result.timed_out = true;
      ::kill(-pid, SIGKILL);
      continue;
    }
    ::usleep(pause);
    // The pause doubles from 500 microseconds up to 32000 (16000 is still below the limit), so
    // short runs end promptly and long ones cost few wake-ups.
    pause = pause < 20'000 ? pause * 2 : pause;
  }
  // A child ended by a signal keeps `status` at -1, so a test for 0 cannot take it for a success.
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  result.max_rss_kb = usage.ru_maxrss;
  if (how.out == Stream::Captured) result.out = ReadAll(out_path);
  if (how.err == Stream::Captured) result.err = ReadAll(err_path);
  return result;
}

Outcome RunProgram(const std::vector<std::string>& argv, const std::string& cwd, const EnvChanges& env) {
  RunOptions how;
  how.cwd = cwd;
  how.env = env;
  return RunProgram(argv, how);
}

std::string ProgramPath() {
  const char* bin = std::getenv("QUILLBOOK_BIN");
  // A variable that is set but empty counts as unset.
  return bin != nullptr && *bin != '\0' ? bin : "quillbook";
}

std::vector<std::string> AsNobody(unsigned uid) {
  const std::string id = std::to_string(uid);
  return {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
}

// The user is checked on each call, but the trial run happens once per process and its answer is
// kept. If setpriv cannot be started, `status` is -1 and the answer is false.
bool CanRunAsNobody() {
  if (::geteuid() != 0) return false;
  static const bool can = [] {
    std::vector<std::string> argv = AsNobody();
    argv.insert(argv.end(), {ProgramPath(), "--help"});
    return RunProgram(argv).status == 0;
  }();
  return can;
}

Outcome Quillbook(const std::string& cwd, const std::vector<std::string>& args, int timeout_seconds) {
  RunOptions how;
  how.cwd = cwd;
  how.env = {{"NO_COLOR", "1"}};
  how.timeout_seconds = timeout_seconds;
  std::vector<std::string> argv{ProgramPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, how);
}

// A final line feed adds no empty line, but empty lines inside stay: "a\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> LogLines(const std::string& err) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(err)) {
    // Cuts after the first space, so "12:00 WRN Remove" becomes "WRN Remove"; a line without a
    // space is kept whole.
    const auto space = line.find(' ');
    lines.push_back(space == std::string::npos ? line : line.substr(space + 1));
  }
  return lines;
}

std::string LastLogLine(const std::string& err) {
  const std::vector<std::string> lines = LogLines(err);
  return lines.empty() ? "" : lines.back();
}

std::string FatalLine(const std::string& error) {
  return "FTL Error wile generate Page error=" + text::QuoteValue(error);
}

}  // namespace quillbook::testing
