// One complete generation: output folder reset, source read, pages, copies, links, stylesheet.
#pragma once

#include <string>

#include "site/file_system.hpp"
#include "util/error.hpp"

namespace quillbook::run {

/// The parsed command line the run reads.
struct Settings {
  std::string path = "content";  ///< the content folder
  std::string out = "./public";  ///< the output folder, emptied and filled
  bool no_git = false;           ///< read the folder's current state instead of the history
};

/// Runs one generation; the first error ends it.
Status action(const Settings& settings);

/// The same run with everything written into the output folder going through `fs`.
Status ActionWith(const Settings& settings, site::FileSystem& fs);

}  // namespace quillbook::run
