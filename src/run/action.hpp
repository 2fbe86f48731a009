// One complete generation: output folder reset, source read, pages, copies, links, stylesheet.
#pragma once

#include <string>

#include "site/file_system.hpp"
#include "util/error.hpp"

namespace quillbook::run {

/// What the run reads of the command line (the command-line layer's defaults
/// apply there: the program's entry hands the parsed values over).
struct Settings {
  std::string path;      ///< the content folder
  std::string out;       ///< the output folder, emptied and filled
  bool no_git = false;   ///< read the folder's current state instead of the history
  bool compact = false;  ///< write the menu and each file's history once, not into every page
};

/// Runs one generation; the first error ends it.
Status action(const Settings& settings);

/// The same run with everything written into the output folder going through `fs`.
Status ActionWith(const Settings& settings, site::FileSystem& fs);

}  // namespace quillbook::run
