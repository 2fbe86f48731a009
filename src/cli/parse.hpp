// Reads the arguments of the command `generate` by the rules of its option table.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillbook::cli {

/// The values of the options that configure a generation run; every one is
/// set from the option table (its default, or what the arguments give).
struct Options {
  std::string path;      ///< --path: the content folder
  std::string out;       ///< --out: the output folder
  bool no_git = false;   ///< --no-git: read the folder's current state instead of the history
  bool compact = false;  ///< --compact: write the menu and each file's history once, not into every page
};

/// What the arguments say; defaults apply to options that were not given.
struct Parsed {
  Options settings;                     ///< path, out, no-git and compact
  bool help = false;                    ///< the help option
  std::vector<std::string> positional;  ///< the arguments that are no options, in order
  std::optional<std::string> error;     ///< set: parsing failed with this text
};

/// Parses the arguments that follow the program's path.
Parsed Parse(std::span<const std::string> args);

}  // namespace quillbook::cli
