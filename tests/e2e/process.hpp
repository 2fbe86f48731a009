// Runs a program with its own working folder and environment and collects what it wrote.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quillbook::testing {

/// What a finished program left behind.
struct Outcome {
  int status = -1;     ///< exit status; -1 when it did not exit normally
  std::string out;     ///< standard output
  std::string err;     ///< standard error
};

/// Runs `argv` (argv[0] is a path, or a name looked up on PATH) in folder `cwd` with the
/// current environment plus `env` (name, value; an empty value unsets the
/// name), waits for it and returns its status and output.
Outcome RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                   const std::vector<std::pair<std::string, std::string>>& env = {});

}  // namespace quillbook::testing
