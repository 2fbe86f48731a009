// The command `generate`: parse the arguments, then show help, report a usage
// error, or hand back the options of one generation run.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "cli/parse.hpp"
#include "util/error.hpp"

namespace quillbook::cli {

/// What the command line asks for, once help screens and usage errors are dealt with.
struct Command {
  std::optional<Options> generate;  ///< set: one generation run with these options
  int status = 0;                   ///< otherwise: the exit status (0, or 3 for an unknown help topic)
};

/// Reads the command from the arguments after the program's path. Help
/// screens go to standard output, usage and topic messages to standard error,
/// here; the run itself is the caller's to start. Fails with the error for the
/// fatal line (a usage error, or a help topic the help option does not know).
Result<Command> ReadCommand(std::span<const std::string> args);

}  // namespace quillbook::cli
