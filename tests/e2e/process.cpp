/*
 * Starts a child process with its own folder, environment and standard streams, waits for it under
 * a time limit and gathers what it wrote. The strings and pointer arrays are prepared first, then
 * the spawn actions, and the capture files are read after the wait.
 */
#include "e2e/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>

#include "run/temp_dir.hpp"

extern char** environ;

namespace quillbook::testing {

Outcome RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                   const std::vector<std::pair<std::string, std::string>>& env) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : env) {
    if (value.empty()) vars.erase(name);
    else vars[name] = value;
  }
  std::vector<std::string> envText;
  for (const auto& [name, value] : vars) envText.push_back(name + "=" + value);
  // These arrays hold bare pointers into envText and argText, so each vector must be complete
  // before its pointers are taken and must outlive the spawn; a later push_back could move the
  // strings.
  std::vector<char*> envp, args;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argText = argv;
  for (auto& a : argText) args.push_back(a.data());
  args.push_back(nullptr);

  // Output goes to files, so a chatty program can never block on a full pipe.
  TempDir capture;
  const std::string outPath = capture / "stdout", errPath = capture / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  Outcome result;
  pid_t pid;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
    // A program that hangs is killed after a minute, so a test can never hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int wstatus = 0;
    pid_t waited = 0;
    bool killed = false;
    // The pause doubles from 500 microseconds (1000, 2000 and so on) up to 50 ms, so short
    // programs are noticed quickly. After the kill the wait blocks, because the child must still
    // be reaped.
    for (useconds_t pause = 500; waited == 0;) {
      waited = ::waitpid(pid, &wstatus, killed ? 0 : WNOHANG);
      if (waited < 0 && errno == EINTR) waited = 0;
      if (waited != 0) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        killed = true;
        continue;
      }
      ::usleep(pause);
      pause = std::min<useconds_t>(pause * 2, 50'000);
    }
    // A child ended by a signal, the timeout kill included, keeps status -1.
    if (waited == pid && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  } else {
    result.err = "cannot start " + argv[0];
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = ReadAll(outPath);
  // Appending keeps the message set above when the spawn failed.
  result.err += ReadAll(errPath);
  return result;
}

}  // namespace quillbook::testing
