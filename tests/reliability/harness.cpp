#include "reliability/harness.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "util/quote.hpp"

extern char** environ;

namespace quillbook::reliability {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "qb-rel-XXXXXX").string();
  if (char* made = ::mkdtemp(pattern.data())) path_ = made;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // Tests make folders read-only; give the owner its rights back first.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
  }
  fs::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::map<std::string, std::string> Listing(const std::string& root) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = it->path().string().substr(root.size() + 1);
    if (it->is_symlink()) {
      entries[rel] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      entries[rel] = "dir";
    } else {
      entries[rel] = "file";
    }
  }
  return entries;
}

Outcome Run(const std::vector<std::string>& argv, const RunOptions& how) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : how.env) vars[name] = value;
  std::vector<std::string> env_text;
  for (const auto& [name, value] : vars) env_text.push_back(name + "=" + value);
  std::vector<char*> envp, args;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_text = argv;
  for (auto& a : arg_text) args.push_back(a.data());
  args.push_back(nullptr);

  // Input and output go through files, so no pipe can fill up and block.
  TempDir capture;
  const std::string in_path = capture / "stdin", out_path = capture / "stdout", err_path = capture / "stderr";
  WriteFile(in_path, how.input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, how.cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);  // its own group, so a kill reaches its children
  posix_spawnattr_setpgroup(&attr, 0);
  Outcome result;
  pid_t pid;
  if (posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data()) == 0) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    int wstatus = 0;
    rusage usage{};
    for (;;) {
      const pid_t waited = ::wait4(pid, &wstatus, WNOHANG, &usage);
      if (waited == pid) break;
      if (waited < 0 && errno != EINTR) break;
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      if (!result.timed_out && now.tv_sec - start.tv_sec >= how.timeout_seconds) {
        result.timed_out = true;
        ::kill(-pid, SIGKILL);
      }
      ::usleep(2000);
    }
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
    result.max_rss_kb = usage.ru_maxrss;
  } else {
    result.err = "cannot start " + argv[0] + "\n";
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  result.out = ReadFile(out_path);
  result.err += ReadFile(err_path);
  return result;
}

std::string Binary() {
  const char* bin = std::getenv("QUILLBOOK_BIN");
  return bin != nullptr && *bin != '\0' ? bin : "quillbook";
}

Outcome Quillbook(const std::string& cwd, const std::vector<std::string>& args, int timeout_seconds) {
  std::vector<std::string> argv{Binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions how;
  how.cwd = cwd;
  how.env = {{"NO_COLOR", "1"}};
  how.timeout_seconds = timeout_seconds;
  return Run(argv, how);
}

std::string LastLogLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const auto nl = t.rfind('\n');
  std::string line = nl == std::string::npos ? t : t.substr(nl + 1);
  // "3:04PM FTL ...": drop the time.
  const auto space = line.find(' ');
  if (space != std::string::npos && space > 0 && (line.substr(space - 2, 2) == "AM" || line.substr(space - 2, 2) == "PM")) {
    line.erase(0, space + 1);
  }
  return line;
}

std::string FatalLine(const std::string& error) {
  return "FTL Error wile generate Page error=" + text::QuoteValue(error);
}

}  // namespace quillbook::reliability
