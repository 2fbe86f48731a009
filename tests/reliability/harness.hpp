// Runs programs for the reliability tests: with a time limit, input on
// standard input, and the peak memory of the child.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quillbook::reliability {

/// What a finished (or stopped) program left behind.
struct Outcome {
  int status = -1;          ///< exit status; -1 when it did not exit normally
  int signal = 0;           ///< the signal that ended it, 0 if none
  bool timed_out = false;   ///< killed after the time limit
  long max_rss_kb = 0;      ///< peak resident memory of the child
  std::string out;          ///< standard output
  std::string err;          ///< standard error
};

/// Options of one program run.
struct RunOptions {
  std::string cwd = ".";                                   ///< working folder
  std::vector<std::pair<std::string, std::string>> env;  ///< added variables
  std::string input;                                       ///< standard input
  int timeout_seconds = 60;                                ///< killed after this long
};

/// Runs `argv` (argv[0] a path or a name on PATH).
Outcome Run(const std::vector<std::string>& argv, const RunOptions& how = {});

/// The program under test: QUILLBOOK_BIN, else "quillbook" on PATH.
std::string Binary();

/// Runs the program under test with `args` in `cwd`, NO_COLOR=1 and a time limit.
Outcome Quillbook(const std::string& cwd, const std::vector<std::string>& args, int timeout_seconds = 60);

/// The last line of `text` (without its line feed), with the log time removed
/// when it is a log line ("FTL Error wile generate Page error=...").
std::string LastLogLine(const std::string& text);

/// The fatal line for `error`, as the log prints it with NO_COLOR.
std::string FatalLine(const std::string& error);

/// A fresh temporary folder, removed with everything below it afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

/// Whole-file helpers; ReadFile gives "" for a file that cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

/// Every entry below `root` by its path relative to `root` (raw bytes): "dir",
/// "file" or "-> target" for a symbolic link. Links are not followed.
std::map<std::string, std::string> Listing(const std::string& root);

}  // namespace quillbook::reliability
