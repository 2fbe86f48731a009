/*
 * Runs a program with its two output streams captured, and masks clock times so that log lines can
 * be compared. RunChild builds the environment and argument arrays, spawns the child with pipes on
 * its standard output and error, drains both and then reaps it. MaskTimes is a separate pass over
 * text already collected.
 */
#include "child.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <regex>

extern char** environ;

namespace quillbook::test {

std::string ProgramPath() {
  const char* bin = std::getenv("QUILLBOOK_BIN");
  return bin ? bin : "";
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args, const EnvChanges& env,
                     const std::string& cwd) {
  std::map<std::string, std::optional<std::string>> vars;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq) vars[std::string(*e, static_cast<std::size_t>(eq - *e))] = std::string(eq + 1);
  }
  // Dropped before the changes are applied, so that a caller can still set it through `env`.
  vars.erase("NO_COLOR");
  for (const auto& [name, value] : env) vars[name] = value;
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : vars) {
    if (value) env_strings.push_back(name + "=" + *value);
  }
  std::vector<char*> envp;
  // envp points into these strings, so env_strings must not change from here until the spawn; argv
  // below is tied to argv_strings in the same way.
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  ChildResult result;
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write ends, or read would never report the end of the output. This
  // also lets the loop below finish when the spawn failed.
  close(out_pipe[1]);
  close(err_pipe[1]);

  // Read both pipes until both are closed, so that neither can fill up and block the child.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up without data also sets revents; the read then returns 0, which closes this side.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can go on alone.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  if (spawned != 0) return result;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // A child ended by a signal keeps the initial status of -1.
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  return result;
}

std::string MaskTimes(const std::string& text) {
  static const std::regex time("(\x1b\\[90m)?(1[0-2]|[1-9]):[0-5][0-9][AP]M");
  std::string masked;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    std::smatch m;
    // The match must begin at the line's start. "12:05PM INF" becomes "TIME INF", while "13:05PM"
    // fits neither hour form and stays; group 1 puts the colour sequence back.
    if (std::regex_search(line, m, time, std::regex_constants::match_continuous)) {
      masked += m[1].str() + "TIME" + m.suffix().str();
    } else {
      masked += line;
    }
    start = end;
  }
  return masked;
}

}  // namespace quillbook::test
