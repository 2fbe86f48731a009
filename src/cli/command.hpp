// The command `generate`: parse the arguments, then show help, report a usage
// error, or run one generation.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "run/action.hpp"
#include "util/error.hpp"

namespace quillbook::cli {

/// The generation run the command calls when neither help nor a usage error applies.
using Action = std::function<Status(const run::Settings&)>;

/// Runs the command on the arguments after the program's path. Help screens go
/// to standard output, usage and topic messages to standard error. Gives the
/// exit status (0, or 3 for an unknown help topic of the help subcommand) or
/// the error for the fatal line.
Result<int> RunCommand(std::span<const std::string> args, const Action& action);

}  // namespace quillbook::cli
