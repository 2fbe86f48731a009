// Runs the program as a child process and collects what it writes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillbook::test {

/// What a finished child process wrote and how it ended.
struct ChildResult {
  std::string out;   ///< standard output
  std::string err;   ///< standard error
  int status = -1;   ///< exit status; -1 when it did not exit normally
};

/// Names set (a value) or removed (nullopt) in the child's environment.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

/// Runs `program` with `args` (argv[0] is `program`) in the folder `cwd` (empty:
/// the test's own). The environment is the test's own without NO_COLOR, changed by `env`.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args, const EnvChanges& env = {},
                     const std::string& cwd = "");

/// The program under test: $QUILLBOOK_BIN.
std::string ProgramPath();

/// `text` with every time of day at the start of a line (after an optional
/// colour sequence) replaced by "TIME"; a line whose time is malformed stays as it is.
std::string MaskTimes(const std::string& text);

}  // namespace quillbook::test
