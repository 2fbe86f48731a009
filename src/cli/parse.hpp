// Reads the arguments of the command `generate` by the rules of its option table.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "run/action.hpp"

namespace quillbook::cli {

/// What the arguments say; defaults apply to options that were not given.
struct Parsed {
  run::Settings settings;               ///< path, out and no-git
  bool help = false;                    ///< the help option
  std::vector<std::string> positional;  ///< the arguments that are no options, in order
  std::optional<std::string> error;     ///< set: parsing failed with this text
};

/// Parses the arguments that follow the program's path.
Parsed Parse(std::span<const std::string> args);

}  // namespace quillbook::cli
