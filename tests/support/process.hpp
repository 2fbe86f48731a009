// Runs a program as a child process with its own folder, environment and
// standard streams, and collects what it wrote and how it ended.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillbook::testing {

/// Names set (a value) or removed (nullopt) in the child's environment, which
/// is otherwise the test's own.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

/// What a standard descriptor of the child is.
enum class Stream {
  Captured,    ///< standard input: `RunOptions::input`; output: collected into `Outcome`
  Closed,      ///< not open at all when the program starts
  BrokenPipe,  ///< output only: a pipe whose reading end is already closed
};

/// How one program is run.
struct RunOptions {
  std::string cwd;    ///< working folder; empty: the test's own
  EnvChanges env;     ///< changes to the inherited environment
  std::string input;  ///< standard input when `in` is Captured
  Stream in = Stream::Captured;
  Stream out = Stream::Captured;
  Stream err = Stream::Captured;
  int timeout_seconds = 60;  ///< the child and its process group are killed after this long
};

/// What a finished (or stopped) program left behind.
struct Outcome {
  int status = -1;         ///< exit status; -1 when it did not exit normally
  int signal = 0;          ///< the signal that ended it; 0 if none
  bool timed_out = false;  ///< killed after the time limit
  long max_rss_kb = 0;     ///< peak resident memory of the child
  std::string out;         ///< standard output, when captured
  std::string err;         ///< standard error, when captured; "cannot start ..." when spawning failed
};

/// Runs `argv` (argv[0] a path, or a name looked up on PATH) and waits for it.
/// Output goes through files, so no pipe can fill up and block the child.
Outcome RunProgram(const std::vector<std::string>& argv, const RunOptions& how);

/// RunProgram with captured streams in `cwd` (empty: the test's own) with the environment changed by `env`.
Outcome RunProgram(const std::vector<std::string>& argv, const std::string& cwd = "", const EnvChanges& env = {});

/// The program under test: $QUILLBOOK_BIN, else "quillbook" on PATH.
std::string ProgramPath();

/// The command words that run a program as the unprivileged user `uid`
/// (65534, "nobody", unless given; any uid works, with or without a name).
std::vector<std::string> AsNobody(unsigned uid = 65534);

/// True when this test runs as root and the program under test can be run as
/// user 65534 (setpriv is there, and every folder on the program's path lets
/// that user in: a checkout below /root does not).
bool CanRunAsNobody();

/// Runs the program under test in `cwd` with `args`, NO_COLOR=1 and a time limit.
Outcome Quillbook(const std::string& cwd, const std::vector<std::string>& args, int timeout_seconds = 60);

/// The lines of `text`, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

/// The log lines of `err` with the leading time removed ("WRN Remove out folder").
std::vector<std::string> LogLines(const std::string& err);

/// The last of LogLines(err); empty when there is none.
std::string LastLogLine(const std::string& err);

/// The fatal line that ends a failed run with `error`, as the log prints it with NO_COLOR.
std::string FatalLine(const std::string& error);

}  // namespace quillbook::testing
